#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "rw/render/host/classic.hpp"
#include "rw/render/host/devtweak.hpp"
#include "rw/render/host/quality.hpp"

namespace {

using namespace rw_render;
using lighting::LightingMode;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(QualitySettings, LevelsReadBackAsTheRulesSay) {
  EXPECT_EQ(quality::shadows(), 2);
  quality::set_shadows(7);
  EXPECT_EQ(quality::shadows(), 2);
  EXPECT_FALSE(quality::point_shadow_blobs());
  quality::set_shadows(0);
  EXPECT_TRUE(quality::point_shadow_blobs());
  // The frame swaps the level it last drew the still map with.
  EXPECT_EQ(quality::exchange_shadow_seen(1), 2);
  EXPECT_EQ(quality::exchange_shadow_seen(1), 1);

  EXPECT_TRUE(quality::modern_point_lights());
  quality::set_modern_point_lights(false);
  EXPECT_FALSE(quality::modern_point_lights());
  EXPECT_EQ(quality::texture_min_lod(), 0.0f);
  quality::set_texture_low(true);
  EXPECT_EQ(quality::texture_min_lod(), 1.0f);
  quality::set_ambient(9);
  EXPECT_EQ(quality::ambient(), 0);
  quality::set_ambient(2);
  EXPECT_EQ(quality::ambient(), 2);
  for (auto [level, amount] : {std::pair{0, 0.0f}, {1, 1.0f / 3.0f}, {2, 2.0f / 3.0f}, {200, 2.0f / 3.0f}}) {
    quality::set_sharpness(static_cast<std::uint8_t>(level));
    EXPECT_EQ(quality::sharpness(), amount) << level;
  }
}

TEST(QualitySettings, LightOverrideAndTheLightingModeRule) {
  ::unsetenv("EMBERLANE_CLASSIC");
  ::unsetenv("EMBERLANE_LIGHTING");
  EXPECT_EQ(quality::light_override(), 2);
  EXPECT_EQ(quality::lighting_mode(), LightingMode::Classic);
  quality::set_light_override(5);
  EXPECT_EQ(quality::light_override(), 1);
  EXPECT_EQ(quality::lighting_mode(), LightingMode::Modern);
  quality::set_light_override(0);
  EXPECT_EQ(quality::lighting_mode(), LightingMode::Classic);
  quality::set_light_override(2);
  EXPECT_EQ(quality::light_override(), 2);
  EXPECT_FALSE(quality::light_override_mode().has_value());
  // The classic look's lighting wins over an override.
  quality::set_light_override(1);
  classic::set_classic(classic::ClassicLook{false, false, true}.packed());
  EXPECT_EQ(quality::lighting_mode(), LightingMode::Original);
}

TEST(DevTweaks, ScalesShadowAndPrecipitationAreClamped) {
  devtweak::set_light_scales(kNaN, 20.0f, -1.0f);
  const auto s = devtweak::light_scales();
  EXPECT_EQ(s.sun, 1.0f);
  EXPECT_EQ(s.moon, 8.0f);
  EXPECT_EQ(s.ambient, 0.0f);
  EXPECT_EQ(s.night_ambient, 0.0f);
  devtweak::set_shadow_scale(std::numeric_limits<float>::infinity());
  EXPECT_EQ(devtweak::shadow_scale(), 1.0f);
  devtweak::set_shadow_scale(3.0f);
  EXPECT_EQ(devtweak::shadow_scale(), 2.0f);

  devtweak::set_precipitation(true, false, 1.5f, 0.3f);
  EXPECT_EQ(devtweak::forced_rain(), 1.0f);
  EXPECT_FALSE(devtweak::forced_snow().has_value());
  devtweak::set_precipitation(true, true, kNaN, 0.25f);
  EXPECT_FALSE(devtweak::forced_rain().has_value());
  EXPECT_EQ(devtweak::forced_snow(), 0.25f);

  devtweak::set_weather(4);
  EXPECT_EQ(devtweak::forced_weather(), weather::WeatherKind::snow);
  devtweak::set_weather(5);
  EXPECT_FALSE(devtweak::forced_weather().has_value());

  devtweak::set_normal_maps(4);
  EXPECT_EQ(devtweak::normal_maps(), 0);
  devtweak::set_normal_maps(3);
  EXPECT_EQ(devtweak::normal_maps(), 3);
  EXPECT_EQ(devtweak::normal_map_use(1).object_scale, 0.6f);
  EXPECT_EQ(devtweak::normal_map_use(3).frame_strength, 0.5f);
  EXPECT_FALSE(devtweak::normal_map_use(0).terrain);
}

TEST(DevTweaks, NormalMapNames) {
  const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
      {" High ", 3}, {"Medium", 2}, {"on", 2}, {"med", 2}, {"LOW", 1}, {"off", 0}, {"0", 0},
      {"3", 3},      {"4", std::nullopt}, {"", std::nullopt}, {"hi gh", std::nullopt},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(devtweak::NormalMaps::from_name(text), level) << text;
}

lighting::SceneLight light_at(std::optional<float> angle, bool night) {
  lighting::SceneLight l;
  l.sun_angle = angle;
  l.night = night;
  l.ambient = l.landscape_sky = {1, 1, 1};
  l.directed = l.landscape_sun = {1, 1, 1};
  l.sky_sun = l.layer_sun = {1, 1, 1};
  l.sky_moon = l.layer_moon = {1, 1, 1};
  l.fog_colour = {1, 1, 1};
  l.sun_disc = {1, 1, 1, 0.9f};
  return l;
}

TEST(DevTweaks, TweakLightScalesDayAndNightGroups) {
  // The initial scales: sun 1.0, moon 1.3, ambient 0.8.
  auto day = light_at(90.0f, false);
  devtweak::tweak_light(day);
  EXPECT_EQ(devtweak::last_applied_scales(), (std::pair{1.0f, 0.8f}));
  EXPECT_EQ(day.ambient[0], 0.8f);
  EXPECT_EQ(day.landscape_sky[1], 0.8f);
  EXPECT_EQ(day.directed[0], 1.0f);
  EXPECT_EQ(day.sky_moon[2], 1.3f);
  EXPECT_EQ(day.fog_colour[0], 1.0f);  // not a light group

  auto night = light_at(270.0f, false);
  devtweak::tweak_light(night);
  EXPECT_FLOAT_EQ(devtweak::last_applied_scales().first, 1.3f);
  EXPECT_FLOAT_EQ(night.directed[0], 1.3f);
  EXPECT_FLOAT_EQ(night.landscape_sun[0], 1.3f);
  EXPECT_EQ(night.ambient[0], 0.8f);

  // Halfway down the evening ramp; without an angle the night flag decides.
  auto dusk = light_at(185.0f, false);
  devtweak::tweak_light(dusk);
  EXPECT_FLOAT_EQ(devtweak::last_applied_scales().first, 1.15f);
  auto flagged = light_at(std::nullopt, true);
  devtweak::tweak_light(flagged);
  EXPECT_FLOAT_EQ(devtweak::last_applied_scales().first, 1.3f);

  // Sun intensity is capped at 1; scales of exactly 1 leave the light alone.
  devtweak::set_light_scales(2.0f, 1.0f, 1.0f);
  auto bright = light_at(90.0f, false);
  devtweak::tweak_light(bright);
  EXPECT_EQ(bright.sun_disc[3], 1.0f);
  EXPECT_EQ(bright.sky_sun[0], 2.0f);
  devtweak::set_light_scales(1.0f, 1.0f, 1.0f);
  auto same = light_at(300.0f, false);
  devtweak::tweak_light(same);
  EXPECT_EQ(same, light_at(300.0f, false));
}

TEST(ClassicLookSetting, ParsesTokens) {
  using classic::ClassicLook;
  EXPECT_EQ(ClassicLook::unpack(ClassicLook::parse("water, Sky;foo")), (ClassicLook{true, true, false}));
  EXPECT_EQ(ClassicLook::unpack(ClassicLook::parse("Original")), (ClassicLook{true, true, true}));
  EXPECT_EQ(ClassicLook::unpack(ClassicLook::parse(" light ")), (ClassicLook{false, false, true}));
  EXPECT_EQ(ClassicLook::parse(";;,  "), 0u);
  EXPECT_EQ((ClassicLook{true, false, true}.packed()), 0x10001u);
}

TEST(ClassicLookSetting, EnvironmentIsReadOnceWhenNothingWasSet) {
  ::unsetenv("EMBERLANE_CLASSIC");
  EXPECT_EQ(classic::classic(), 0u);
  ::setenv("EMBERLANE_CLASSIC", "all", 1);
  EXPECT_EQ(classic::classic(), 0u);
  classic::set_classic(classic::ClassicLook{false, true, false}.packed());
  EXPECT_EQ(classic::classic(), 0x100u);
}

TEST(ClassicLookSetting, EnvironmentGivesTheLook) {
  ::setenv("EMBERLANE_CLASSIC", "sky water", 1);
  EXPECT_EQ(classic::classic(), 0x101u);
}

}  // namespace
