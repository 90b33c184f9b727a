#include "rw/render/environment/lighting.hpp"

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/core/text.hpp"
#include "util/math.hpp"

namespace rw_render::lighting {

using util::clamp01;
using util::clampf;
namespace light_keys = rw_config::keys::light;

static_assert(sizeof(LightRow) == 21 * sizeof(float));
static_assert(sizeof(SkyRow) == 26 * sizeof(float));

// Columns: contrast a, b; angle; brightness; penumbra; ratio; landscape sun;
// landscape sky; ambient; directed; fog colour.
constinit const std::array<LightRow, 10> kClearLight = {{
    {-0.001f, 1, 0, 2, 5, -0.05f, {150, 150, 225}, {90, 90, 90}, {130, 130, 130}, {20, 20, 0}, {150, 150, 150}},
    {-2, 0.5f, 10, 1.5f, 5, -0.8f, {255, 255, 180}, {90, 90, 90}, {120, 120, 120}, {255, 255, 180}, {150, 150, 150}},
    {-0.3f, 0.4f, 45, 1.5f, 2, -1, {255, 255, 220}, {130, 130, 190}, {130, 130, 190}, {255, 255, 150}, {210, 220, 255}},
    {-0.05f, 0.1f, 90, 1.5f, 1, -1, {255, 255, 255}, {150, 150, 250}, {150, 150, 190}, {255, 255, 190}, {210, 220, 255}},
    {-0.3f, 0.4f, 145, 1.5f, 2, -1, {255, 255, 220}, {130, 130, 190}, {130, 130, 190}, {255, 255, 150}, {210, 220, 255}},
    {-2, 0.5f, 170, 1.5f, 5, -1, {255, 150, 100}, {90, 90, 150}, {120, 120, 200}, {255, 100, 0}, {150, 81, 40}},
    {0, 1, 180, 2, 5, -0.2f, {250, 100, 100}, {80, 80, 80}, {130, 130, 130}, {60, 10, 10}, {80, 20, 0}},
    {-2, 0.5f, 190, 2, 5, -0.8f, {95, 95, 255}, {60, 60, 100}, {80, 80, 130}, {100, 120, 255}, {15, 47, 72}},
    {-0.01f, 0.2f, 270, 2, 1, -0.9f, {100, 100, 255}, {10, 10, 200}, {120, 120, 255}, {120, 120, 255}, {15, 47, 72}},
    {-2, 0.5f, 350, 2, 5, -0.8f, {95, 95, 255}, {60, 60, 100}, {80, 80, 130}, {100, 120, 255}, {15, 47, 72}},
}};

// Columns: sun disc RGBA; horizon height; horizon density; angle; sky sun; sky
// moon; fog a, b, c, d, e; stars; layer sun; layer moon; sky range.
constinit const std::array<SkyRow, 10> kClearSky = {{
    {{254, 216, 160, 80}, 4000, 1, 0, {160, 180, 255}, {0, 0, 0}, 30, 100, 0.6f, 350, 0.1f, 255, {237, 197, 145}, {64, 64, 64}, 3000},
    {{254, 216, 160, 80}, 4000, 1, 10, {160, 180, 255}, {40, 46, 80}, 30, 100, 0.6f, 350, 0.1f, 0, {237, 197, 145}, {150, 150, 150}, 3000},
    {{255, 255, 255, 255}, 3000, 1.2f, 45, {150, 200, 255}, {31, 70, 179}, 30, 100, 0.8f, 350, 0.3f, 0, {255, 255, 255}, {185, 185, 185}, 3000},
    {{255, 255, 255, 255}, 3000, 1.2f, 90, {150, 200, 255}, {31, 70, 179}, 30, 200, 0.8f, 350, 0.1f, 0, {255, 255, 255}, {220, 220, 220}, 3000},
    {{255, 255, 255, 255}, 3000, 1.2f, 145, {150, 200, 255}, {31, 70, 179}, 30, 100, 0.8f, 350, 0.3f, 0, {255, 255, 255}, {185, 185, 185}, 3000},
    {{255, 180, 80, 150}, 4000, 1, 170, {60, 100, 150}, {50, 60, 80}, 30, 100, 0.8f, 350, 0.3f, 50, {220, 80, 60}, {200, 200, 200}, 3000},
    {{255, 0, 0, 50}, 3000, 1, 180, {60, 80, 120}, {0, 0, 0}, 30, 100, 0.8f, 350, 0.1f, 255, {230, 50, 0}, {20, 20, 40}, 3000},
    {{0, 0, 0, 0}, 3000, 1, 190, {0, 0, 30}, {0, 0, 0}, 30, 100, 0.6f, 350, 0.1f, 255, {30, 40, 50}, {70, 70, 70}, 3000},
    {{0, 0, 0, 0}, 3000, 1, 270, {0, 0, 30}, {0, 0, 0}, 30, 100, 0.6f, 350, 0.1f, 255, {30, 40, 50}, {20, 20, 40}, 3000},
    {{0, 0, 0, 0}, 3000, 1, 350, {0, 0, 30}, {0, 0, 0}, 30, 100, 0.6f, 350, 0.1f, 255, {30, 40, 50}, {70, 70, 70}, 3000},
}};

std::string_view debug_name(LightingMode mode) {
  switch (mode) {
    case LightingMode::Classic: return "Classic";
    case LightingMode::Modern: return "Modern";
    case LightingMode::Original: return "Original";
  }
  return "Classic";
}

namespace {

constexpr std::size_t kNoonRow = 3;

// The sun of a day fraction.
struct DayClock {
  float sun_fraction;
  float angle;  // degrees
  bool night;
  float phi;  // the arc angle of the sun direction (the moon's by night)
};

// The arc angle of a sun fraction, with the constant 3.141 that the original
// light used.
float arc_of(float s) { return 2.0f * 3.141f * (s > 0.5f ? s - 0.5f : s); }

DayClock day_clock(float day) {
  float f = std::isfinite(day) ? day - std::floor(day) : 0.0f;
  if (!(f < 1.0f)) f = 0.0f;  // a tiny negative day rounds up to 1
  const float hour = 24.0f * f;
  float b;
  if (hour < 4.0f) {
    b = 0.75f + hour / 16.0f;
  } else if (hour <= 20.0f) {
    b = (hour - 4.0f) / 32.0f;
  } else {
    b = 0.5f + (hour - 20.0f) / 16.0f;
  }
  const float c = std::cos(util::kTwoPi * b);
  const float e = b < 0.5f ? 0.25f - 0.25f * c : 0.75f + 0.25f * c;
  const float s = 0.5f * b + 0.5f * e;
  return DayClock{s, 360.0f * s, s >= 0.5f, arc_of(s)};
}

// (fade, gain) of a mode at a sun angle.
std::pair<float, float> mode_factors(LightingMode mode, float angle) {
  const float n = night_factor(angle);
  switch (mode) {
    case LightingMode::Classic: return {1.0f - 0.65f * n, 1.0f};
    case LightingMode::Original: return {1.0f, 1.0f};
    case LightingMode::Modern: break;
  }
  const float night_gain = rw_config::f32(light_keys::night_gain);
  const float fade = 1.0f - (1.0f - night_gain) * n;
  if (util::wrap_degrees(angle) < 180.0f) return {fade, rw_config::f32(light_keys::sun_gain)};
  // With a night gain of 1 the ratio is 0/0; the clamp reads it as 0.
  const float depth = clamp01((1.0f - fade) / (1.0f - night_gain));
  return {fade, 1.0f + (rw_config::f32(light_keys::moon_gain) - 1.0f) * depth};
}

// The segment of a table that holds the wrapped angle a, and the factor t.
template <class Row>
std::optional<Row> interpolate(std::span<const Row> table, float angle) {
  if (table.empty()) return std::nullopt;
  const float a = util::wrap_degrees(angle);
  std::size_t lo = table.size() - 1, hi = 0;
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    if (table[i].angle <= a && a <= table[i + 1].angle) {
      lo = i;
      hi = i + 1;
      break;
    }
  }
  const float span = util::wrap_degrees(table[hi].angle - table[lo].angle);
  const float t = span > 0.0f ? clamp01(util::wrap_degrees(a - table[lo].angle) / span) : 0.0f;
  constexpr std::size_t n = sizeof(Row) / sizeof(float);
  const auto from = std::bit_cast<std::array<float, n>>(table[lo]);
  const auto to = std::bit_cast<std::array<float, n>>(table[hi]);
  std::array<float, n> out{};
  // At the segment's end the row is the key row itself (lo + (hi − lo) × 1
  // can miss hi by a rounding step).
  for (std::size_t i = 0; i < n; ++i) out[i] = t == 1.0f ? to[i] : util::lerp(from[i], to[i], t);
  Row row = std::bit_cast<Row>(out);
  row.angle = a;
  return row;
}

Rgb scaled(const Rgb& c, float k) { return {k * c[0] / 255.0f, k * c[1] / 255.0f, k * c[2] / 255.0f}; }
Rgb over255(const Rgb& c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}; }

template <std::size_t N>
std::array<float, N> lerp_all(const std::array<float, N>& a, const std::array<float, N>& b, float t) {
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = util::lerp(a[i], b[i], t);
  return out;
}

}  // namespace

std::optional<LightRow> weather_at(LightTable table, float angle) { return interpolate(table, angle); }
std::optional<SkyRow> sky_at(SkyTable table, float angle) { return interpolate(table, angle); }

float night_factor(float angle) {
  const float a = util::wrap_degrees(angle);
  if (a <= 180.0f) return 0.0f;
  if (a < 190.0f) return (a - 180.0f) / 10.0f;
  if (a <= 350.0f) return 1.0f;
  return (360.0f - a) / 10.0f;
}

SceneLight SceneLight::at_tables_mode(LightTable light, SkyTable sky, LightingMode mode, float day) {
  const DayClock clock = day_clock(day);
  const LightRow row = weather_at(light, clock.angle).value_or(kClearLight[kNoonRow]);
  const SkyRow sky_row = sky_at(sky, clock.angle).value_or(kClearSky[kNoonRow]);
  const auto [fade, gain] = mode_factors(mode, clock.angle);

  SceneLight out;
  out.sun_angle = clock.angle;
  out.fog = std::array<float, 5>{sky_row.fog_a, sky_row.fog_b, sky_row.fog_c, sky_row.fog_d, sky_row.fog_e};
  out.sun_dir = {std::cos(clock.phi), std::sin(clock.phi), 0.0f};
  out.ambient = scaled(row.ambient, 1.2f * fade);
  out.directed = scaled(row.directed, 1.2f * fade * gain);
  out.landscape_sun = scaled(row.landscape_sun, fade * gain);
  out.landscape_sky = scaled(row.landscape_sky, fade);
  out.landscape_ratio = row.landscape_ratio;
  out.landscape_brightness = clamp01(row.landscape_brightness / 2.0f);
  out.fog_colour = over255(row.fog_colour);
  out.sky_sun = over255(sky_row.sky_sun);
  out.sky_moon = over255(sky_row.sky_moon);
  out.horizon_height = sky_row.horizon_height;
  out.horizon_density = sky_row.horizon_density;
  for (std::size_t i = 0; i < 4; ++i) out.sun_disc[i] = sky_row.sun_disc[i] / 255.0f;
  out.stars = sky_row.stars / 255.0f;
  out.layer_sun = over255(sky_row.layer_sun);
  out.layer_moon = over255(sky_row.layer_moon);
  out.sky_range = sky_row.sky_range;
  out.shadows = true;
  out.night = clock.night;
  out.modern = mode == LightingMode::Modern;
  out.contrast = {row.contrast_a, row.contrast_b};
  out.sun_height = std::sin(clock.phi);
  out.sun_across = std::cos(clock.phi);
  out.penumbra = row.penumbra;
  return out;
}

SceneLight lerp_light(const SceneLight& from, const SceneLight& to, float t) {
  SceneLight out = to;
  out.ambient = lerp_all(from.ambient, to.ambient, t);
  out.directed = lerp_all(from.directed, to.directed, t);
  out.landscape_sun = lerp_all(from.landscape_sun, to.landscape_sun, t);
  out.landscape_sky = lerp_all(from.landscape_sky, to.landscape_sky, t);
  out.landscape_ratio = util::lerp(from.landscape_ratio, to.landscape_ratio, t);
  out.landscape_brightness = util::lerp(from.landscape_brightness, to.landscape_brightness, t);
  out.fog_colour = lerp_all(from.fog_colour, to.fog_colour, t);
  out.sky_sun = lerp_all(from.sky_sun, to.sky_sun, t);
  out.sky_moon = lerp_all(from.sky_moon, to.sky_moon, t);
  out.horizon_height = util::lerp(from.horizon_height, to.horizon_height, t);
  out.horizon_density = util::lerp(from.horizon_density, to.horizon_density, t);
  out.sun_disc = lerp_all(from.sun_disc, to.sun_disc, t);
  out.stars = util::lerp(from.stars, to.stars, t);
  out.layer_sun = lerp_all(from.layer_sun, to.layer_sun, t);
  out.layer_moon = lerp_all(from.layer_moon, to.layer_moon, t);
  out.sky_range = util::lerp(from.sky_range, to.sky_range, t);
  if (from.fog && to.fog) out.fog = lerp_all(*from.fog, *to.fog, t);
  return out;
}

std::pair<bool, float> is_night(float day) {
  const DayClock clock = day_clock(day);
  return {clock.night, clock.sun_fraction};
}

float contrast(std::array<float, 2> params, float t, float h) {
  const auto [a, b] = params;
  if (a >= 0.0f) {
    const float e = clamp01(a + (1.0f - a) * h);
    if (t >= h || h <= 0.0f) return e;
    return e * std::sin(t / h * (std::numbers::pi_v<float> / 2.0f));
  }
  const float p = a + h;
  const float q = b + h;
  const float m = std::fmax(-p, 0.0f);
  const float f = q > 1.0f ? 2.0f - q : 1.0f;
  const float u = 1.0f - t;
  const float low = std::fmax(p, 0.0f);
  const float high = std::fmin(1.0f, q);
  if (t < low) return f * t * t * t + 3.0f * m * u * t * t;
  if (t <= high) return t * t * t + 3.0f * f * u * t * t + 3.0f * m * u * u * t;
  return t * t * t + m * u * u * u + 3.0f * f * u * u * t + 3.0f * u * t * t;
}

std::array<float, 4> SceneLight::bounce_light(LightingMode effective) const {
  if (!bounce_enabled() || effective != LightingMode::Modern || !sun_angle) return {0, 0, 0, 0};
  const float albedo = rw_config::f32(light_keys::ground_albedo);
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = albedo * (0.6f * landscape_sun[i] + 0.4f * landscape_sky[i]);
  out[3] = rw_config::f32(light_keys::bounce);
  return out;
}

FlatGround FlatGround::of(LightingMode mode, float angle) {
  switch (mode) {
    case LightingMode::Classic: return {1.0f - 0.65f * night_factor(angle), 1.0f, 2.0f, 2.2f};
    case LightingMode::Original: return {1.0f, 1.0f, 2.0f, 2.2f};
    case LightingMode::Modern: break;
  }
  const auto [fade, gain] = mode_factors(LightingMode::Modern, angle);
  return {fade, gain, rw_config::f32(light_keys::map_cap), rw_config::f32(light_keys::exponent)};
}

Rgb flat_ground_stages(const FlatGround& flat, float angle) {
  const LightRow row = weather_at(kClearLight, angle).value();
  const float g = util::wrap_degrees(angle) / 360.0f;
  const float h = std::sin(arc_of(g - std::floor(g)));
  const float v = clamp01(contrast({row.contrast_a, row.contrast_b}, clamp01(h), h));
  const float e = row.landscape_ratio;
  const float r = clamp01(row.landscape_brightness / 2.0f);
  Rgb out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const float sun = flat.fade * flat.gain * row.landscape_sun[i] / 255.0f;
    const float sky = flat.fade * row.landscape_sky[i] / 255.0f;
    float l = e >= 0.0f ? r * ((2.0f - e) * sky + e * v * sun) : r * ((1.0f + e * v) * sky - e * v * sun);
    l = clamp01(l);
    out[i] = std::pow(std::fmin(2.0f * l, flat.cap), flat.exponent / 2.2f);
  }
  return out;
}

Rgb flat_ground_factor(LightingMode mode, float angle) { return flat_ground_stages(FlatGround::of(mode, angle), angle); }

float ground_match_scale(float angle) {
  auto luma = [](const Rgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; };
  const float original = luma(flat_ground_stages(FlatGround::of(LightingMode::Original, angle), angle));
  const float modern = luma(flat_ground_factor(LightingMode::Modern, angle));
  if (!(modern > 0.0f)) return 1.0f;
  return clampf(original / modern, 0.05f, 1.0f);
}

namespace {
constexpr std::uint8_t kNoTone = 0xFF;
std::atomic<std::uint8_t> g_ground_tone{kNoTone};

std::optional<GroundTone> tone_of(std::int64_t v) {
  if (v < 0 || v > 2) return std::nullopt;
  return static_cast<GroundTone>(v);
}
}  // namespace

void set_ground_tone(std::optional<GroundTone> tone) {
  g_ground_tone.store(tone ? static_cast<std::uint8_t>(*tone) : kNoTone, std::memory_order_relaxed);
}

std::optional<GroundTone> ground_tone_override() { return tone_of(g_ground_tone.load(std::memory_order_relaxed)); }

GroundTone ground_tone() {
  if (auto tone = ground_tone_override()) return *tone;
  return tone_of(rw_config::integer(light_keys::ground_tone)).value_or(GroundTone::Off);
}

namespace {
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// A finite decimal number, after trimming white space.
std::optional<float> parse_number(std::string_view text) {
  text = rw_core::trim(text);
  float v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (text.empty() || res.ec != std::errc{} || res.ptr != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}
}  // namespace

LightingMode read_mode() {
  static const LightingMode mode = [] {
    const std::string word = rw_core::ascii_lower(rw_core::trim(env("EMBERLANE_LIGHTING").value_or("")));
    return word == "new" || word == "modern" ? LightingMode::Modern : LightingMode::Classic;
  }();
  return mode;
}

bool bounce_enabled() {
  static const bool enabled = env("EMBERLANE_BOUNCE") != std::optional<std::string>("0");
  return enabled;
}

float night_emission() {
  static const std::optional<float> from_env = [] {
    const auto text = env("EMBERLANE_NIGHT_EMISSION");
    return text ? parse_number(*text) : std::nullopt;
  }();
  return from_env ? *from_env : rw_config::f32(light_keys::night_emission);
}

LightingMode effective_mode(bool classic_light, std::optional<LightingMode> light_override) {
  if (classic_light) return LightingMode::Original;
  if (light_override) return *light_override;
  return read_mode();
}

}  // namespace rw_render::lighting
