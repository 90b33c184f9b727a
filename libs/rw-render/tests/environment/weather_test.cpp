#include "rw/render/environment/weather.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"

using namespace rw_render::weather;
using rw_render::lighting::LightingMode;
using rw_render::lighting::Rgb;
using rw_render::lighting::SceneLight;
using rw_render::lighting::SkyRow;

namespace {

constexpr Climate kTemperate{0.0f, ClimateClass::Temperate};
constexpr Climate kSnowy{0.5f, ClimateClass::Temperate};
constexpr Climate kArid{0.5f, ClimateClass::Arid};

// The weather generator, written from its definition: xorshift 13, 17, 5.
std::uint32_t xorshift(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Ticks in steps the state accepts until the next automatic change is due.
void run_to_next_change(State& s) {
  const float due = s.next_change;
  while (s.last_tick < due) s.tick(std::fmin(s.last_tick + 100.0f, due));
}

void expect_rgb(const Rgb& got, const Rgb& want, float tolerance = 1e-6f) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

}  // namespace

TEST(Weather, KindsFromNames) {
  const std::pair<const char*, std::optional<WeatherKind>> cases[] = {
      {"Storm", WeatherKind::storm}, {"STORM", WeatherKind::storm}, {"fog", WeatherKind::fog},
      {"Clear", WeatherKind::clear}, {"fogs", std::nullopt},        {"", std::nullopt},
      {" rain", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(WeatherKind::from_name(name), kind) << name;
  EXPECT_EQ(WeatherKind(WeatherKind::fog).value, 5);
}

TEST(Weather, ClimateFromGroundNames) {
  using Grounds = std::vector<std::pair<std::string_view, float>>;
  EXPECT_EQ(Climate::from_grounds(Grounds{{"lava_rock", 0.06f}, {"grass", 0.94f}}, 0).class_, ClimateClass::Hot);
  EXPECT_EQ(Climate::from_grounds(Grounds{{"ash", 0.04f}, {"desert", 0.2f}}, 0).class_, ClimateClass::Temperate);
  // A layer counts once per list even when it holds two words.
  EXPECT_EQ(Climate::from_grounds(Grounds{{"dune_sand", 0.2f}, {"steppe", 0.05f}}, 0).class_, ClimateClass::Arid);
  EXPECT_EQ(Climate::from_grounds(Grounds{{"dune_sand", 0.24f}}, 0).class_, ClimateClass::Temperate);
  // Hot wins over arid.
  const Climate both = Climate::from_grounds(Grounds{{"ember_waste", 0.5f}}, 0.3f);
  EXPECT_EQ(both.class_, ClimateClass::Hot);
  EXPECT_EQ(both.snow, 0.3f);
  EXPECT_TRUE(Climate::snowy_name("glacier_ice"));
  EXPECT_TRUE(Climate::snowy_name("winter_grass"));
  EXPECT_FALSE(Climate::snowy_name("grass"));
  EXPECT_EQ(debug_name(ClimateClass::Arid), "Arid");
}

TEST(Weather, CreationIsSettledClear) {
  const std::uint32_t seed = 0x12345678;
  const State s = State::create(seed, {}, kTemperate);
  EXPECT_EQ(s.rng, seed ^ 0x2A319C6Bu);
  EXPECT_EQ(s.current, WeatherKind::clear);
  EXPECT_EQ(s.previous, WeatherKind::clear);
  EXPECT_EQ(s.transition_start, -12.0f);
  EXPECT_FLOAT_EQ(s.next_change, 480.0f + 420.0f * (((seed >> 3) & 1023) / 1024.0f));
  const WeatherMix m = s.mix(0.0f);
  EXPECT_EQ(m.cloud_cover, 8.0f);
  EXPECT_EQ(m.drift_rate, 6.0f);
  EXPECT_NEAR(m.drift_cos, 0.0f, 1e-6f);
  EXPECT_NEAR(m.drift_sin, 1.0f, 1e-6f);
}

TEST(Weather, SetFollowsTheClimateAndHolds) {
  State arid = State::create(1, {}, kArid);
  arid.set(WeatherKind::snow, 5.0f, 0.0f);
  EXPECT_EQ(arid.current, WeatherKind::overcast);
  arid.set(WeatherKind::storm, 5.0f, 0.0f);
  EXPECT_EQ(arid.current, WeatherKind::overcast);

  State wet = State::create(1, {}, Climate{0.1f, ClimateClass::Temperate});
  wet.set(WeatherKind::snow, 5.0f, 0.0f);
  EXPECT_EQ(wet.current, WeatherKind::rain);
  EXPECT_EQ(wet.previous, WeatherKind::clear);
  EXPECT_EQ(wet.transition_start, 5.0f);
  EXPECT_EQ(wet.hold_until, 3600.0f);  // from the last tick (0), not from now

  State snowy = State::create(1, {}, kSnowy);
  snowy.set(WeatherKind::snow, 5.0f, 30.0f);
  EXPECT_EQ(snowy.current, WeatherKind::snow);
  EXPECT_EQ(snowy.hold_until, 30.0f);

  // Asking for the current kind moves the hold but not the blend.
  snowy.tick(20.0f);
  snowy.set(WeatherKind::snow, 21.0f, 50.0f);
  EXPECT_EQ(snowy.transition_start, 5.0f);
  EXPECT_EQ(snowy.previous, WeatherKind::clear);
  EXPECT_EQ(snowy.hold_until, 70.0f);
}

TEST(Weather, BlendPaceByCoupling) {
  State s = State::create(7, {}, kTemperate);
  s.set(WeatherKind::storm, 100.0f, 0.0f);
  // Modern: smoothstep over 12 s, half done at 6 s.
  EXPECT_FLOAT_EQ(s.mix(100.0f).rain, 0.0f);
  EXPECT_FLOAT_EQ(s.mix(103.0f).rain, 0.45f * 0.15625f);
  EXPECT_FLOAT_EQ(s.mix(106.0f).rain, 0.225f);
  EXPECT_FLOAT_EQ(s.mix(106.0f).cloud_cover, 48.0f);
  EXPECT_FLOAT_EQ(s.mix(200.0f).water_darkening, 1.0f);
  // Original: linear over 30 s, half done at 15 s.
  s.original_pace = true;
  EXPECT_FLOAT_EQ(s.mix(107.5f).rain, 0.1125f);
  EXPECT_FLOAT_EQ(s.mix(115.0f).rain, 0.225f);
  EXPECT_FLOAT_EQ(s.mix(50.0f).rain, 0.0f);
}

TEST(Weather, MixClampsTheBlend) {
  State s = State::create(7, {}, kSnowy);
  s.set(WeatherKind::fog, 0.0f, 0.0f);
  const WeatherMix fog = s.mix(100.0f);
  EXPECT_FLOAT_EQ(fog.fog_scale, 0.22f);
  EXPECT_FLOAT_EQ(fog.sun_visibility, 0.0f);
  EXPECT_FLOAT_EQ(fog.snow_fall, 0.2f);
  expect_rgb(fog.grey, {0.72f, 0.74f, 0.78f});
  EXPECT_NEAR(fog.drift_cos, std::cos(6.2831855f * 0.2f), 1e-6f);
}

TEST(Weather, SnowBuildsAndMelts) {
  State s = State::create(3, {}, kSnowy);
  s.set(WeatherKind::snow, 0.0f, 0.0f);
  for (int i = 1; i <= 10; ++i) s.tick(static_cast<float>(i));
  EXPECT_NEAR(s.snow, 0.1f, 1e-5f);
  for (int i = 11; i <= 60; ++i) s.tick(static_cast<float>(i));
  EXPECT_FLOAT_EQ(s.snow, 0.45f);
  EXPECT_FLOAT_EQ(s.mix(60.0f).snow_cover, 0.45f);
  s.set(WeatherKind::clear, 60.0f, 0.0f);
  s.tick(70.0f);
  EXPECT_NEAR(s.snow, 0.45f - 0.025f, 1e-6f);
}

TEST(Weather, NegativeSnowCoverMaxBuildsNoSnow) {
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::weather::snow_cover_max, -1.0f));
  rw_config::install(std::move(config));
  State s = State::create(3, {}, kSnowy);
  s.set(WeatherKind::snow, 0.0f, 0.0f);
  s.tick(10.0f);
  EXPECT_EQ(s.snow, 0.0f);
  EXPECT_EQ(s.mix(10.0f).snow_cover, 0.0f);
}

TEST(Weather, OddStepsOnlyMoveTheClock) {
  for (float step : {121.0f, 0.0f, -5.0f, NAN, INFINITY}) {
    State s = State::create(11, {}, kTemperate);
    s.set(WeatherKind::storm, 0.0f, 0.0f);
    s.hold_until = 0.0f;
    s.next_change = 1.0f;
    s.tick(step);
    EXPECT_EQ(s.changes, 0u) << step;
    EXPECT_EQ(s.drift, (std::array<float, 2>{0, 0})) << step;
    EXPECT_TRUE(s.last_tick == step || (std::isnan(step) && std::isnan(s.last_tick))) << step;
  }
  // A real step drifts the clouds with the profile's wind.
  State s = State::create(11, {}, kTemperate);
  s.tick(10.0f);
  EXPECT_NEAR(s.drift[0], 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(s.drift[1], 6.0f * 10.0f / 143.0f);
}

TEST(Weather, MapRuleChoosesByChance) {
  struct Rule {
    std::vector<std::uint8_t> chances;
    // The expected kind for the generator's r (0..99): 'c' clear, 'p' a precipitation, 's' storm, 'f' fog.
    char (*expect)(std::uint32_t r);
  };
  const Rule rules[] = {
      {{100}, [](std::uint32_t) { return 'c'; }},
      {{0, 100}, [](std::uint32_t r) { return r == 0 ? 'c' : 'p'; }},
      {{10, 10}, [](std::uint32_t r) { return r <= 10 ? 'c' : r <= 20 ? 'p' : 'c'; }},
      {{0, 0, 50, 50}, [](std::uint32_t r) { return r == 0 ? 'c' : r <= 50 ? 's' : 'f'; }},
  };
  int clear_by_zero = 0;
  for (const Rule& rule : rules) {
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
      State s = State::create(seed, rule.chances, kTemperate);
      s.next_change = 10.0f;
      std::uint32_t gen = s.rng;
      const std::uint32_t r = xorshift(gen) % 100;
      s.tick(10.0f);
      ASSERT_EQ(s.changes, 1u);
      const char want = rule.expect(r);
      const WeatherKind k = s.current;
      const char got = k == WeatherKind::clear                                ? 'c'
                       : k == WeatherKind::rain || k == WeatherKind::overcast ? 'p'
                       : k == WeatherKind::storm                              ? 's'
                       : k == WeatherKind::fog                                ? 'f'
                                                                              : '?';
      EXPECT_EQ(got, want) << "seed " << seed << ", r " << r;
      if (rule.chances.size() == 2 && rule.chances[0] == 0 && r == 0) ++clear_by_zero;
      EXPECT_GT(s.next_change, 10.0f);
    }
  }
  EXPECT_GT(clear_by_zero, 0);  // the r = 0 case was met
}

TEST(Weather, MapRulePrecipitationByClimate) {
  int snow = 0, rain = 0, overcast = 0;
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    State snowy = State::create(seed, {0, 100}, kSnowy);
    snowy.next_change = 10.0f;
    snowy.tick(10.0f);
    snow += snowy.current == WeatherKind::snow;
    rain += snowy.current == WeatherKind::rain;
    overcast += snowy.current == WeatherKind::overcast;

    State arid = State::create(seed, {0, 100, 0, 0}, kArid);
    arid.next_change = 10.0f;
    arid.tick(10.0f);
    EXPECT_TRUE(arid.current == WeatherKind::overcast || arid.current == WeatherKind::clear);
    State storm = State::create(seed, {0, 0, 100}, kArid);
    storm.next_change = 10.0f;
    storm.tick(10.0f);
    EXPECT_NE(storm.current, WeatherKind::storm);

    State original = State::create(seed, {0, 100}, kSnowy);
    original.original_pace = true;
    original.next_change = 10.0f;
    original.tick(10.0f);
    EXPECT_TRUE(original.current == WeatherKind::overcast || original.current == WeatherKind::clear);
    if (original.current == WeatherKind::overcast) {
      EXPECT_GE(original.next_change, 10.0f + 90.0f);
      EXPECT_LE(original.next_change, 10.0f + 90.0f + 1.2f * 99.0f + 1e-3f);
    }
  }
  // Roughly 15 % snow, then 45 % of the rest rain.
  EXPECT_GT(snow, 20);
  EXPECT_GT(rain, 80);
  EXPECT_GT(overcast, 80);
}

TEST(Weather, WithoutARuleTheKindNeverRepeats) {
  for (const Climate& climate : {kTemperate, kSnowy, kArid, Climate{0.9f, ClimateClass::Hot}}) {
    for (std::uint32_t seed : {1u, 77u, 0xDEADBEEFu}) {
      State s = State::create(seed, {}, climate);
      int seen[6] = {};
      for (int change = 0; change < 150; ++change) {
        const WeatherKind before = s.current;
        const std::uint32_t changes = s.changes;
        run_to_next_change(s);
        ASSERT_EQ(s.changes, changes + 1);
        ASSERT_NE(s.current, before);
        ++seen[s.current.value];
        const bool temperate = climate.class_ == ClimateClass::Temperate;
        if (!temperate) {
          EXPECT_TRUE(s.current != WeatherKind::rain && s.current != WeatherKind::storm);
        }
        if (!temperate || climate.snow < 0.12f) {
          EXPECT_NE(s.current, WeatherKind::snow);
        }
      }
      EXPECT_GT(seen[WeatherKind::clear], 0);
      EXPECT_GT(seen[WeatherKind::fog], 0);
    }
  }
}

TEST(Weather, HoldAndPinDelayChanges) {
  State s = State::create(5, {}, kTemperate);
  s.set(WeatherKind::rain, 0.0f, 200.0f);
  s.next_change = 50.0f;
  s.tick(100.0f);
  s.tick(190.0f);
  EXPECT_EQ(s.changes, 0u);
  EXPECT_EQ(s.current, WeatherKind::rain);
  s.tick(250.0f);  // the hold ends: a fresh duration for rain is drawn
  EXPECT_EQ(s.hold_until, 0.0f);
  EXPECT_EQ(s.changes, 0u);
  EXPECT_GE(s.next_change, 250.0f + 240.0f);
  EXPECT_LE(s.next_change, 250.0f + 480.0f);

  s.pinned = true;
  const float due = s.next_change;
  for (float t = 350.0f; t < due + 300.0f; t += 100.0f) s.tick(t);
  EXPECT_EQ(s.changes, 0u);
}

TEST(Weather, LightOfEachKind) {
  const auto noon = [](WeatherKind k, ClimateClass c) { return light_of(k, c, 0.5f, LightingMode::Classic); };
  const SceneLight clear = noon(WeatherKind::clear, ClimateClass::Temperate);
  EXPECT_EQ(clear, SceneLight::at_tables_mode(rw_render::lighting::kClearLight, rw_render::lighting::kClearSky,
                                              LightingMode::Classic, 0.5f));

  const SceneLight rain = noon(WeatherKind::rain, ClimateClass::Temperate);
  EXPECT_EQ(rain, noon(WeatherKind::overcast, ClimateClass::Arid));
  expect_rgb(rain.ambient, {1.2f * 140 / 255, 1.2f * 140 / 255, 1.2f * 160 / 255});
  EXPECT_EQ(rain.sky_range, 600.0f);
  EXPECT_EQ(rain.fog, (std::array<float, 5>{30, 80, 0.6f, 200, 0.1f}));

  const SceneLight storm_night = light_of(WeatherKind::storm, ClimateClass::Temperate, 0.0f, LightingMode::Original);
  expect_rgb(storm_night.ambient, {1.2f * 60 / 255, 1.2f * 60 / 255, 1.2f * 60 / 255});
  expect_rgb(storm_night.sky_moon, {100.0f / 255, 100.0f / 255, 100.0f / 255});
  EXPECT_FLOAT_EQ(storm_night.stars, 50.0f / 255);
  EXPECT_EQ(storm_night.sky_range, 300.0f);
  const SceneLight overcast_night = light_of(WeatherKind::overcast, ClimateClass::Temperate, 0.0f, LightingMode::Original);
  expect_rgb(overcast_night.fog_colour, {20.0f / 255, 20.0f / 255, 50.0f / 255});
  EXPECT_EQ(overcast_night.sky_range, 600.0f);

  const SceneLight arid = noon(WeatherKind::fog, ClimateClass::Arid);
  expect_rgb(arid.fog_colour, {125.0f / 255, 100.0f / 255, 43.0f / 255});
  EXPECT_EQ(arid.horizon_height, 12000.0f);
  EXPECT_EQ(arid.sky_range, 3000.0f);
  const SceneLight hot_night = light_of(WeatherKind::fog, ClimateClass::Hot, 0.0f, LightingMode::Original);
  expect_rgb(hot_night.fog_colour, {100.0f / 255, 30.0f / 255, 0});
  EXPECT_EQ(noon(WeatherKind::fog, ClimateClass::Hot).horizon_height, 4000.0f);

  // Snow, and fog in a temperate climate: the clear light, tinted.
  const SceneLight snow = noon(WeatherKind::snow, ClimateClass::Temperate);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(snow.ambient[i], clear.ambient[i] * 0.8f);
  EXPECT_FLOAT_EQ(snow.sun_disc[3], 0.0f);
  EXPECT_FLOAT_EQ((*snow.fog)[0], 30.0f * 0.85f);
  EXPECT_FLOAT_EQ((*snow.fog)[1], 200.0f * (0.5f * 0.85f + 0.5f));
  EXPECT_FLOAT_EQ((*snow.fog)[2], 0.8f);
  const SceneLight fog = noon(WeatherKind::fog, ClimateClass::Temperate);
  EXPECT_FLOAT_EQ(fog.fog_colour[0], clear.fog_colour[0] + (0.75f * 0.72f - clear.fog_colour[0]) * 0.85f);
}

TEST(Weather, TablePairsDifferFromClearOnlyWhereTheyShould) {
  const auto& clear_light = rw_render::lighting::kClearLight;
  const auto& clear_sky = rw_render::lighting::kClearSky;
  for (const TablePair& pair : {overcast_tables(), storm_tables(), arid_fog_tables(), hot_fog_tables()}) {
    ASSERT_EQ(pair.light.size(), 10u);
    ASSERT_EQ(pair.sky.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(pair.light[i].angle, clear_light[i].angle);
      EXPECT_EQ(pair.sky[i].sky_range, pair.sky[3].sky_range);
      if (i == 3 || i == 8) continue;
      EXPECT_EQ(pair.light[i], clear_light[i]) << i;
      SkyRow sky = pair.sky[i];
      sky.sky_range = clear_sky[i].sky_range;
      EXPECT_EQ(sky, clear_sky[i]) << i;
    }
  }
}

TEST(Weather, TintWithTheClearProfileChangesNothing) {
  const State s = State::create(9, {}, kTemperate);
  for (float day : {0.0f, 0.3f, 0.5f, 0.8f}) {
    const SceneLight light = SceneLight::at_tables_mode(rw_render::lighting::kClearLight,
                                                        rw_render::lighting::kClearSky, LightingMode::Modern, day);
    SceneLight tinted = light;
    tint_light(tinted, s.mix(0.0f));
    EXPECT_EQ(tinted, light) << day;
  }
}
