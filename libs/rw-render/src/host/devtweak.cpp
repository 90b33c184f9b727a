#include "rw/render/host/devtweak.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "rw/core/text.hpp"
#include "util/math.hpp"

namespace rw_render::devtweak {

namespace {
std::atomic<float> g_sun{1.0f};
std::atomic<float> g_moon{1.3f};
std::atomic<float> g_ambient{0.8f};
std::atomic<float> g_night_ambient{0.8f};
std::atomic<float> g_last_key{1.0f};
std::atomic<float> g_last_ambient{1.0f};
std::atomic<float> g_shadow{1.0f};
// None is a NaN: a value counts as set when it is finite.
std::atomic<float> g_rain{std::numeric_limits<float>::quiet_NaN()};
std::atomic<float> g_snow{std::numeric_limits<float>::quiet_NaN()};
constexpr std::uint8_t kNoWeather = 5;
std::atomic<std::uint8_t> g_weather{kNoWeather};
std::atomic<std::uint8_t> g_normal_maps{0};

float load(const std::atomic<float>& cell) { return cell.load(std::memory_order_relaxed); }
void store(std::atomic<float>& cell, float v) { cell.store(v, std::memory_order_relaxed); }

float clamped_or_one(float v, float hi) { return std::isfinite(v) ? util::clampf(v, 0.0f, hi) : 1.0f; }

std::optional<float> finite(float v) { return std::isfinite(v) ? std::optional<float>(v) : std::nullopt; }

// Which colour triples of a light each scale applies to.
enum class Group : std::uint8_t { Ambient, Key, Sun, Moon };
struct Member {
  lighting::Rgb lighting::SceneLight::*field;
  Group group;
};
constexpr Member kGroups[] = {
    {&lighting::SceneLight::ambient, Group::Ambient},   {&lighting::SceneLight::landscape_sky, Group::Ambient},
    {&lighting::SceneLight::directed, Group::Key},      {&lighting::SceneLight::landscape_sun, Group::Key},
    {&lighting::SceneLight::sky_sun, Group::Sun},       {&lighting::SceneLight::layer_sun, Group::Sun},
    {&lighting::SceneLight::sky_moon, Group::Moon},     {&lighting::SceneLight::layer_moon, Group::Moon},
};

// 0 by day, 1 from 190 to 350 degrees, ten-degree ramps between.
float night_weight(const lighting::SceneLight& light) {
  if (!light.sun_angle) return light.night ? 1.0f : 0.0f;
  const float a = util::wrap_degrees(*light.sun_angle);
  if (a <= 180.0f) return 0.0f;
  if (a < 190.0f) return (a - 180.0f) / 10.0f;
  if (a <= 350.0f) return 1.0f;
  return (360.0f - a) / 10.0f;
}
}  // namespace

void set_light_scales(float sun, float moon, float ambient) {
  store(g_sun, clamped_or_one(sun, 8.0f));
  store(g_moon, clamped_or_one(moon, 8.0f));
  const float a = clamped_or_one(ambient, 8.0f);
  store(g_ambient, a);
  store(g_night_ambient, a);
}

LightScales light_scales() { return {load(g_sun), load(g_moon), load(g_ambient), load(g_night_ambient)}; }

void set_shadow_scale(float scale) { store(g_shadow, clamped_or_one(scale, 2.0f)); }
float shadow_scale() { return load(g_shadow); }

void set_precipitation(bool rain_on, bool snow_on, float rain, float snow) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  store(g_rain, rain_on && std::isfinite(rain) ? util::clamp01(rain) : none);
  store(g_snow, snow_on && std::isfinite(snow) ? util::clamp01(snow) : none);
}
std::optional<float> forced_rain() { return finite(load(g_rain)); }
std::optional<float> forced_snow() { return finite(load(g_snow)); }

void set_weather(std::uint8_t kind) { g_weather.store(kind <= 4 ? kind : kNoWeather, std::memory_order_relaxed); }
std::optional<weather::WeatherKind> forced_weather() {
  const std::uint8_t v = g_weather.load(std::memory_order_relaxed);
  if (v > 4) return std::nullopt;
  return weather::WeatherKind{static_cast<weather::WeatherKind::Value>(v)};
}

void set_normal_maps(std::uint8_t level) { g_normal_maps.store(level, std::memory_order_relaxed); }
std::uint8_t normal_maps() {
  const std::uint8_t v = g_normal_maps.load(std::memory_order_relaxed);
  return v <= 3 ? v : 0;
}

NormalMapUse normal_map_use(std::uint8_t level) {
  static constexpr NormalMapUse kLevels[] = {
      {false, 0.0f, false, 0.0f, 0.0f},
      {true, 0.6f, true, 0.2f, 0.6f},
      {true, 1.0f, true, 0.35f, 1.0f},
      {true, 1.5f, true, 0.5f, 1.0f},
  };
  return kLevels[level <= 3 ? level : 0];
}

std::optional<std::uint8_t> NormalMaps::from_name(std::string_view text) {
  const std::string word = rw_core::ascii_lower(rw_core::trim(text));
  if (word == "0" || word == "off") return 0;
  if (word == "1" || word == "low") return 1;
  if (word == "2" || word == "on" || word == "med" || word == "medium") return 2;
  if (word == "3" || word == "high") return 3;
  return std::nullopt;
}

void tweak_light(lighting::SceneLight& light) {
  const LightScales s = light_scales();
  const float n = night_weight(light);
  const float key = s.sun + n * (s.moon - s.sun);
  const float ambient = s.ambient + n * (s.night_ambient - s.ambient);
  store(g_last_key, key);
  store(g_last_ambient, ambient);
  if (s.sun == 1.0f && s.moon == 1.0f && ambient == 1.0f) return;
  for (const Member& m : kGroups) {
    const float scale = m.group == Group::Ambient ? ambient
                        : m.group == Group::Key   ? key
                        : m.group == Group::Sun   ? s.sun
                                                  : s.moon;
    for (float& c : light.*m.field) c *= scale;
  }
  // The sun's intensity is its disc's alpha; the light record carries no
  // separate moon intensity.
  light.sun_disc[3] = std::fmin(light.sun_disc[3] * s.sun, 1.0f);
}

std::pair<float, float> last_applied_scales() { return {load(g_last_key), load(g_last_ambient)}; }

}  // namespace rw_render::devtweak
