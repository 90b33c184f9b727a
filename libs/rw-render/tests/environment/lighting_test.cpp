#include "rw/render/environment/lighting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"

using namespace rw_render::lighting;

namespace {

SceneLight clear_at(LightingMode mode, float day) { return SceneLight::at_tables_mode(kClearLight, kClearSky, mode, day); }

void expect_rgb(const Rgb& got, const Rgb& want, float tolerance = 1e-6f) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

}  // namespace

TEST(SceneLight, DayClockAtKeyHours) {
  struct Case {
    float day;
    float sun_fraction;
    float angle;
    bool night;
    Rgb dir;
  };
  const Case cases[] = {
      {0.0f, 0.75f, 270.0f, true, {std::cos(1.5705f), std::sin(1.5705f), 0}},  // midnight: the moon's noon
      {4.0f / 24.0f, 0.0f, 0.0f, false, {1, 0, 0}},
      {0.5f, 0.25f, 90.0f, false, {std::cos(1.5705f), std::sin(1.5705f), 0}},
      {20.0f / 24.0f, 0.5f, 180.0f, true, {std::cos(3.141f), std::sin(3.141f), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    const auto [night, s] = is_night(c.day);
    EXPECT_NEAR(s, c.sun_fraction, 1e-6f);
    EXPECT_EQ(night, c.night);
    const SceneLight light = clear_at(LightingMode::Classic, c.day);
    ASSERT_TRUE(light.sun_angle);
    EXPECT_NEAR(*light.sun_angle, c.angle, 1e-4f);
    EXPECT_EQ(light.night, c.night);
    expect_rgb(light.sun_dir, c.dir);
    EXPECT_NEAR(light.sun_height, c.dir[1], 1e-6f);
    EXPECT_NEAR(light.sun_across, c.dir[0], 1e-6f);
    EXPECT_TRUE(light.shadows);
    EXPECT_FALSE(light.modern);
  }
  // A negative day wraps (−0.25 is 0.75); a non-finite day is midnight.
  EXPECT_EQ(is_night(-0.25f), is_night(0.75f));
  EXPECT_EQ(clear_at(LightingMode::Classic, -1.25f), clear_at(LightingMode::Classic, 0.75f));
  EXPECT_EQ(clear_at(LightingMode::Classic, NAN), clear_at(LightingMode::Classic, 0.0f));
  EXPECT_EQ(clear_at(LightingMode::Modern, INFINITY), clear_at(LightingMode::Modern, 0.0f));
}

TEST(SceneLight, NoonTakesTheNinetyDegreeRowsExactly) {
  const SceneLight light = clear_at(LightingMode::Classic, 0.5f);
  EXPECT_EQ(light.sun_angle, 90.0f);
  EXPECT_EQ(weather_at(kClearLight, 90.0f), kClearLight[3]);
  EXPECT_EQ(sky_at(kClearSky, 90.0f), kClearSky[3]);
  const float k = 1.2f;
  EXPECT_EQ(light.ambient, (Rgb{k * 150 / 255, k * 150 / 255, k * 190 / 255}));
  EXPECT_EQ(light.directed, (Rgb{k * 255 / 255, k * 255 / 255, k * 190 / 255}));
  EXPECT_EQ(light.landscape_sky, (Rgb{150.0f / 255, 150.0f / 255, 250.0f / 255}));
  EXPECT_EQ(light.landscape_brightness, 0.75f);
  EXPECT_EQ(light.landscape_ratio, -1.0f);
  EXPECT_EQ(light.fog, (std::array<float, 5>{30, 200, 0.8f, 350, 0.1f}));
  EXPECT_EQ(light.sun_disc, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(light.layer_moon, (Rgb{220.0f / 255, 220.0f / 255, 220.0f / 255}));
  EXPECT_EQ(light.sky_range, 3000.0f);
  EXPECT_EQ(light.contrast, (std::array<float, 2>{-0.05f, 0.1f}));
  EXPECT_EQ(light.penumbra, 1.0f);

  // An empty table stands in with the clear noon rows.
  const SceneLight empty = SceneLight::at_tables_mode({}, {}, LightingMode::Original, 0.0f);
  EXPECT_EQ(empty.fog_colour, (Rgb{210.0f / 255, 220.0f / 255, 1.0f}));
  EXPECT_EQ(empty.sky_range, 3000.0f);
  EXPECT_EQ(empty.sun_angle, 270.0f);
  EXPECT_FALSE(weather_at({}, 10.0f));
  EXPECT_FALSE(sky_at({}, 10.0f));
}

TEST(SceneLight, ModeFactorsOverTheDay) {
  // Midnight: Classic dims to 0.35; Modern to the night gain with the moon gain.
  const SceneLight classic = clear_at(LightingMode::Classic, 0.0f);
  expect_rgb(classic.ambient, {1.2f * 0.35f * 120 / 255, 1.2f * 0.35f * 120 / 255, 1.2f * 0.35f * 255 / 255});
  const FlatGround modern = FlatGround::of(LightingMode::Modern, 270.0f);
  EXPECT_FLOAT_EQ(modern.fade, 0.5f);
  EXPECT_FLOAT_EQ(modern.gain, 2.0f);
  EXPECT_FLOAT_EQ(modern.cap, 2.0f);
  EXPECT_FLOAT_EQ(modern.exponent, 1.35f);
  const SceneLight m = clear_at(LightingMode::Modern, 0.0f);
  EXPECT_TRUE(m.modern);
  expect_rgb(m.directed, {1.2f * 0.5f * 2.0f * 120 / 255, 1.2f * 0.5f * 2.0f * 120 / 255, 1.2f * 0.5f * 2.0f});
  expect_rgb(m.landscape_sky, {0.5f * 10 / 255, 0.5f * 10 / 255, 0.5f * 200 / 255});

  // At sunset the Modern gain steps from the sun gain to 1.
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Modern, 179.5f).gain, 2.0f);
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Modern, 180.0f).gain, 1.0f);
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Modern, 180.0f).fade, 1.0f);
  const SceneLight sunset = clear_at(LightingMode::Modern, 20.0f / 24.0f);
  expect_rgb(sunset.directed, {1.2f * 60 / 255, 1.2f * 10 / 255, 1.2f * 10 / 255});
  // Half way down the ramp: fade 0.75, half the moon's extra gain.
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Modern, 185.0f).fade, 0.75f);
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Modern, 185.0f).gain, 1.5f);

  EXPECT_EQ(FlatGround::of(LightingMode::Original, 270.0f).fade, 1.0f);
  EXPECT_FLOAT_EQ(FlatGround::of(LightingMode::Classic, 355.0f).fade, 1.0f - 0.65f * 0.5f);
}

TEST(SceneLight, ModernNightGainOfOneKeepsTheMoonFinite) {
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::light::night_gain, 1.0f));
  rw_config::install(std::move(config));
  const FlatGround flat = FlatGround::of(LightingMode::Modern, 270.0f);
  EXPECT_EQ(flat.fade, 1.0f);
  EXPECT_EQ(flat.gain, 1.0f);
  for (float v : clear_at(LightingMode::Modern, 0.0f).directed) EXPECT_TRUE(std::isfinite(v));
}

TEST(SceneLight, NightFactorAndTheWrappingSegment) {
  const std::pair<float, float> factors[] = {{0, 0},   {180, 0}, {185, 0.5f}, {190, 1}, {270, 1},
                                              {350, 1}, {355, 0.5f}, {-5, 0.5f}, {715, 0.5f}, {NAN, 0}};
  for (auto [angle, n] : factors) EXPECT_FLOAT_EQ(night_factor(angle), n) << angle;

  const LightRow row = weather_at(kClearLight, 355.0f).value();
  EXPECT_EQ(row.angle, 355.0f);
  EXPECT_FLOAT_EQ(row.contrast_a, (-2.0f + -0.001f) / 2);
  EXPECT_FLOAT_EQ(row.landscape_ratio, (-0.8f + -0.05f) / 2);
  expect_rgb(row.landscape_sun, {(95.0f + 150) / 2, (95.0f + 150) / 2, (255.0f + 225) / 2}, 1e-4f);
  const SkyRow sky = sky_at(kClearSky, -5.0f).value();
  EXPECT_EQ(sky.angle, 355.0f);
  EXPECT_FLOAT_EQ(sky.stars, 255.0f);
  EXPECT_FLOAT_EQ(sky.sun_disc[3], 40.0f);
  EXPECT_FLOAT_EQ(sky.layer_moon[0], 67.0f);

  // Inside a segment: 10 → 45 at a quarter.
  const LightRow quarter = weather_at(kClearLight, 18.75f).value();
  EXPECT_FLOAT_EQ(quarter.penumbra, 5.0f - 3.0f * 0.25f);
  // A one-row table answers its row for every angle.
  const LightRow one[] = {kClearLight[5]};
  EXPECT_EQ(weather_at(one, 12.0f)->ambient, kClearLight[5].ambient);
}

TEST(SceneLight, LerpBlendsColoursAndKeepsTheTargetsSun) {
  const SceneLight from = clear_at(LightingMode::Classic, 0.5f);
  SceneLight to = clear_at(LightingMode::Modern, 0.0f);
  to.fog.reset();
  const SceneLight start = lerp_light(from, to, 0.0f);
  EXPECT_EQ(start.ambient, from.ambient);
  EXPECT_EQ(start.sky_moon, from.sky_moon);
  EXPECT_EQ(start.sky_range, from.sky_range);
  EXPECT_EQ(start.sun_dir, to.sun_dir);
  EXPECT_EQ(start.sun_angle, to.sun_angle);
  EXPECT_EQ(start.night, to.night);
  EXPECT_EQ(start.modern, to.modern);
  EXPECT_EQ(start.contrast, to.contrast);  // the light-map sun is not blended
  EXPECT_FALSE(start.fog);                 // only one light has fog: the target's stands

  SceneLight foggy = to;
  foggy.fog = std::array<float, 5>{1, 2, 3, 4, 5};
  SceneLight bare = from;
  bare.fog.reset();
  EXPECT_EQ(lerp_light(bare, foggy, 0.25f).fog, foggy.fog);

  const SceneLight half = lerp_light(from, clear_at(LightingMode::Classic, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(half.stars, 0.5f);
  EXPECT_FLOAT_EQ((*half.fog)[1], 150.0f);
  // t is not clamped.
  EXPECT_FLOAT_EQ(lerp_light(from, clear_at(LightingMode::Classic, 0.0f), 2.0f).stars, 2.0f);
}

TEST(SceneLight, BounceOnlyInTheModernLightWithASun) {
  const SceneLight light = clear_at(LightingMode::Modern, 0.5f);
  const auto bounce = light.bounce_light(LightingMode::Modern);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(bounce[i], 0.35f * (0.6f * light.landscape_sun[i] + 0.4f * light.landscape_sky[i]));
  EXPECT_FLOAT_EQ(bounce[3], 0.3f);

  const std::array<float, 4> zero{};
  EXPECT_EQ(light.bounce_light(LightingMode::Classic), zero);
  // The classic look's light switch makes the effective mode Original.
  EXPECT_EQ(light.bounce_light(effective_mode(true, LightingMode::Modern)), zero);
  SceneLight sunless = light;
  sunless.sun_angle.reset();
  EXPECT_EQ(sunless.bounce_light(LightingMode::Modern), zero);
}

TEST(SceneLight, BounceSwitchedOffByTheEnvironment) {
  ::setenv("EMBERLANE_BOUNCE", "0", 1);
  EXPECT_FALSE(bounce_enabled());
  EXPECT_EQ(clear_at(LightingMode::Modern, 0.5f).bounce_light(LightingMode::Modern), (std::array<float, 4>{}));
}

TEST(SceneLight, BounceNeedsExactlyZeroToSwitchOff) {
  ::setenv("EMBERLANE_BOUNCE", " 0", 1);
  EXPECT_TRUE(bounce_enabled());
}

TEST(SceneLight, ModeWordWithSpacesSelectsModern) {
  ::setenv("EMBERLANE_LIGHTING", " Modern ", 1);
  EXPECT_EQ(read_mode(), LightingMode::Modern);
  ::setenv("EMBERLANE_LIGHTING", "classic", 1);
  EXPECT_EQ(read_mode(), LightingMode::Modern);  // read once
  EXPECT_EQ(effective_mode(false, std::nullopt), LightingMode::Modern);
  EXPECT_EQ(effective_mode(false, LightingMode::Classic), LightingMode::Classic);
  EXPECT_EQ(effective_mode(true, LightingMode::Classic), LightingMode::Original);
}

TEST(SceneLight, ModeWordModernistSelectsClassic) {
  ::setenv("EMBERLANE_LIGHTING", "modernist", 1);
  EXPECT_EQ(read_mode(), LightingMode::Classic);
  EXPECT_EQ(debug_name(read_mode()), "Classic");
}

TEST(SceneLight, ModeWordNewSelectsModern) {
  ::setenv("EMBERLANE_LIGHTING", "NEW", 1);
  EXPECT_EQ(read_mode(), LightingMode::Modern);
}

TEST(SceneLight, NightEmissionFromTheEnvironment) {
  ::setenv("EMBERLANE_NIGHT_EMISSION", " 0.75\t", 1);
  EXPECT_EQ(night_emission(), 0.75f);
}

TEST(SceneLight, NightEmissionFallsBackToTheTuningKey) {
  ::setenv("EMBERLANE_NIGHT_EMISSION", "bright", 1);
  EXPECT_EQ(night_emission(), 1.2f);
  // The key is read on every call.
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::light::night_emission, 0.9f));
  rw_config::install(std::move(config));
  EXPECT_EQ(night_emission(), 0.9f);
}

TEST(SceneLight, ContrastCurveBranches) {
  struct Case {
    float a, b, t, h, want;
  };
  const Case cases[] = {
      // a ≥ 0: e = a + (1 − a) h, eased in below the sun height.
      {0.5f, 0, 0.25f, 0.5f, 0.75f * 0.70710678f},
      {0.5f, 0, 0.8f, 0.5f, 0.75f},
      {0.5f, 0, 0.3f, 0.0f, 0.5f},
      {0.5f, 0, 0.3f, -1.0f, 0.0f},
      // a < 0 with m = 0, f = 1 (p = 0.2, q = 0.9): the three ranges of t.
      {-0.3f, 0.4f, 0.1f, 0.5f, 0.001f},
      {-0.3f, 0.4f, 0.5f, 0.5f, 0.5f},
      {-0.3f, 0.4f, 0.95f, 0.5f, 0.999875f},
      // a < 0 with m = 1.2, f = 0.7 (p = −1.2, q = 1.3).
      {-2.0f, 0.5f, 0.5f, 0.8f, 0.8375f},
      {-2.0f, 0.5f, -0.1f, 0.8f, 0.0389f},
  };
  for (const Case& c : cases) EXPECT_NEAR(contrast({c.a, c.b}, c.t, c.h), c.want, 1e-5f) << c.a << " " << c.t;
}

TEST(SceneLight, FlatGroundAndTheMatchScale) {
  // Noon: level ground reads 0.75 of the doubled sun in the Original light;
  // Modern clips at 1 before doubling and raises by 1.35 / 2.2.
  expect_rgb(flat_ground_factor(LightingMode::Original, 90.0f), {1.5f, 1.5f, 1.5f}, 1e-4f);
  const float modern = std::pow(2.0f, 1.35f / 2.2f);
  expect_rgb(flat_ground_factor(LightingMode::Modern, 90.0f), {modern, modern, modern}, 1e-4f);
  EXPECT_NEAR(ground_match_scale(90.0f), 1.5f / modern, 1e-4f);

  for (float angle = -30.0f; angle <= 390.0f; angle += 0.25f) {
    const float s = ground_match_scale(angle);
    ASSERT_GE(s, 0.05f) << angle;
    ASSERT_LE(s, 1.0f) << angle;
  }
  const float nan_scale = ground_match_scale(NAN);
  EXPECT_TRUE(nan_scale >= 0.05f && nan_scale <= 1.0f);

  // A NaN cap leaves the doubled light.
  const Rgb uncapped = flat_ground_stages(FlatGround{1, 1, NAN, 2.2f}, 90.0f);
  expect_rgb(uncapped, {1.5f, 1.5f, 1.5f}, 1e-4f);
}

TEST(SceneLight, GroundToneOverrideWinsOverTheKey) {
  EXPECT_EQ(ground_tone_override(), std::nullopt);
  EXPECT_EQ(ground_tone(), GroundTone::RollOff);
  set_ground_tone(GroundTone::Match);
  EXPECT_EQ(ground_tone(), GroundTone::Match);
  set_ground_tone(std::nullopt);
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::light::ground_tone, std::int64_t{0}));
  rw_config::install(std::move(config));
  EXPECT_EQ(ground_tone(), GroundTone::Off);
}
