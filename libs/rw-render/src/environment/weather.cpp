#include "rw/render/environment/weather.hpp"

#include <bit>
#include <cmath>
#include <string>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/core/text.hpp"
#include "util/math.hpp"

namespace rw_render::weather {

using lighting::LightRow;
using lighting::Rgb;
using lighting::SceneLight;
using lighting::SkyRow;
using util::clamp01;
using util::clampf;
namespace weather_keys = rw_config::keys::weather;

namespace {

constexpr std::string_view kNames[] = {"clear", "overcast", "rain", "storm", "snow", "fog"};
constexpr std::size_t kKindCount = std::size(kNames);

bool contains_any(std::string_view name, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (name.find(w) != std::string_view::npos) return true;
  return false;
}

constexpr std::string_view kHotWords[] = {"lava", "magma", "ash", "volcan", "ember", "coal", "fire"};
constexpr std::string_view kAridWords[] = {"desert", "sand", "dune", "waste", "steppe", "sav", "badland"};
constexpr std::string_view kSnowyWords[] = {"snow", "ice", "frost", "wint", "glacier"};

}  // namespace

std::optional<WeatherKind> WeatherKind::from_name(std::string_view name) {
  const std::string lower = rw_core::ascii_lower(name);
  for (std::size_t i = 0; i < kKindCount; ++i)
    if (lower == kNames[i]) return WeatherKind(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view debug_name(ClimateClass c) {
  switch (c) {
    case ClimateClass::Temperate: return "Temperate";
    case ClimateClass::Arid: return "Arid";
    case ClimateClass::Hot: return "Hot";
  }
  return "Temperate";
}

Climate Climate::from_grounds(std::span<const std::pair<std::string_view, float>> grounds, float snow_share) {
  float hot = 0.0f, arid = 0.0f;
  for (const auto& [name, share] : grounds) {
    if (contains_any(name, kHotWords)) hot += share;
    if (contains_any(name, kAridWords)) arid += share;
  }
  ClimateClass c = ClimateClass::Temperate;
  if (hot >= 0.05f) {
    c = ClimateClass::Hot;
  } else if (arid >= 0.25f) {
    c = ClimateClass::Arid;
  }
  return Climate{snow_share, c};
}

bool Climate::snowy_name(std::string_view name) { return contains_any(name, kSnowyWords); }

Profile Profile::of(WeatherKind kind) {
  constexpr Rgb kGrey{0.6f, 0.6f, 0.6f};
  switch (kind.value) {
    case WeatherKind::clear: return {8, 143, 0.25f, 6, 0, 0, 1, 0, kGrey, 1, 1, 0};
    case WeatherKind::overcast: return {55, 150, 0.3f, 9, 0.1f, 0, 1, 0, kGrey, 1, 1, 0};
    case WeatherKind::rain: return {75, 130, 0.3f, 9, 0.3f, 0, 1, 0, kGrey, 1, 1, 0.75f};
    case WeatherKind::storm: return {88, 120, 0.2f, 12, 0.45f, 0, 1, 0, kGrey, 1, 1, 1};
    case WeatherKind::snow: return {70, 125, 0.15f, 5, 0, 0.8f, 0.8f, 0.65f, {0.78f, 0.79f, 0.82f}, 0.85f, 0, 0};
    case WeatherKind::fog: return {60, 140, 0.2f, 3, 0, 0.2f, 0.75f, 0.85f, {0.72f, 0.74f, 0.78f}, 0.22f, 0, 0};
  }
  return of(WeatherKind::clear);
}

namespace {

// The highest snow cover; a negative or NaN key lets no snow build.
float snow_cover_max() {
  const float v = rw_config::f32(weather_keys::snow_cover_max);
  return v > 0.0f ? v : 0.0f;
}

// A profile (or a blend of two) as the weather of the moment.
WeatherMix mix_of(const Profile& p, float snow) {
  WeatherMix m;
  m.cloud_cover = p.cloud_cover;
  m.cloud_size = p.cloud_size;
  m.drift_turn = p.drift_turn;
  m.drift_speed = p.drift_speed;
  m.light_scale = clamp01(p.light_scale);
  m.grey_weight = clamp01(p.grey_weight);
  for (std::size_t i = 0; i < 3; ++i) m.grey[i] = clamp01(p.grey[i]);
  m.fog_scale = clampf(p.fog_scale, 0.05f, 1.0f);
  m.sun_visibility = clamp01(p.sun_visibility);
  m.drift_cos = std::cos(util::kTwoPi * p.drift_turn);
  m.drift_sin = std::sin(util::kTwoPi * p.drift_turn);
  m.drift_rate = std::fmax(p.drift_speed, 0.0f);
  m.rain = clamp01(p.rain);
  m.snow_fall = clamp01(p.snow_fall);
  m.water_darkening = clamp01(p.water_darkening);
  m.snow_cover = clampf(snow, 0.0f, snow_cover_max());
  return m;
}

Profile blend(const Profile& q, const Profile& p, float t) {
  static_assert(sizeof(Profile) == 14 * sizeof(float));
  const auto a = std::bit_cast<std::array<float, 14>>(q);
  const auto b = std::bit_cast<std::array<float, 14>>(p);
  std::array<float, 14> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = util::lerp(a[i], b[i], t);
  return std::bit_cast<Profile>(out);
}

bool temperate_snowy(ClimateClass climate, float snow_share) {
  return climate == ClimateClass::Temperate && snow_share >= kSnowyShare;
}

// Rain, storms and snow only in a temperate climate; snow only on snowy ground.
WeatherKind climate_rule(WeatherKind kind, ClimateClass climate, float snow_share) {
  const bool wet = kind == WeatherKind::rain || kind == WeatherKind::storm || kind == WeatherKind::snow;
  if (climate != ClimateClass::Temperate) return wet ? WeatherKind::overcast : kind;
  if (kind == WeatherKind::snow && snow_share < kSnowyShare) return WeatherKind::rain;
  return kind;
}

std::uint32_t next_random(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

struct Range {
  float min, max;
};
constexpr Range kDurations[kKindCount] = {{480, 900}, {240, 420}, {240, 480}, {120, 240}, {360, 600}, {150, 300}};
constexpr std::uint32_t kWeights[kKindCount] = {30, 22, 18, 10, 20, 10};

}  // namespace

State State::create(std::uint32_t seed, std::vector<std::uint8_t> chances, Climate climate) {
  State s;
  s.chances = std::move(chances);
  s.snow_share = climate.snow;
  s.climate = climate.class_;
  s.rng = seed ^ 0x2A319C6Bu;
  s.current = s.previous = WeatherKind::clear;
  s.transition_start = -rw_config::f32(weather_keys::transition_seconds);
  s.next_change = 480.0f + 420.0f * (static_cast<float>((seed >> 3) & 1023u) / 1024.0f);
  return s;
}

void State::set(WeatherKind kind, float now, float hold) {
  kind = climate_rule(kind, climate, snow_share);
  if (!(hold > 0.0f)) hold = rw_config::f32(weather_keys::hold_seconds);
  if (kind != current) {
    transition_start = now;
    previous = current;
    current = kind;
  }
  hold_until = last_tick + hold;
}

namespace {

// The length of a new state of `kind` (advances the generator).
float draw_duration(State& s, WeatherKind kind) {
  const std::uint32_t out = next_random(s.rng);
  if (s.original_pace) return 90.0f + 1.2f * static_cast<float>(out % 100u);
  const Range r = kDurations[kind.value];
  return r.min + (r.max - r.min) * (static_cast<float>((out >> 3) & 1023u) / 1024.0f);
}

// The next kind under the map's own chances.
WeatherKind pick_by_rule(State& s) {
  std::uint32_t r = next_random(s.rng) % 100u;
  std::size_t index = s.chances.size();
  for (std::size_t i = 0; i < s.chances.size(); ++i) {
    if (s.chances[i] >= r) {
      index = i;
      break;
    }
    r -= s.chances[i];
  }
  if (index >= s.chances.size()) return WeatherKind::clear;  // ran past the end
  const bool temperate = s.climate == ClimateClass::Temperate;
  switch (index) {
    case 0: return WeatherKind::clear;
    case 1: {
      if (s.original_pace) return WeatherKind::overcast;
      const std::uint32_t d = next_random(s.rng) % 100u;
      if (temperate_snowy(s.climate, s.snow_share) && d < 15) return WeatherKind::snow;
      if (temperate) return d > 44 ? WeatherKind::overcast : WeatherKind::rain;
      return WeatherKind::overcast;
    }
    case 2: return temperate ? WeatherKind::storm : WeatherKind::overcast;
    default: return WeatherKind::fog;
  }
}

// The next kind by the built-in weights, never the current one while
// another candidate exists.
WeatherKind pick_by_weights(State& s) {
  const std::uint32_t first = next_random(s.rng);
  const bool temperate = s.climate == ClimateClass::Temperate;
  std::vector<WeatherKind::Value> candidates;
  for (std::size_t i = 0; i < kKindCount; ++i) {
    const auto k = static_cast<WeatherKind::Value>(i);
    if (!temperate && (k == WeatherKind::rain || k == WeatherKind::storm)) continue;
    if (k == WeatherKind::snow && !temperate_snowy(s.climate, s.snow_share)) continue;
    candidates.push_back(k);
  }
  std::uint32_t total = 0;
  for (auto k : candidates)
    if (k != s.current.value) total += kWeights[k];
  WeatherKind picked = candidates.front();
  if (total != 0) {
    const std::uint32_t second = next_random(s.rng);
    std::uint32_t n = (first + std::rotl(second, 7)) % total;
    for (auto k : candidates) {
      if (k == s.current.value) continue;
      if (n < kWeights[k]) {
        picked = k;
        break;
      }
      n -= kWeights[k];
    }
  }
  return climate_rule(picked, s.climate, s.snow_share);
}

}  // namespace

void State::tick(float now) {
  const float dt = now - last_tick;
  last_tick = now;
  if (!std::isfinite(dt) || !(dt > 0.0f) || dt > 120.0f) return;

  const WeatherMix m = mix(now);
  const float reach = m.drift_speed * dt / std::fmax(m.cloud_size, 1.0f);
  drift[0] += reach * m.drift_cos;
  drift[1] += reach * m.drift_sin;

  if (current == WeatherKind::snow) {
    snow += dt * rw_config::f32(weather_keys::snow_accum_rate);
  } else {
    snow -= dt * rw_config::f32(weather_keys::snow_melt_rate);
  }
  snow = clampf(snow, 0.0f, snow_cover_max());

  if (hold_until != 0.0f) {
    if (now < hold_until) return;
    hold_until = 0.0f;
    if (!pinned) next_change = now + draw_duration(*this, current);
  }
  if (pinned || now < next_change) return;

  ++changes;
  const WeatherKind picked = chances.empty() ? pick_by_weights(*this) : pick_by_rule(*this);
  const float duration = draw_duration(*this, picked);
  next_change = now + duration;
  if (picked == current) return;
  transition_start = now;
  hold_until = 0.0f;
  previous = current;
  current = picked;
}

WeatherMix State::mix(float now) const {
  const Profile p = Profile::of(current);
  if (current == previous) return mix_of(p, snow);
  const float dt = now - transition_start;
  float t;
  if (original_pace) {
    t = clamp01(dt / rw_config::f32(weather_keys::original_transition_seconds));
  } else {
    t = util::smoothstep(clamp01(dt / rw_config::f32(weather_keys::transition_seconds)));
  }
  return mix_of(blend(Profile::of(previous), p, t), snow);
}

namespace {

// The clear pair with the noon (90°) and midnight (270°) rows of a weather,
// and the weather's sky range on every row.
struct Pair {
  std::array<LightRow, 10> light;
  std::array<SkyRow, 10> sky;

  TablePair tables() const { return {light, sky}; }
};

constexpr std::size_t kNoon = 3;
constexpr std::size_t kMidnight = 8;

Pair clear_pair_with(const LightRow& noon, const SkyRow& noon_sky, float sky_range) {
  Pair p{lighting::kClearLight, lighting::kClearSky};
  p.light[kNoon] = noon;
  p.sky[kNoon] = noon_sky;
  for (SkyRow& row : p.sky) row.sky_range = sky_range;
  return p;
}

const Pair& overcast_pair() {
  static const Pair pair = [] {
    Pair p = clear_pair_with(
        {-0.01f, 0.2f, 90, 1.5f, 1, -0.8f, {255, 255, 255}, {130, 130, 190}, {140, 140, 160}, {200, 200, 190}, {210, 220, 255}},
        {{255, 255, 255, 50}, 3000, 1.2f, 90, {150, 200, 255}, {31, 70, 179}, 30, 80, 0.6f, 200, 0.1f, 0, {255, 255, 255}, {220, 220, 220}, 600},
        600);
    p.light[kMidnight].ambient = {120, 120, 120};
    p.light[kMidnight].directed = {80, 80, 80};
    p.light[kMidnight].fog_colour = {20, 20, 50};
    return p;
  }();
  return pair;
}

const Pair& storm_pair() {
  static const Pair pair = [] {
    Pair p = clear_pair_with(
        {-0.01f, 0.2f, 90, 1.5f, 1, -0.5f, {255, 255, 255}, {130, 130, 130}, {140, 140, 140}, {140, 140, 140}, {80, 80, 100}},
        {{255, 255, 255, 30}, 3000, 1.2f, 90, {230, 230, 230}, {31, 70, 179}, 30, 80, 0.6f, 200, 0.1f, 0, {255, 255, 255}, {220, 220, 220}, 300},
        300);
    p.light[kMidnight].ambient = {60, 60, 60};
    p.light[kMidnight].directed = {40, 40, 40};
    p.light[kMidnight].fog_colour = {0, 0, 0};
    p.sky[kMidnight].sky_moon = {100, 100, 100};
    p.sky[kMidnight].stars = 50;
    return p;
  }();
  return pair;
}

// The two fog pairs share their noon sky row but for the horizon height.
Pair fog_pair(const Rgb& noon_fog, float horizon_height, const Rgb& midnight_fog) {
  Pair p = clear_pair_with(
      {-0.05f, 0.1f, 90, 1.5f, 1, -1, {255, 255, 255}, {150, 150, 250}, {150, 150, 190}, {255, 255, 190}, noon_fog},
      {{255, 255, 255, 255}, horizon_height, 1, 90, {150, 200, 255}, {31, 70, 179}, 10, 80, 0.5f, 250, 0.25f, 0, {255, 255, 255}, {220, 220, 220}, 3000},
      3000);
  p.light[kMidnight].fog_colour = midnight_fog;
  return p;
}

const Pair& arid_fog_pair() {
  static const Pair pair = fog_pair({125, 100, 43}, 12000, {70, 50, 20});
  return pair;
}

const Pair& hot_fog_pair() {
  static const Pair pair = fog_pair({201, 90, 0}, 4000, {100, 30, 0});
  return pair;
}

}  // namespace

TablePair overcast_tables() { return overcast_pair().tables(); }
TablePair storm_tables() { return storm_pair().tables(); }
TablePair arid_fog_tables() { return arid_fog_pair().tables(); }
TablePair hot_fog_tables() { return hot_fog_pair().tables(); }

SceneLight light_of(WeatherKind kind, ClimateClass climate, float day, lighting::LightingMode mode) {
  TablePair tables{lighting::kClearLight, lighting::kClearSky};
  bool tint = false;
  switch (kind.value) {
    case WeatherKind::clear: break;
    case WeatherKind::overcast:
    case WeatherKind::rain: tables = overcast_tables(); break;
    case WeatherKind::storm: tables = storm_tables(); break;
    case WeatherKind::fog:
      if (climate == ClimateClass::Arid) {
        tables = arid_fog_tables();
      } else if (climate == ClimateClass::Hot) {
        tables = hot_fog_tables();
      } else {
        tint = true;
      }
      break;
    case WeatherKind::snow: tint = true; break;
  }
  SceneLight light = SceneLight::at_tables_mode(tables.light, tables.sky, mode, day);
  if (tint) tint_light(light, mix_of(Profile::of(kind), 0.0f));
  return light;
}

void tint_light(SceneLight& light, const WeatherMix& mix) {
  const float k = mix.light_scale;
  const float w = mix.grey_weight;
  const Rgb grey{k * mix.grey[0], k * mix.grey[1], k * mix.grey[2]};
  for (Rgb* c : {&light.ambient, &light.directed, &light.landscape_sun, &light.landscape_sky})
    for (float& v : *c) v *= k;
  for (Rgb* c : {&light.fog_colour, &light.sky_sun, &light.sky_moon, &light.layer_sun, &light.layer_moon})
    for (std::size_t i = 0; i < 3; ++i) (*c)[i] += (grey[i] - (*c)[i]) * w;
  light.sun_disc[3] *= mix.sun_visibility;
  if (light.fog) {
    auto& f = *light.fog;
    f[0] *= mix.fog_scale;
    f[1] *= 0.5f * mix.fog_scale + 0.5f;
    f[3] *= mix.fog_scale;
  }
}

}  // namespace rw_render::weather
