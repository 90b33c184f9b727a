// The developer tweaks that the developer menu and the scenario harness set:
// light scales, shadow strength, forced precipitation and weather, and the
// normal-map level. Process-wide values read without locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "rw/render/environment/lighting.hpp"
#include "rw/render/environment/weather.hpp"

namespace rw_render::devtweak {

// Each clamped to 0..8, a value that is not finite taken as 1.0; the ambient
// scale serves day and night. At start: sun 1.0, moon 1.3, ambient 0.8.
void set_light_scales(float sun, float moon, float ambient);
struct LightScales {
  float sun = 1.0f;
  float moon = 1.3f;
  float ambient = 0.8f;
  float night_ambient = 0.8f;
};
LightScales light_scales();

// The frame's shadow strength scale: clamped to 0..2, not finite gives 1.0.
void set_shadow_scale(float scale);
float shadow_scale();

// Forced rain and snow amounts (0..1) for the weather's overrides; an amount
// is forced only when switched on and finite.
void set_precipitation(bool rain_on, bool snow_on, float rain, float snow);
std::optional<float> forced_rain();
std::optional<float> forced_snow();

// A forced weather kind: 0 to 4 force clear, overcast, rain, storm or snow;
// 5 or more force nothing.
void set_weather(std::uint8_t kind);
std::optional<weather::WeatherKind> forced_weather();

// Normal maps: 0 off, 1 low, 2 medium, 3 high; a stored 4 or more counts as 0.
void set_normal_maps(std::uint8_t level);
std::uint8_t normal_maps();

// What a normal-map level gives each consumer.
struct NormalMapUse {
  bool objects = false;       // object parts get normal maps
  float object_scale = 0;     // their normal-map scale
  bool terrain = false;       // terrain normal maps
  float frame_strength = 0;   // the frame's normal strength
  float frame_factor = 0;     // the frame's normal factor
};
NormalMapUse normal_map_use(std::uint8_t level);

struct NormalMaps {
  // Trimmed and lowered: "0"-"3", "off", "low", "on"/"med"/"medium" (2),
  // "high" (3); anything else is none.
  static std::optional<std::uint8_t> from_name(std::string_view text);
};

// Scales a light in place by the light scales, blended by the night weight
// of its sun angle (or its night flag): the ambient group by the ambient
// scale, the key group by the key scale, the sun group by the sun scale and
// the moon group by the moon scale. Notes the key and ambient scales for
// `last_applied_scales`; leaves the light alone when sun, moon and ambient
// scale are all exactly 1.
void tweak_light(lighting::SceneLight& light);

// (key scale, ambient scale) of the last tweak_light; (1, 1) before any.
std::pair<float, float> last_applied_scales();

}  // namespace rw_render::devtweak
