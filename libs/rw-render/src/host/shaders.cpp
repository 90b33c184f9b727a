#include "rw/render/host/shaders.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/config/values.hpp"
#include "rw/render/host/switches.hpp"
#include "util/env.hpp"

namespace rw_render::shaders {
namespace embedded {
extern const unsigned char common[];
extern const std::size_t common_size;
extern const unsigned char face[];
extern const std::size_t face_size;
extern const unsigned char object[];
extern const std::size_t object_size;
extern const unsigned char terrain[];
extern const std::size_t terrain_size;
extern const unsigned char sky[];
extern const std::size_t sky_size;
}  // namespace embedded

namespace {

std::string_view piece(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

constexpr std::string_view kGroundShadowMarker = "/*@GROUND_SHADOW@*/";
constexpr std::string_view kToneLine = "const TONE_SATURATION: f32 = 0.96;";
constexpr std::string_view kGainLine = "const SHADOW_GAIN: f32 = 1.33;";
constexpr std::string_view kWindStart = "const WIND_GUST_CELL";
constexpr std::string_view kWindEnd = "// The light a spell's effect throws";

// The receiver's offsets in shadow-map texels, in the order the taps use them.
constexpr std::array<std::array<float, 2>, 16> kGroundShadowTaps{{{-0.709f, -0.889f},
                                                                   {-2.403f, 0.461f},
                                                                   {0.792f, -2.091f},
                                                                   {-1.63f, 1.925f},
                                                                   {-1.237f, -1.227f},
                                                                   {-0.435f, -0.937f},
                                                                   {-0.051f, 0.108f},
                                                                   {-0.771f, 1.76f},
                                                                   {-1.9f, -0.004f},
                                                                   {1.167f, -1.241f},
                                                                   {0.7f, 0.28f},
                                                                   {0.181f, 0.663f},
                                                                   {-1.483f, 2.145f},
                                                                   {0.83f, 0.431f},
                                                                   {0.555f, 1.527f},
                                                                   {0.55f, 2.424f}}};

// Replaces the first `from` in `text` by `to`; a missing `from` changes nothing.
void replace_first(std::string& text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

float tuning_tone() { return rw_config::f32(rw_config::keys::render::tone_saturation); }
float tuning_gain() { return rw_config::f32(rw_config::keys::render::shadow_gain); }

}  // namespace

std::string_view common_piece() { return piece(embedded::common, embedded::common_size); }
std::string_view face_piece() { return piece(embedded::face, embedded::face_size); }
std::string_view object_piece() { return piece(embedded::object, embedded::object_size); }
std::string_view terrain_piece() { return piece(embedded::terrain, embedded::terrain_size); }
std::string_view sky_piece() { return piece(embedded::sky, embedded::sky_size); }

std::string wgsl_f32(float x) {
  std::string text = rw_config::values::render_f32(x);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string ground_shadow_wgsl(std::uint32_t taps) {
  const std::uint32_t n = std::clamp<std::uint32_t>(taps, 1, 16);
  const std::string count = std::to_string(n);
  std::string block = "const taps: u32 = " + count + "u;\nconst GROUND_SHADOW_TAPS = array<vec2<f32>, " + count + ">(\n";
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i > 0) block += '\n';
    block += "        vec2<f32>(" + rw_config::values::render_f32(kGroundShadowTaps[i][0]) + ", " +
             rw_config::values::render_f32(kGroundShadowTaps[i][1]) + "),";
  }
  block += "\n);";
  return block;
}

std::string common_source_with(float tone_saturation, float shadow_gain) {
  std::string text(common_piece());
  replace_first(text, kGroundShadowMarker, ground_shadow_wgsl(gpu::ground_taps()));
  replace_first(text, kToneLine, "const TONE_SATURATION: f32 = " + wgsl_f32(tone_saturation) + ";");
  replace_first(text, kGainLine, "const SHADOW_GAIN: f32 = " + wgsl_f32(shadow_gain) + ";");
  return text;
}

std::string outline_constants_wgsl() {
  const auto line = [](std::string_view name, float v) {
    return "const " + std::string(name) + ": f32 = " + wgsl_f32(v) + ";\n";
  };
  return line("OUTLINE_LEVEL", 0.47f) + line("OUTLINE_STALK", 0.6f) + line("OUTLINE_GAP", 0.3f) +
         line("MAGNIFIED_LOW", 0.8f) + line("MAGNIFIED_HIGH", 1.3f) +
         "const OUTLINE_INSIDE: f32 = 0.75;\nconst OUTLINE_SLOPE: f32 = 0.145;\n";
}

std::string object_source_with(float tone_saturation, float shadow_gain) {
  std::string text = common_source_with(tone_saturation, shadow_gain);
  text += face_piece();
  text += outline_constants_wgsl();
  text += object_piece();
  return text;
}

bool terrain_switch_on(const char* variable) {
  const auto text = util::env_text(variable);
  return text && !text->empty() && *text != "0";
}

std::string terrain_source() {
  const auto line = [](std::string_view name, const char* variable) {
    return "const " + std::string(name) + " = " + (terrain_switch_on(variable) ? "true" : "false") + ";\n";
  };
  std::string text = line("TERRAIN_NO_BIAS", "EMBERLANE_TERRAIN_NOBIAS") + line("TERRAIN_MIP0", "EMBERLANE_TERRAIN_MIP0") +
                     line("TERRAIN_NO_STRIP", "EMBERLANE_TERRAIN_NO_STRIP") +
                     line("TERRAIN_NO_FAN", "EMBERLANE_TERRAIN_NO_FAN");
  text += common_source_with(tuning_tone(), tuning_gain());
  text += terrain_piece();
  return text;
}

std::string sky_source() {
  std::string text = common_source_with(tuning_tone(), tuning_gain());
  text += sky_piece();
  return text;
}

std::string wind_field_wgsl() {
  const std::string_view common = common_piece();
  const auto start = common.find(kWindStart);
  if (start == std::string_view::npos) return {};
  // The end is a whole line: at the text's start or just after a line break.
  auto end = common.find(kWindEnd, start);
  while (end != std::string_view::npos && end > 0 && common[end - 1] != '\n') end = common.find(kWindEnd, end + 1);
  if (end == std::string_view::npos) return {};
  return std::string(common.substr(start, end - start));
}

}  // namespace rw_render::shaders
