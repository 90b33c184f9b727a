// The weather of a map: its kinds and their built-in profiles, the map's
// climate, the state machine that changes the weather over time and blends
// one kind into the next, and the scene light of each kind.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/render/environment/lighting.hpp"

namespace rw_render::weather {

struct WeatherKind {
  enum Value : std::uint8_t { clear = 0, overcast = 1, rain = 2, storm = 3, snow = 4, fog = 5 };
  Value value = clear;

  constexpr WeatherKind() = default;
  constexpr WeatherKind(Value v) : value(v) {}

  // "clear", "overcast", "rain", "storm", "snow" or "fog", ASCII case
  // ignored; anything else is none.
  static std::optional<WeatherKind> from_name(std::string_view name);

  bool operator==(const WeatherKind&) const = default;
};

enum class ClimateClass : std::uint8_t { Temperate = 0, Arid = 1, Hot = 2 };
std::string_view debug_name(ClimateClass c);

// Share of snowy ground below which snow falls as rain.
inline constexpr float kSnowyShare = 0.12f;

struct Climate {
  float snow = 0;  // share of the map's ground that is snowy, 0..1
  ClimateClass class_ = ClimateClass::Temperate;

  // The climate of a map from its ground layers' names and shares (hot and
  // arid words in the names), with the snow share passed in.
  static Climate from_grounds(std::span<const std::pair<std::string_view, float>> grounds, float snow_share);
  // Whether a ground layer's name marks it as snowy.
  static bool snowy_name(std::string_view name);
};

// The look of one weather kind.
struct Profile {
  float cloud_cover = 0;  // percent
  float cloud_size = 0;   // world units
  float drift_turn = 0;   // fraction of a turn
  float drift_speed = 0;  // world units per second
  float rain = 0;
  float snow_fall = 0;
  float light_scale = 1;
  float grey_weight = 0;
  lighting::Rgb grey{};
  float fog_scale = 1;
  float sun_visibility = 1;
  float water_darkening = 0;

  static Profile of(WeatherKind kind);
};

// The weather of the moment.
struct WeatherMix {
  float cloud_cover = 0;
  float cloud_size = 0;
  float drift_turn = 0;
  float drift_speed = 0;
  float light_scale = 1;  // 0..1
  float grey_weight = 0;  // 0..1
  lighting::Rgb grey{};   // 0..1
  float fog_scale = 1;    // 0.05..1
  float sun_visibility = 1;
  float drift_cos = 0;  // cos and sin of a drift_turn of the whole turn
  float drift_sin = 0;
  float drift_rate = 0;  // drift_speed, at least 0
  float rain = 0;
  float snow_fall = 0;
  float water_darkening = 0;
  float snow_cover = 0;  // 0..weather.snow_cover_max
};

// The weather state machine of one map, on the renderer's clock in seconds.
struct State {
  std::vector<std::uint8_t> chances;  // the map's rule: percent for clear, precipitation, storm, fog
  float snow_share = 0;
  ClimateClass climate = ClimateClass::Temperate;
  std::array<float, 2> drift{};  // the cloud layer's accumulated offset
  float transition_start = 0;    // when the current kind began to blend in
  std::uint32_t rng = 0;         // xorshift state (13, 17, 5)
  std::uint32_t changes = 0;     // automatic changes made
  float next_change = 0;         // when the next automatic change is due
  float hold_until = 0;          // end of a hold set by `set` (0 when none)
  float last_tick = 0;
  float snow = 0;              // accumulated snow amount
  bool original_pace = false;  // the longer linear blend and the short fixed durations
  bool pinned = false;         // automatic changes suspended
  WeatherKind current;
  WeatherKind previous;

  // The state of a new map: settled clear weather, the generator seeded from
  // the scene's seed.
  static State create(std::uint32_t seed, std::vector<std::uint8_t> chances, Climate climate);

  // Asks for a kind (after the climate rule) and holds it for `hold` seconds
  // from the last tick (weather.hold_seconds when not above 0).
  void set(WeatherKind kind, float now, float hold);
  // Advances drift, snow and the automatic changes to `now`; a step that is
  // not above 0, not finite or above 120 seconds only moves the clock.
  void tick(float now);
  // The profiles of the previous and the current kind blended at `now`.
  WeatherMix mix(float now) const;
};

// A light table and a sky table that serve together.
struct TablePair {
  lighting::LightTable light;
  lighting::SkyTable sky;
};
// The weather pairs: the clear pair with their own noon and midnight rows.
TablePair overcast_tables();
TablePair storm_tables();
TablePair arid_fog_tables();
TablePair hot_fog_tables();

// The scene light of a weather kind at a day fraction, in the caller's
// effective lighting mode.
lighting::SceneLight light_of(WeatherKind kind, ClimateClass climate, float day, lighting::LightingMode mode);

// Dims and greys a light in place by a weather mix.
void tint_light(lighting::SceneLight& light, const WeatherMix& mix);

}  // namespace rw_render::weather
