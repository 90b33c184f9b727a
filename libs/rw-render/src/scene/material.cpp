#include "rw/render/scene/material.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "rw/core/text.hpp"

namespace rw_render::scene {

namespace {

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct ClassWords {
  NameClass cls;
  std::span<const std::string_view> words;
};

constexpr std::string_view kGlass[] = {"glass", "crystal", "kristall", "mirror", "spiegel", "prism", "window"};
constexpr std::string_view kMetal[] = {"plate", "chain",  "scale",    "mail",    "metal",  "silver",
                                       "steel", "gold",   "iron",     "mithrill", "mithril", "bronze"};
constexpr std::string_view kMatte[] = {"cloth", "leather", "robe",  "linen", "padded", "garments", "pelt", "fur",
                                       "silk",  "bone",    "bones", "ivory", "wood",   "staff",    "stab", "club",
                                       "cudgel", "totem",  "timber", "stone", "rock",  "flesh",    "skin"};
// Words that also match as the end of a longer token (chestplate, longstaff).
constexpr std::string_view kSuffixWords[] = {"plate", "mail", "staff", "stab", "club", "cudgel"};

constexpr std::string_view kPlantWords[] = {"tree", "bush", "reed", "grass", "fern", "flower", "berry", "wheat",
                                            "herb", "vine", "leaf", "plant", "foliage", "hedge", "lenya"};

bool word_matches(std::string_view word, std::string_view token) {
  if (token == word) return true;
  for (std::string_view s : kSuffixWords)
    if (s == word) return token.ends_with(word);
  return false;
}

std::optional<Shading> shading_of(NameClass c) {
  switch (c) {
    case NameClass::Metal:
      return Shading::metal();
    case NameClass::Glass:
      return Shading::glass();
    case NameClass::Matte:
      break;
  }
  return std::nullopt;
}

}  // namespace

Material Material::from_block(std::optional<std::string> name, std::optional<std::size_t> texture,
                              std::span<const std::uint8_t> block) {
  const std::size_t n = block.size();
  Material m;
  m.name = std::move(name);
  m.texture = texture;
  if (n >= 11) m.blend = Blend::of_byte(block[0x0A]);
  const float alpha = n >= 12 ? static_cast<float>(block[0x0B]) / 255.0f : 1.0f;
  if (m.blend.value != 0) m.color = {1, 1, 1, alpha};
  if (n >= 18) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{block[0x0E + i]} << (8 * i);
    const float tiling = std::bit_cast<float>(bits);
    if (std::isfinite(tiling) && tiling > 0.0f) m.uv_scale = {tiling, tiling};
    // Red, green and blue stand in reverse order at 0xA8, 0xA7 and 0xA6.
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t at = 0xA8 - c;
      if (at < n) m.self_illumination[c] = static_cast<float>(block[at]) / 255.0f;
    }
  }
  if (n >= 13) {
    m.depth_write = (block[0x0C] & 1) != 0;
    m.cull_back_faces = (block[0x0C] & 4) != 0;
  }
  return m;
}

void Material::classify(std::uint16_t kind, std::optional<std::string_view> mesh_name,
                        std::optional<std::string_view> texture_name) {
  const std::optional<NameClass> mesh_class = mesh_name ? class_of_name(*mesh_name) : std::nullopt;
  const std::optional<NameClass> texture_class = texture_name ? class_of_name(*texture_name) : std::nullopt;
  if (mesh_class == NameClass::Glass || texture_class == NameClass::Glass)
    shading = Shading::glass();
  else if (kind == 5 || kind == 6)
    shading = Shading::metal();
  else if ((kind >= 1 && kind <= 4) || kind == 7)
    shading = std::nullopt;
  else if (mesh_class)
    shading = shading_of(*mesh_class);
  else if (texture_class)
    shading = shading_of(*texture_class);
  else
    shading = std::nullopt;

  sway = foliage_sway(mesh_name, texture_name);
  swing = sway > 0.0f ? SwingKind::of_name(rw_core::ascii_lower(mesh_name.value_or("")) + " " +
                                           rw_core::ascii_lower(texture_name.value_or("")))
                      : SwingKind{};
}

std::optional<NameClass> class_of_name(std::string_view name) {
  const std::string lower = rw_core::ascii_lower(name);
  for (std::string_view stop : {"decal", "effect_", "ui_", "landscape_"})
    if (contains(lower, stop)) return std::nullopt;
  std::vector<std::string_view> tokens;
  const std::string_view text = lower;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_alnum(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && is_alnum(text[j])) ++j;
    tokens.push_back(text.substr(i, j - i));
    i = j;
  }
  for (const ClassWords& list : {ClassWords{NameClass::Glass, kGlass}, ClassWords{NameClass::Metal, kMetal},
                                 ClassWords{NameClass::Matte, kMatte}})
    for (std::string_view word : list.words)
      for (std::string_view token : tokens)
        if (word_matches(word, token)) return list.cls;
  return std::nullopt;
}

float foliage_sway(std::optional<std::string_view> mesh_name, std::optional<std::string_view> texture_name) {
  const std::string mesh = rw_core::ascii_lower(mesh_name.value_or(""));
  const std::string texture = rw_core::ascii_lower(texture_name.value_or(""));
  const bool nature = contains(mesh, "nature_") || contains(texture, "nature_");
  const auto has_plant_word = [](std::string_view text) {
    for (std::string_view w : kPlantWords)
      if (contains(text, w)) return true;
    return false;
  };
  const bool plant = has_plant_word(mesh) || has_plant_word(texture);
  return nature && plant ? 1.0f : 0.0f;
}

}  // namespace rw_render::scene
