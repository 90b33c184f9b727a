#include "rw/render/environment/wind.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "rw/render/environment/wind_schedule.hpp"

using namespace rw_render;
using wind_schedule::WindSchedule;

namespace {

float smoothstep(float a) { return (3.0f - 2.0f * a) * a * a; }

// The first gust of a seed, from the schedule's definition.
struct FirstGust {
  float start, length, next_start;
};
FirstGust first_gust(std::uint32_t seed) {
  const float start = wind_schedule::unit(seed ^ 0xADC4FD42u) * 25.0f;
  const float length = 3.0f + 4.0f * wind_schedule::unit(seed ^ (0xDAA66D2Bu + 0x61C88647u));
  return {start, length, start + length + 25.0f + 45.0f * wind_schedule::unit(seed ^ 0xDAA66D2Bu)};
}

}  // namespace

TEST(Wind, FrameWindSwayFromSpeed) {
  wind::reset();
  const std::pair<float, float> cases[] = {{2, 0}, {8, 0.5f}, {20, 1}, {0, 0}, {14, 1}};
  for (auto [speed, sway] : cases) {
    const wind::FrameWind w = wind::frame_wind({0.6f, 0.8f}, speed);
    EXPECT_FLOAT_EQ(w.sway, sway) << speed;
    EXPECT_EQ(w.speed, speed);
    EXPECT_EQ(w.dir, (std::array<float, 2>{0.6f, 0.8f}));
    EXPECT_EQ(w.gustiness, 0.35f);
  }
}

TEST(Wind, OverrideNormalisesAndGuards) {
  wind::reset();
  wind::set_wind_override(0.0f, 0.0f, -3.0f, 0.5f);
  wind::FrameWind w = wind::frame_wind({1, 0}, 10);
  EXPECT_EQ(w.dir, (std::array<float, 2>{0, 1}));
  EXPECT_EQ(w.speed, 0.0f);
  EXPECT_EQ(w.sway, 0.0f);
  EXPECT_EQ(w.gustiness, 0.5f);

  wind::set_wind_override(3.0f, 4.0f, 8.0f, NAN);
  w = wind::frame_wind({1, 0}, 10);
  EXPECT_FLOAT_EQ(w.dir[0], 0.6f);
  EXPECT_FLOAT_EQ(w.dir[1], 0.8f);
  EXPECT_EQ(w.gustiness, 0.35f);  // a non-finite gust reads as the default
  EXPECT_FLOAT_EQ(w.sway, 0.5f);

  // Non-finite direction or speed leave the override as it was.
  wind::set_wind_override(NAN, 1.0f, 5.0f, 0.0f);
  wind::set_wind_override(1.0f, 0.0f, INFINITY, 0.0f);
  EXPECT_FLOAT_EQ(wind::frame_wind({1, 0}, 10).dir[0], 0.6f);

  wind::set_wind_override(1e30f, 1e30f, 2.0f, 7.0f);
  w = wind::frame_wind({1, 0}, 10);
  EXPECT_NEAR(w.dir[0], std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(w.gustiness, 1.0f);

  wind::reset();
  EXPECT_EQ(wind::frame_wind({1, 0}, 10).dir, (std::array<float, 2>{1, 0}));
}

TEST(Wind, ScheduleOverride) {
  wind::reset();
  wind_schedule::set_override(wind_schedule::Override{5.0f, 2.0f});
  const wind_schedule::Sample s = WindSchedule::at(42, 60.0f);
  EXPECT_EQ(s.strength, 3.0f);
  EXPECT_EQ(s.gust, 1.0f);
  EXPECT_FLOAT_EQ(s.gust_sway, 0.35f);
  wind_schedule::set_override(wind_schedule::Override{-1.0f, NAN});  // not finite: cleared
  EXPECT_LE(WindSchedule::at(42, 60.0f).strength, 1.35f);
  EXPECT_GE(WindSchedule::at(42, 60.0f).strength, 0.45f);
  wind_schedule::set_override(wind_schedule::Override{-1.0f, -1.0f});
  EXPECT_EQ(WindSchedule::at(42, 60.0f).strength, 0.0f);
  EXPECT_EQ(WindSchedule::at(42, 60.0f).gust, 0.0f);
  wind::reset();
  EXPECT_GE(WindSchedule::at(42, 60.0f).strength, 0.45f);
}

TEST(Wind, ScheduleStrengthDrifts) {
  wind::reset();
  for (std::uint32_t seed : {0u, 1u, 0xC0FFEEu}) {
    // At a whole number of 95-second keys the strength is that key's value.
    for (std::uint32_t key : {0u, 3u}) {
      const float h = wind_schedule::unit(((key + 1) * 0x9E3779B9u) ^ seed);
      EXPECT_FLOAT_EQ(WindSchedule::at(seed, 95.0f * key).strength, 0.45f + 0.9f * h * h);
    }
    float last = WindSchedule::at(seed, 0.0f).strength;
    for (float t = 0.5f; t < 1000.0f; t += 0.5f) {
      const wind_schedule::Sample s = WindSchedule::at(seed, t);
      ASSERT_GE(s.strength, 0.45f);
      ASSERT_LE(s.strength, 1.35f);
      ASSERT_LT(std::fabs(s.strength - last), 0.02f) << t;  // smooth
      ASSERT_FLOAT_EQ(s.gust_sway, 0.35f * s.gust);
      last = s.strength;
    }
    EXPECT_EQ(WindSchedule::at(seed, -50.0f).strength, WindSchedule::at(seed, 0.0f).strength);
    EXPECT_EQ(WindSchedule::at(seed, NAN).strength, WindSchedule::at(seed, 0.0f).strength);
    const wind_schedule::Sample far = WindSchedule::at(seed, INFINITY);
    EXPECT_TRUE(std::isfinite(far.strength));
  }
}

TEST(Wind, GustEnvelope) {
  for (std::uint32_t seed = 0; seed < 64; ++seed) {
    const FirstGust g = first_gust(seed * 2654435761u);
    const std::uint32_t s = seed * 2654435761u;
    if (g.start > 0.0f) {
      EXPECT_EQ(WindSchedule::gust(s, 0.0f), 0.0f);
    }
    EXPECT_NEAR(WindSchedule::gust(s, g.start + 0.33f * g.length), 1.0f, 1e-4f);
    EXPECT_NEAR(WindSchedule::gust(s, g.start + 0.165f * g.length), 0.5f, 1e-4f);
    EXPECT_NEAR(WindSchedule::gust(s, g.start + (1.0f - 0.335f) * g.length), 0.5f, 1e-4f);
    // Calm between the first and the second gust.
    EXPECT_EQ(WindSchedule::gust(s, g.start + g.length + 0.01f), 0.0f);
    EXPECT_EQ(WindSchedule::gust(s, g.next_start - 0.01f), 0.0f);
    EXPECT_GT(WindSchedule::gust(s, g.next_start + 0.5f), 0.0f);
  }
  // Far in the future the walk ends after 4096 gusts: calm.
  EXPECT_EQ(WindSchedule::gust(5, 1e9f), 0.0f);
  EXPECT_EQ(WindSchedule::gust(5, INFINITY), 0.0f);
  EXPECT_EQ(WindSchedule::gust(5, NAN), WindSchedule::gust(5, 0.0f));
  EXPECT_FLOAT_EQ(smoothstep(0.5f), 0.5f);
}

TEST(Wind, AdmitKeepsTheNewest32) {
  wind::reset();
  std::vector<wind::Gush> gushes;
  for (int i = 0; i < 40; ++i) gushes.push_back(wind::Gush{std::nullopt, static_cast<float>(i), 0, 1, 1});
  wind::admit(gushes);
  EXPECT_EQ(wind::gush_count(), 32u);
  const auto active = wind::gushes_active(0.0f);
  ASSERT_EQ(active.size(), 32u);
  EXPECT_EQ(active.front().x, 8.0f);
  EXPECT_EQ(active.back().x, 39.0f);
}

TEST(Wind, GushLifetime) {
  wind::reset();
  wind::gush(1.0f, 2.0f, std::nullopt, 5.0f, 1.0f);
  wind::gush(0.0f, 0.0f, 20.0f, 5.0f, 1.0f);  // starts in the future
  ASSERT_EQ(wind::gush_count(), 2u);
  auto active = wind::gushes_active(10.0f);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].start, 10.0f);
  EXPECT_EQ(wind::gushes_active(12.1f).size(), 1u);
  EXPECT_EQ(wind::gushes_active(12.1f)[0].start, 10.0f);  // aged from the first frame that saw it
  EXPECT_EQ(wind::gushes_active(12.25f).size(), 0u);
  EXPECT_EQ(wind::gush_count(), 0u);
}

TEST(Wind, GushInputsAreCheckedAndClamped) {
  wind::reset();
  wind::gush(0, 0, std::nullopt, 0.0f, 1.0f);
  wind::gush(0, 0, std::nullopt, NAN, 1.0f);
  wind::gush(0, 0, std::nullopt, INFINITY, 1.0f);
  wind::gush(0, 0, std::nullopt, 5.0f, 0.0f);
  wind::gush(0, 0, std::nullopt, 5.0f, -2.0f);
  wind::gush(0, 0, std::nullopt, 5.0f, NAN);
  wind::gush(0, 0, std::nullopt, 5.0f, INFINITY);
  EXPECT_EQ(wind::gush_count(), 0u);
  wind::gush(0, 0, std::nullopt, 5.0f, 9.0f);
  wind::gush_cell(10.0f, 20.0f, 3.0f, 2.0f, 0.5f);
  const auto active = wind::gushes_active(3.0f);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].strength, 4.0f);
  EXPECT_FLOAT_EQ(active[1].x, 14.0f);
  EXPECT_FLOAT_EQ(active[1].z, 28.0f);
  EXPECT_FLOAT_EQ(active[1].radius, 2.8f);
}

TEST(Wind, OrderListGathersTheThreadsGushes) {
  wind::reset();
  EXPECT_TRUE(wind::take_gush_orders().empty());  // not open: nothing
  wind::open_gush_orders();
  wind::gush(1, 1, std::nullopt, 3, 1);
  wind::gush(2, 2, std::nullopt, 3, 1);
  // Another thread has no open list: its gush goes straight in.
  std::thread([] { wind::gush(9, 9, std::nullopt, 3, 1); }).join();
  EXPECT_EQ(wind::gush_count(), 1u);
  wind::open_gush_orders();  // opening again keeps what was gathered
  const auto orders = wind::take_gush_orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[1].x, 2.0f);
  wind::admit(orders);
  EXPECT_EQ(wind::gush_count(), 3u);
  wind::gush(3, 3, std::nullopt, 3, 1);
  EXPECT_EQ(wind::take_gush_orders().size(), 1u);  // still open after a take
}

TEST(Wind, ProbePeak) {
  wind::reset();
  const std::array<wind::GushRow, 4> one{{{0, 0, 20, 1}}};
  wind::note_frame_gushes(one, 4);
  EXPECT_NEAR(wind::gush_probe_peak(), 0.36f * smoothstep(0.44f), 1e-6f);
  EXPECT_NEAR(wind::gush_probe_peak(), 0.15f, 0.005f);

  // A second gush right at the first one's probe point pushes along +x; the
  // sum is capped at 0.36.
  const std::array<wind::GushRow, 4> two{{{0, 0, 20, 1}, {11.2f, 0, 5, 1}}};
  wind::note_frame_gushes(two, 2);
  EXPECT_FLOAT_EQ(wind::gush_probe_peak(), 0.36f);

  // The peak only grows; rows past the count and unused rows are ignored.
  wind::reset();
  const std::array<wind::GushRow, 4> rows{{{0, 0, 0, 1}, {0, 0, 20, 0}, {0, 0, 20, 0.5f}, {0, 0, 20, 4}}};
  wind::note_frame_gushes(rows, 3);
  const float half = wind::gush_probe_peak();
  EXPECT_NEAR(half, 0.5f * 0.36f * smoothstep(0.44f), 1e-6f);
  wind::note_frame_gushes(rows, 0);
  wind::note_frame_gushes(rows, 99);
  EXPECT_FLOAT_EQ(wind::gush_probe_peak(), 0.36f);
  wind::reset();
  EXPECT_EQ(wind::gush_probe_peak(), 0.0f);
}

TEST(Wind, OctaveIsRepeatableAndBounded) {
  float lo = 1.0f, hi = 0.0f;
  for (float x = -20.0f; x < 20.0f; x += 0.37f) {
    for (float z = -3.0f; z < 3.0f; z += 0.41f) {
      for (float t : {0.0f, 0.5f, 7.25f, 1000.9f}) {
        const float v = wind::octave(x, z, t);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_EQ(v, wind::octave(x, z, t));
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
      }
    }
  }
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
  // Continuous across a lattice line.
  EXPECT_NEAR(wind::octave(0.9999f, 0.3f, 0.6f), wind::octave(1.0f, 0.3f, 0.6f), 1e-3f);
  // NaN counts as 0; huge values saturate and stay in range.
  EXPECT_EQ(wind::octave(NAN, 0.25f, NAN), wind::octave(0.0f, 0.25f, 0.0f));
  for (float big : {3e9f, -3e9f, INFINITY, -INFINITY, 3e38f}) {
    const float v = wind::octave(big, big, big);
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << big;
  }
}
