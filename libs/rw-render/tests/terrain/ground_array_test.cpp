#include "rw/render/terrain/ground_array.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"

using namespace rw_render::ground_array;
using rw_render::scene::TextureData;
using rw_render::scene::TexturePixels;

namespace {

TextureData rgba_layer(std::string name, std::uint32_t side, bool flat = false) {
  std::vector<std::uint8_t> bytes(std::size_t{side} * side * 4, 200);
  if (!flat)
    for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = static_cast<std::uint8_t>(i / 4);
  TextureData t;
  t.name = std::move(name);
  t.width = t.height = side;
  t.pixels = TexturePixels::rgba(std::move(bytes));
  return t;
}

TextureData block_layer(std::string name, std::uint32_t side, rw_image::PixelFormat format) {
  rw_image::BlockImage image;
  image.format = format;
  image.width = image.height = side;
  const std::size_t blocks = std::size_t{std::max(1u, side / 4)} * std::max(1u, side / 4);
  image.levels.push_back({std::vector<std::uint8_t>(blocks * rw_image::block_size(format), 0x55), side, side});
  TextureData t;
  t.name = std::move(name);
  t.width = t.height = side;
  t.pixels = TexturePixels::blocks(std::make_shared<const rw_image::BlockImage>(std::move(image)));
  return t;
}

TextureData empty_layer(std::string name, std::uint32_t w, std::uint32_t h) {
  TextureData t;
  t.name = std::move(name);
  t.width = w;
  t.height = h;
  return t;
}

std::string error_text(const rw_core::Result<Stage>& r) {
  EXPECT_FALSE(r);
  if (r) return {};
  EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Schema);
  return r.error().context().empty() ? std::string{} : r.error().context().front();
}

const auto kDxt1 = rw_image::PixelFormat::bc1();
const auto kDxt3 = rw_image::PixelFormat::bc2();
const auto kDxt5 = rw_image::PixelFormat::bc3();

}  // namespace

TEST(GroundArrayPlan, RejectsMissingGroundAndBadShapes) {
  EXPECT_EQ(error_text(Stage::plan({}, true, 8192)), "the terrain surface has no ground");
  const std::vector<TextureData> empty{empty_layer("a", 64, 64), empty_layer("b", 128, 128)};
  EXPECT_EQ(error_text(Stage::plan(empty, true, 8192)), "the terrain surface has no ground");
  EXPECT_EQ(error_text(Stage::plan_normal(empty, true, 8192)), "the terrain surface has no ground");
  for (auto [w, h] : {std::pair{512u, 256u}, {0u, 0u}, {48u, 48u}}) {
    const std::vector<TextureData> bad{rgba_layer("a", 64), empty_layer("b", w, h)};
    EXPECT_EQ(error_text(Stage::plan(bad, true, 8192)), "a ground layer is not a square power of two") << w;
  }
}

TEST(GroundArrayPlan, ColourFormFollowsTheLayers) {
  struct Case {
    std::vector<TextureData> layers;
    std::optional<Form> form;
  };
  const std::vector<Case> cases = {
      {{block_layer("a", 256, kDxt1), block_layer("b", 256, kDxt1)}, Form::Dxt1},
      {{block_layer("a", 256, kDxt1), block_layer("b", 256, kDxt1), block_layer("c", 256, kDxt5)}, Form::Dxt5},
      {{block_layer("a", 256, kDxt1), block_layer("c", 256, kDxt3)}, Form::Dxt3},
      {{block_layer("a", 256, kDxt3), block_layer("c", 256, kDxt5)}, Form::Dxt5},
      {{block_layer("a", 256, kDxt1), block_layer("b", 256, kDxt1), rgba_layer("c", 256)}, Form::Bc7},
      {{block_layer("a", 256, kDxt1), block_layer("b", 256, kDxt1), rgba_layer("c", 256, true)}, Form::Dxt1},
      {{block_layer("a", 256, kDxt1), block_layer("b", 256, rw_image::PixelFormat::bc5())}, Form::Bc7},
      {{rgba_layer("a", 256), rgba_layer("b", 256)}, std::nullopt},
      {{block_layer("a", 2, kDxt1)}, std::nullopt},  // too small for blocks
  };
  for (const Case& c : cases) {
    const auto stage = Stage::plan(c.layers, true, 8192);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->form, c.form);
    EXPECT_FALSE(stage->normal);
  }
}

TEST(GroundArrayPlan, SizesAndLevelsFollowFormAndDevice) {
  const std::vector<TextureData> big{block_layer("a", 2048, kDxt1), rgba_layer("b", 4)};
  auto bc7 = Stage::plan(big, true, 8192);
  ASSERT_TRUE(bc7);
  EXPECT_EQ(bc7->form, Form::Bc7);
  EXPECT_EQ(bc7->size, 2048u);
  EXPECT_EQ(bc7->levels, 10u);  // 2048 .. 4
  auto capped = Stage::plan(big, true, 1024);
  EXPECT_EQ(capped->size, 1024u);
  auto plain = Stage::plan(big, false, 8192);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->form, std::nullopt);
  EXPECT_EQ(plain->size, 1024u);
  EXPECT_EQ(plain->levels, 11u);  // 1024 .. 1
  EXPECT_EQ(plain->slices, 2u);

  EXPECT_EQ(block_chain_levels(4, 4), 1u);
  EXPECT_EQ(block_chain_levels(8, 8), 2u);
  EXPECT_EQ(block_chain_levels(1024, 1024), 9u);
  EXPECT_EQ(block_chain_levels(2, 2), 1u);
  EXPECT_EQ(block_chain_levels(16, 8), 2u);
}

TEST(GroundArrayPlan, ColourArraysStayRgbaWhenBlockFormsAreSwitchedOff) {
  // Runs in its own process: the switch is read once.
  ASSERT_EQ(setenv("EMBERLANE_GROUND_BC7", "0", 1), 0);
  const std::vector<TextureData> layers{block_layer("a", 2048, kDxt1), block_layer("b", 2048, kDxt1)};
  const auto stage = Stage::plan(layers, true, 8192);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->form, std::nullopt);
  EXPECT_EQ(stage->size, 1024u);
  const std::vector<TextureData> normals{block_layer("n", 512, rw_image::PixelFormat::bc5())};
  EXPECT_EQ(Stage::plan_normal(normals, true, 8192)->form, Form::Bc5) << "the normal bundle ignores the switch";
}

TEST(GroundArrayPlan, NormalBundleIsBc5OrRgbaCappedAt256) {
  const std::vector<TextureData> bc5{block_layer("a", 1024, rw_image::PixelFormat::bc5()), neutral_normal("b"),
                                     empty_layer("a", 1024, 1024)};
  const auto stage = Stage::plan_normal(bc5, true, 8192);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->form, Form::Bc5);
  EXPECT_EQ(stage->size, 256u);
  EXPECT_EQ(stage->levels, 7u);
  EXPECT_TRUE(stage->normal);
  std::vector<TextureData> mixed = bc5;
  mixed.push_back(rgba_layer("c", 64));
  const auto rgba = Stage::plan_normal(mixed, true, 8192);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->form, std::nullopt);
  EXPECT_EQ(rgba->size, 256u);
  EXPECT_EQ(rgba->levels, 9u);
  EXPECT_EQ(Stage::plan_normal(bc5, false, 8192)->form, std::nullopt);
}

TEST(GroundArrayPlan, PlacementsGiveSlicesAndFirstOwnLevels) {
  const std::vector<TextureData> layers{
      rgba_layer("big", 1024), rgba_layer("mid", 512), rgba_layer("small", 256), rgba_layer("mid", 64),
      empty_layer("mid", 64, 64), empty_layer("nobody", 32, 32), rgba_layer("flat", 16, true)};
  const auto stage = Stage::plan(layers, false, 8192);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->size, 1024u);
  EXPECT_EQ(stage->slices, 5u);
  const std::vector<Placement> want{{0, 0}, {1, 1}, {2, 2}, {3, 4}, {1, 4}, {0, 5}, {4, 0}};
  EXPECT_EQ(stage->placements, want);
}

TEST(GroundTable, HoldsExactly256EntriesWithClampedSlicesAndFlips) {
  std::vector<TextureData> layers;
  for (int i = 0; i < 300; ++i) layers.push_back(rgba_layer("l" + std::to_string(i), i % 2 ? 64 : 128));
  const auto base = Stage::plan(layers, false, 8192);
  ASSERT_TRUE(base);
  Stage second = *base;
  second.placements[3].slice = 700;
  const std::vector<Flip> flips{{true, false}, {false, true}};
  const auto t = table(*base, second, flips);
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[0], (TableEntry{0, 0, 128, 0}));
  EXPECT_EQ(t[1], (TableEntry{1, 1, 1, 1 | 128}));
  EXPECT_EQ(t[3], (TableEntry{3, 255, 1, 1}));
  EXPECT_EQ(t[255], (TableEntry{255, 255, 1, 1}));

  Stage few = *base;
  few.placements.resize(2);
  const auto short_table = table(few, *base, {});
  ASSERT_EQ(short_table.size(), 256u);
  EXPECT_EQ(short_table[1], (TableEntry{1, 1, 1, 1}));
  EXPECT_EQ(short_table[2], (TableEntry{}));
}

TEST(GroundArrayPlan, NeutralNormalIsOneFlatBc5Block) {
  const TextureData n = neutral_normal("water_n");
  EXPECT_EQ(n.name, "water_n");
  EXPECT_EQ(n.width, 4u);
  const auto* image = n.pixels.block_image();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ((*image)->levels.size(), 1u);
  EXPECT_EQ((*image)->format, rw_image::PixelFormat::bc5());
  EXPECT_EQ((*image)->levels[0].bytes,
            (std::vector<std::uint8_t>{128, 128, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 0, 0, 0, 0}));
  const auto decoded = (*image)->decode_mip0();
  ASSERT_TRUE(decoded);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(decoded->rgba[i * 4], 128);
    EXPECT_EQ(decoded->rgba[i * 4 + 1], 128);
  }
}
