#include "rw/render/scene/material.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

using namespace rw_render::scene;
using rw_render::SwingKind;

namespace {

// A material block of `size` bytes with the given blend, alpha and flags
// bytes, U tiling and self-illumination (blue, green, red at 0xA6..0xA8),
// each written only where the block reaches.
std::vector<std::uint8_t> block(std::size_t size, std::uint8_t blend, std::uint8_t alpha, std::uint8_t flags,
                                float tiling = 1.0f, std::array<std::uint8_t, 3> bgr = {0, 0, 0}) {
  std::vector<std::uint8_t> b(size, 0);
  const auto put = [&](std::size_t at, std::uint8_t v) {
    if (at < size) b[at] = v;
  };
  put(0x0A, blend);
  put(0x0B, alpha);
  put(0x0C, flags);
  const auto bits = std::bit_cast<std::uint32_t>(tiling);
  for (std::size_t i = 0; i < 4; ++i) put(0x0E + i, static_cast<std::uint8_t>(bits >> (8 * i)));
  for (std::size_t i = 0; i < 3; ++i) put(0xA6 + i, bgr[i]);
  return b;
}

}  // namespace

TEST(Material, FromBlockReadsOnlyWhatTheBlockHolds) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t blend;
    float alpha;
    float tiling;
    bool depth_write;
    bool cull;
    std::array<float, 3> glow;
  };
  const float a128 = 128.0f / 255.0f;
  const Case cases[] = {
      {"10 bytes: nothing read", block(10, 4, 128, 0), 0, 1, 1, true, false, {0, 0, 0}},
      {"11 bytes: the blend only", block(11, 4, 128, 0), 4, 1, 1, true, false, {0, 0, 0}},
      {"12 bytes: blend and alpha", block(12, 4, 128, 0), 4, a128, 1, true, false, {0, 0, 0}},
      {"13 bytes: flags", block(13, 4, 128, 0b100), 4, a128, 1, false, true, {0, 0, 0}},
      {"blend 0 keeps alpha 1", block(206, 0, 128, 1), 0, 1, 1, true, false, {0, 0, 0}},
      {"blend byte 12 reads as 0", block(206, 12, 128, 1), 0, 1, 1, true, false, {0, 0, 0}},
      {"blend 9 is the last mode", block(206, 9, 0, 1), 9, 0, 1, true, false, {0, 0, 0}},
      {"tiling 2.5", block(206, 0, 255, 5, 2.5f), 0, 1, 2.5f, true, true, {0, 0, 0}},
      {"tiling 0", block(206, 0, 255, 1, 0.0f), 0, 1, 1, true, false, {0, 0, 0}},
      {"tiling -2", block(206, 0, 255, 1, -2.0f), 0, 1, 1, true, false, {0, 0, 0}},
      {"tiling NaN", block(206, 0, 255, 1, NAN), 0, 1, 1, true, false, {0, 0, 0}},
      {"tiling infinite", block(206, 0, 255, 1, INFINITY), 0, 1, 1, true, false, {0, 0, 0}},
      {"a subnormal tiling counts", block(206, 0, 255, 1, 1e-45f), 0, 1, 1e-45f, true, false, {0, 0, 0}},
      {"self-illumination is red, green, blue from the top down", block(206, 0, 255, 1, 1, {51, 102, 255}), 0,
       1, 1, true, false, {1.0f, 0.4f, 0.2f}},
      {"a block ending inside the glow bytes", block(0xA8, 0, 255, 1, 1, {51, 102, 255}), 0, 1, 1, true, false,
       {0, 0.4f, 0.2f}},
      {"17 bytes: no tiling, no glow", block(17, 0, 255, 0, 2.0f), 0, 1, 1, false, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Material m = Material::from_block(std::string("name"), 7, c.bytes);
    EXPECT_EQ(m.blend.value, c.blend) << c.what;
    EXPECT_EQ(m.color, (std::array<float, 4>{1, 1, 1, c.alpha})) << c.what;
    EXPECT_EQ(m.uv_scale, (std::array<float, 2>{c.tiling, c.tiling})) << c.what;
    EXPECT_EQ(m.depth_write, c.depth_write) << c.what;
    EXPECT_EQ(m.cull_back_faces, c.cull) << c.what;
    EXPECT_EQ(m.self_illumination, c.glow) << c.what;
    // The rest as a new material has it.
    EXPECT_EQ(m.name, "name");
    EXPECT_EQ(m.texture, 7u);
    EXPECT_FALSE(m.second_texture || m.normal_map || m.specular || m.shading);
    EXPECT_EQ(m.second_uv_scale, (std::array<float, 2>{1, 1}));
    EXPECT_EQ(m.normal_strength, 1.0f);
    EXPECT_FALSE(m.unlit || m.black_sheet);
    EXPECT_EQ(m.sway, 0.0f);
    EXPECT_EQ(m.swing, SwingKind{});
  }
}

TEST(Material, NameClassesAndClassify) {
  using C = NameClass;
  const std::pair<const char*, std::optional<C>> names[] = {
      {"armor_plate", C::Metal},    // the token plate
      {"chestplate", C::Metal},     // plate ends the token
      {"goldenarmor", std::nullopt},  // gold is neither the token nor a suffix word
      {"effect_glass", std::nullopt},  // effect_ stops classing
      {"Stone_DECAL", std::nullopt},
      {"ui_iron", std::nullopt},
      {"landscape_rock", std::nullopt},
      {"wood_iron", C::Metal},      // metal words before matte ones
      {"iron window", C::Glass},    // glass words before metal ones
      {"longstaff", C::Matte},
      {"woodstaff_2", C::Matte},
      {"ironwood", std::nullopt},   // iron is no suffix word
      {"LEATHER-Robe", C::Matte},
      {"caf\xC3\xA9mail", C::Metal},  // non-ASCII bytes separate tokens
      {"", std::nullopt},
  };
  for (const auto& [name, cls] : names) EXPECT_EQ(class_of_name(name), cls) << name;

  struct Case {
    const char* what;
    std::uint16_t kind;
    std::optional<std::string_view> mesh;
    std::optional<std::string_view> texture;
    std::optional<Shading> shading;
  };
  const Case cases[] = {
      {"glass before the kind", 6, "window_frame", std::nullopt, Shading::glass()},
      {"a glass texture before the kind", 2, "iron_gate", "crystal", Shading::glass()},
      {"kind 5 is metal", 5, "cloth", std::nullopt, Shading::metal()},
      {"kind 2 has none", 2, "iron_gate", std::nullopt, std::nullopt},
      {"kind 7 has none", 7, "iron_gate", "steel", std::nullopt},
      {"a matte mesh hides a metal texture", 0, "cloth_cape", "steel", std::nullopt},
      {"the texture when the mesh has no class", 0, "cape", "steel", Shading::metal()},
      {"no names", 0, std::nullopt, std::nullopt, std::nullopt},
      {"kind 8 reads the names", 8, "silver_cup", std::nullopt, Shading::metal()},
  };
  for (const Case& c : cases) {
    Material m;
    m.shading = Shading::water(WaterBody::Lake, 1, 2);  // replaced in every case
    m.classify(c.kind, c.mesh, c.texture);
    EXPECT_EQ(m.shading, c.shading) << c.what;
  }
  EXPECT_EQ(Shading::metal().strength, 0.4f);
  EXPECT_EQ(Shading::metal().roughness, 0.55f);
  EXPECT_EQ(Shading::glass().strength, 0.55f);
  EXPECT_EQ(Shading::glass().roughness, 0.15f);
}

TEST(Material, FoliageSwaysOnlyInNatureAndSwingsByItsNames) {
  EXPECT_EQ(foliage_sway("nature_oak_01", "bark"), 0.0f);  // oak is no plant word here
  EXPECT_EQ(foliage_sway("nature_tree_oak", std::nullopt), 1.0f);
  EXPECT_EQ(foliage_sway("tree_oak", std::nullopt), 0.0f);    // no nature_
  EXPECT_EQ(foliage_sway("rock", "NATURE_FERN"), 1.0f);       // both words in the texture
  EXPECT_EQ(foliage_sway("Nature_x", "leafy"), 1.0f);         // "leaf" inside a word
  EXPECT_EQ(foliage_sway(std::nullopt, std::nullopt), 0.0f);

  Material tree;
  tree.classify(0, "nature_tree_oak", std::nullopt);
  EXPECT_EQ(tree.sway, 1.0f);
  EXPECT_EQ(tree.swing, SwingKind::Broadleaf);
  Material dead;  // the texture's words count too
  dead.classify(0, "Nature_Bush", "dead_twigs");
  EXPECT_EQ(dead.swing, SwingKind::Bare);
  Material stone;
  stone.classify(0, "nature_stone", "moss");
  EXPECT_EQ(stone.sway, 0.0f);
  EXPECT_EQ(stone.swing, SwingKind{});
}
