// The scene light of the day: the sun's (or moon's) angle and direction, the
// light colours, the distance fog and the sky's colours of one moment,
// interpolated from keyframe tables keyed by the sun's angle, in one of three
// lighting modes. Plain CPU code; the renderer packs the result into its frame
// uniform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace rw_render::lighting {

using Rgb = std::array<float, 3>;

enum class LightingMode : std::uint8_t {
  Classic = 0,   // the tables as calibrated, with a fixed night dimming
  Modern = 1,    // tunable sun, moon and night gains and a bounce light
  Original = 2,  // the tables untouched (the classic look's light switch)
};
std::string_view debug_name(LightingMode mode);

// The correction the Modern light applies to bright ground.
enum class GroundTone : std::uint8_t {
  Off = 0,
  RollOff = 1,  // bright ground rolls off below white instead of clipping
  Match = 2,    // also holds flat sunlit ground to the Original brightness
};

// One keyframe of a light table (colours 0..255 per channel).
struct LightRow {
  float contrast_a = 0;  // the contrast curve's parameters
  float contrast_b = 0;
  float angle = 0;                 // the row's key: the sun angle in degrees
  float landscape_brightness = 0;  // twice the landscape stage's brightness
  float penumbra = 0;              // soft-shadow length of the terrain light map, cells
  float landscape_ratio = 0;       // the landscape's sun/sky ratio
  Rgb landscape_sun{};
  Rgb landscape_sky{};
  Rgb ambient{};
  Rgb directed{};
  Rgb fog_colour{};

  bool operator==(const LightRow&) const = default;
};

// One keyframe of a sky table.
struct SkyRow {
  std::array<float, 4> sun_disc{};  // colour and alpha, 0..255
  float horizon_height = 0;
  float horizon_density = 0;
  float angle = 0;  // the row's key in degrees
  Rgb sky_sun{};
  Rgb sky_moon{};
  // The fog curve: visibility 1 at distance a, c at b, e at d, linear between.
  float fog_a = 0, fog_b = 0, fog_c = 0, fog_d = 0, fog_e = 0;
  float stars = 0;  // 0..255
  Rgb layer_sun{};
  Rgb layer_moon{};
  float sky_range = 0;  // passed through unscaled

  bool operator==(const SkyRow&) const = default;
};

using LightTable = std::span<const LightRow>;
using SkyTable = std::span<const SkyRow>;

// The clear-weather pair.
extern const std::array<LightRow, 10> kClearLight;
extern const std::array<SkyRow, 10> kClearSky;

// The light of one moment; copied by value.
struct SceneLight {
  std::optional<float> sun_angle;           // degrees: 0 sunrise, 90 noon, 180 sunset, above 180 the night
  std::optional<std::array<float, 5>> fog;  // fog a, b, c, d, e
  Rgb sun_dir{};                            // towards the sun by day, the moon by night; y up
  Rgb ambient{};
  Rgb directed{};
  Rgb landscape_sun{};
  Rgb landscape_sky{};
  float landscape_ratio = 0;
  float landscape_brightness = 0;
  Rgb fog_colour{};
  Rgb sky_sun{};
  Rgb sky_moon{};
  float horizon_height = 0;
  float horizon_density = 0;
  std::array<float, 4> sun_disc{};
  float stars = 0;
  Rgb layer_sun{};
  Rgb layer_moon{};
  float sky_range = 0;
  bool shadows = false;
  bool night = false;
  bool modern = false;
  // The light-map sun: not blended by lerp_light (the renderer blends it
  // separately by the same factor).
  std::array<float, 2> contrast{};
  float sun_height = 0;  // sin φ
  float sun_across = 0;  // cos φ
  float penumbra = 0;

  // The light of a day fraction (0..1 is one day, 0 is midnight) from one
  // table pair in one mode; an empty table stands in with the clear noon row.
  static SceneLight at_tables_mode(LightTable light, SkyTable sky, LightingMode mode, float day);

  // The bounce row (ground colour, strength) under the caller's effective
  // mode (see effective_mode); zero unless bouncing is enabled, the mode is
  // Modern and the light has a sun angle.
  std::array<float, 4> bounce_light(LightingMode effective) const;

  bool operator==(const SceneLight&) const = default;
};

// The tables interpolated at an angle in degrees; none only for an empty
// table. The result's key column holds the (wrapped) angle.
std::optional<LightRow> weather_at(LightTable table, float angle);
std::optional<SkyRow> sky_at(SkyTable table, float angle);

// `to` with its colours, fog curve and sky values blended from `from` by t
// (not clamped); the sun angle, direction, flags and light-map sun are `to`'s.
SceneLight lerp_light(const SceneLight& from, const SceneLight& to, float t);

// Whether the day fraction lies in the night, and the sun fraction.
std::pair<bool, float> is_night(float day);

// The night factor of a sun angle: 0 by day, 1 from 190 to 350 degrees, ramps
// of ten degrees between.
float night_factor(float angle);

// The contrast curve of the terrain light map with parameters (a, b) at value
// t and sun height h.
float contrast(std::array<float, 2> params, float t, float h);

// The four numbers that shape the landscape stage of one mode at one hour.
struct FlatGround {
  float fade = 1;
  float gain = 1;
  float cap = 2;         // the landscape doubling stage's ceiling
  float exponent = 2.2f;  // a light factor is raised to exponent / 2.2

  static FlatGround of(LightingMode mode, float angle);
};

// The light of flat, level ground under the clear tables at an angle.
Rgb flat_ground_stages(const FlatGround& flat, float angle);
Rgb flat_ground_factor(LightingMode mode, float angle);
// The brightness scale (0.05..1) that holds the Modern flat ground to the
// Original mode's brightness.
float ground_match_scale(float angle);

// The process-wide ground-tone override (none at start).
void set_ground_tone(std::optional<GroundTone> tone);
std::optional<GroundTone> ground_tone_override();
// The override when set, else the tuning key light.ground_tone (a value
// outside 0..2 counts as Off).
GroundTone ground_tone();

// Settings read once from the environment and kept: EMBERLANE_LIGHTING
// ("new" or "modern", trimmed, ASCII case ignored, gives Modern; anything
// else Classic), EMBERLANE_BOUNCE (false only when exactly "0") and
// EMBERLANE_NIGHT_EMISSION (a number; when it is unset or not a number, the
// tuning key light.night_emission, read on every call).
LightingMode read_mode();
bool bounce_enabled();
float night_emission();

// The mode the renderer uses: Original while the classic look's light switch
// is on, else the graphics settings' light override when set, else read_mode.
LightingMode effective_mode(bool classic_light, std::optional<LightingMode> light_override);

}  // namespace rw_render::lighting
