// Each test runs in a process of its own, so the process-wide controls start
// from their initial values.
#include "rw/render/figures/cloth.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/render/environment/wind.hpp"

using namespace rw_render;

namespace {

// The push of a wind (direction, speed, gust) at a noise point, from the
// definition of the gust field.
std::array<float, 3> push_of(float dir_x, float dir_z, float speed, float gust, float x, float z, float t) {
  const float s1 = wind::octave(x, z, t);
  const float s2 = wind::octave((x + 0.31f) * 2.1f, (z + 0.63f) * 2.1f, (t + 0.17f) * 2.1f);
  const float g = std::fmin(std::fmax((0.65f * s1 + 0.35f * s2) * 2.05f, 0.35f), 1.9f) - 1.0f;
  const float k = speed * (1.0f + gust * g) * 0.25f;
  return {dir_x * k, 0.0f, dir_z * k};
}

}  // namespace

TEST(Cloth, SwitchAdvancesTheGenerationOnChangeOnly) {
  EXPECT_FALSE(cloth::enabled());
  EXPECT_EQ(cloth::generation(), 0u);
  cloth::set_enabled(true);
  cloth::set_enabled(true);
  EXPECT_TRUE(cloth::enabled());
  EXPECT_EQ(cloth::generation(), 1u);
  cloth::set_enabled(false);
  cloth::set_enabled(false);
  EXPECT_EQ(cloth::generation(), 2u);
  cloth::GENERATION = 0xFFFFFFFFu;
  cloth::set_enabled(true);
  EXPECT_EQ(cloth::generation(), 0u);  // wraps
}

TEST(Cloth, FigureCountsAreCopiedInOrder) {
  EXPECT_EQ(cloth::figure_counts(), (std::array<std::uint32_t, 3>{0, 0, 0}));
  cloth::FIGURES[0] = 7;
  cloth::FIGURES[1] = 3;
  cloth::FIGURES[2] = 12;
  EXPECT_EQ(cloth::figure_counts(), (std::array<std::uint32_t, 3>{7, 3, 12}));
}

TEST(Cloth, SimplifyShareOverridesTheTuningValue) {
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::render::cloth_simplify_screen_share, 0.05f));
  rw_config::install(std::move(config));
  EXPECT_EQ(cloth::SIMPLIFY.load(), 0xFFFFFFFFu);
  EXPECT_EQ(cloth::simplify_share(), 0.05f);
  cloth::set_simplify_share(0.0f);
  EXPECT_EQ(cloth::simplify_share(), 0.0f);
  EXPECT_EQ(cloth::SIMPLIFY.load(), 0u);
  cloth::set_simplify_share(std::nullopt);
  EXPECT_EQ(cloth::simplify_share(), 0.05f);
  EXPECT_EQ(cloth::SIMPLIFY.load(), 0xFFFFFFFFu);
  cloth::set_simplify_share(0.3f);
  EXPECT_EQ(cloth::simplify_share(), 0.3f);
  cloth::set_simplify_share(NAN);  // no share either
  EXPECT_EQ(cloth::simplify_share(), 0.05f);
}

TEST(Cloth, FrameWindIsStoredOnlyWhenFinite) {
  EXPECT_EQ(cloth::FRAME_WIND.get(), std::nullopt);
  cloth::set_frame_wind({0.6f, 0.8f, 0.5f, 8.0f}, {10.0f, -4.0f}, 3.0f);
  const cloth::FrameWind stored{{0.6f, 0.8f, 0.5f, 8.0f}, {10.0f, -4.0f}, 1.0f};
  EXPECT_EQ(cloth::FRAME_WIND.get(), stored);
  cloth::set_frame_wind({1, 0, 0, 2}, {0, 0}, NAN);
  cloth::set_frame_wind({1, 0, INFINITY, 2}, {0, 0}, 0.5f);
  cloth::set_frame_wind({1, 0, 0, 2}, {0, -INFINITY}, 0.5f);
  EXPECT_EQ(cloth::FRAME_WIND.get(), stored);
  cloth::set_frame_wind({1, 0, 0, 2}, {0, 0}, -0.5f);
  EXPECT_EQ(cloth::FRAME_WIND.get()->gust, 0.0f);
}

TEST(Cloth, PushBeforeAnyFrameWindFollowsTheDefaultWind) {
  wind::reset();
  for (auto [x, z, t] : {std::array<float, 3>{0, 0, 0}, {5.0f, 30.0f, 7.5f}, {-100.0f, 3.0f, 1000.0f}}) {
    const auto want = push_of(-4.371139e-8f, 1.0f, 6.0f, 0.35f, x / 14.0f, z / 14.0f, t / 3.2f);
    EXPECT_EQ(cloth::wind_push({x, 123.0f, z}, t), want) << x << " " << z << " " << t;
    // k = 1.5 × (1 + 0.35 g), g in [−0.65, 0.9]
    EXPECT_GE(want[2], 1.5f * (1.0f - 0.35f * 0.65f) - 1e-6f);
    EXPECT_LE(want[2], 1.5f * (1.0f + 0.35f * 0.9f) + 1e-6f);
  }
  // The wind model's override stands in for the default.
  wind::set_wind_override(3.0f, 4.0f, 10.0f, 0.0f);
  EXPECT_EQ(cloth::wind_push({1, 2, 3}, 4.0f), (std::array<float, 3>{1.5f, 0.0f, 2.0f}));
}

TEST(Cloth, PushFollowsThePublishedWind) {
  wind::reset();
  wind::set_wind_override(1.0f, 0.0f, 20.0f, 1.0f);  // not used once a frame wind is published
  cloth::set_frame_wind({0.6f, -0.8f, 0.5f, 8.0f}, {10.0f, -4.0f}, 1.0f);
  const auto want = push_of(0.6f, -0.8f, 8.0f, 1.0f, (24.0f - 10.0f) / 14.0f, (3.0f + 4.0f) / 14.0f, 6.4f / 3.2f);
  EXPECT_EQ(cloth::wind_push({24.0f, 0.0f, 3.0f}, 6.4f), want);
  // Time before 0 or not finite counts as 0.
  const auto at0 = cloth::wind_push({24.0f, 0.0f, 3.0f}, 0.0f);
  EXPECT_EQ(cloth::wind_push({24.0f, 0.0f, 3.0f}, -5.0f), at0);
  EXPECT_EQ(cloth::wind_push({24.0f, 0.0f, 3.0f}, NAN), at0);
  // A position that is not finite gets the steady push: a quarter of the speed.
  const std::array<float, 3> steady{0.6f * 2.0f, 0.0f, -0.8f * 2.0f};
  EXPECT_EQ(cloth::wind_push({NAN, 0.0f, 3.0f}, 1.0f), steady);
  EXPECT_EQ(cloth::wind_push({0.0f, 0.0f, INFINITY}, 1.0f), steady);
  // Without gust the push is steady everywhere.
  cloth::set_frame_wind({0.6f, -0.8f, 0.5f, 8.0f}, {10.0f, -4.0f}, 0.0f);
  EXPECT_EQ(cloth::wind_push({24.0f, 7.0f, 3.0f}, 6.4f), steady);
}
