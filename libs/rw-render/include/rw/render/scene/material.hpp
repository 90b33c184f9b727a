// How one draw range of a mesh is drawn: its textures, colour, UV scale and
// blend mode from the game's material block, and the looks added on top of
// the game's data from the words in its mesh and texture names (a reflective
// class for metal and glass, wind sway and plant motion for foliage).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rw/render/environment/swing_kind.hpp"

namespace rw_render::scene {

// The game's blend mode, 0 to 9. The renderer derives each mode's colour
// blending, alpha test and fog behaviour from it.
struct Blend {
  std::uint8_t value = 0;

  // A block byte as a mode: 10 or more reads as 0.
  static constexpr Blend of_byte(std::uint8_t byte) { return Blend{byte < 10 ? byte : std::uint8_t{0}}; }

  bool operator==(const Blend&) const = default;
};

// A highlight term of replacement art: drawn only with a finite exponent
// above 0 and a strength above 0.
struct Specular {
  std::optional<std::size_t> map;  // tint map; white without one
  float exponent = 0;              // Blinn-Phong
  float strength = 0;              // 0..1

  bool operator==(const Specular&) const = default;
};

// The water bodies of the water builder.
enum class WaterBody : std::uint8_t { Sea = 0, Lake = 1, LakeSecondPass = 2 };

// A reflective class or a water body.
struct Shading {
  // Metal and Glass carry the numbers the renderer reads for them.
  enum class Kind : std::uint8_t { Metal = 1, Glass = 2, Water = 3 };

  Kind kind = Kind::Metal;
  float strength = 0;   // reflection strength (metal, glass)
  float roughness = 0;  // (metal, glass)
  WaterBody body = WaterBody::Sea;  // (water)
  float start = 0;                  // the body's two factors (water)
  float pause = 0;

  static constexpr Shading metal() { return {Kind::Metal, 0.4f, 0.55f}; }
  static constexpr Shading glass() { return {Kind::Glass, 0.55f, 0.15f}; }
  static constexpr Shading water(WaterBody body, float start, float pause) {
    return {Kind::Water, 0, 0, body, start, pause};
  }

  bool operator==(const Shading&) const = default;
};

enum class NameClass : std::uint8_t { Matte = 0, Metal = 1, Glass = 2 };

struct Material {
  std::optional<std::size_t> texture;         // colour texture, into the textures that travel with it
  std::optional<std::size_t> second_texture;  // second stage; carried, not shaded
  std::optional<std::size_t> normal_map;
  std::optional<Specular> specular;
  std::optional<std::string> name;
  std::array<float, 4> color{1, 1, 1, 1};  // multiplies the texel
  std::array<float, 2> uv_scale{1, 1};
  std::array<float, 2> second_uv_scale{1, 1};
  std::optional<Shading> shading;
  float sway = 0;                                  // 0 or 1
  std::array<float, 3> self_illumination{0, 0, 0};  // added as colour × this, 0..1
  float normal_strength = 1;
  bool depth_write = true;
  bool cull_back_faces = false;
  bool unlit = false;
  bool black_sheet = false;  // its texture is painted on black
  SwingKind swing;
  Blend blend;
  std::optional<float> water_level;  // a sea body drawn at its own height (world units)

  // A material from the game's raw block: blend mode (byte 0x0A), alpha
  // (0x0B, applied only under a nonzero blend), flags (0x0C: bit 0 depth
  // write, bit 2 back-face culling), U tiling (f32 at 0x0E; 1 unless finite
  // and above 0) and self-illumination (blue, green, red at 0xA6 to 0xA8),
  // each read only when the block holds it.
  static Material from_block(std::optional<std::string> name, std::optional<std::size_t> texture,
                             std::span<const std::uint8_t> block);

  // Sets shading, sway and swing from the part kind (0 for anything but a
  // figure part) and the words of the mesh and texture names.
  void classify(std::uint16_t kind, std::optional<std::string_view> mesh_name,
                std::optional<std::string_view> texture_name);

  bool operator==(const Material&) const = default;
};

// The class named by the words of a name (ASCII case ignored): glass, then
// metal, then matte words; none for decal, effect, interface and landscape
// names or names without a class word.
std::optional<NameClass> class_of_name(std::string_view name);

// 1 when a name holds "nature_" and a plant word, else 0.
float foliage_sway(std::optional<std::string_view> mesh_name, std::optional<std::string_view> texture_name);

}  // namespace rw_render::scene
