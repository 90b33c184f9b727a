#include "rw/render/camera/std_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/config/values.hpp"

namespace rw_render::camera {
namespace {

namespace keys = rw_config::keys::camera;
constexpr float kPi = std::numbers::pi_v<float>;

// Installs tuning for one test and puts the defaults back afterwards.
class Tuning {
 public:
  Tuning() : config_(rw_config::values::Config::defaults()) {}
  ~Tuning() { rw_config::install(rw_config::values::Config::defaults()); }
  Tuning& set(const rw_config::keys::Key& key, rw_config::values::Value v) {
    EXPECT_TRUE(config_.set(key, std::move(v)));
    rw_config::install(config_);
    return *this;
  }

 private:
  rw_config::values::Config config_;
};

class StdCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { rw_config::install(rw_config::values::Config::defaults()); }
};

TEST_F(StdCameraTest, NewCameraLooksAtTheCellCornerFromTheDefaultStep) {
  const StdCamera c = StdCamera::at_cell(10, 20);
  EXPECT_FLOAT_EQ(c.target[0], 14.0f);
  EXPECT_FLOAT_EQ(c.target[1], 28.0f);
  EXPECT_EQ(c.step, 2u);
  EXPECT_FLOAT_EQ(c.distance, 45.0f);
  EXPECT_NEAR(c.pitch, -42.0f * kPi / 180.0f, 1e-6f);
  EXPECT_EQ(c.yaw, 0.0f);
  EXPECT_FLOAT_EQ(c.tan_half_fov, 0.56332f);
  EXPECT_TRUE(c.auto_north);
  EXPECT_FALSE(c.third_person || c.rotating || c.invert_zoom || c.invert_look);
  EXPECT_EQ(c.scroll_speeds, (std::array<float, 2>{0.5f, 1.5f}));
}

TEST_F(StdCameraTest, WrapKeepsAnglesInTheHalfOpenRange) {
  EXPECT_FLOAT_EQ(wrap(kPi), kPi);
  EXPECT_NEAR(wrap(-kPi), kPi, 1e-6f);
  EXPECT_NEAR(wrap(3 * kPi / 2), -kPi / 2, 1e-5f);
  EXPECT_EQ(wrap(NAN), 0.0f);
  EXPECT_EQ(wrap(INFINITY), 0.0f);
}

TEST_F(StdCameraTest, ZoomStepsAndHandOver) {
  StdCamera c = StdCamera::at_cell(10, 20);
  c.step = 3;
  EXPECT_EQ(c.zoom_with_hero(std::nullopt, 1.0f), ZoomOutcome::Unchanged);
  EXPECT_EQ(c.step, 3u);
  EXPECT_EQ(c.zoom_with_hero(std::nullopt, -1.0f), ZoomOutcome::Unchanged);
  EXPECT_EQ(c.step, 2u);
  c.step = 0;
  // The hero 8 units away is not close enough.
  const HeroPlace far{{14.0f + 8.0f, 28.0f}, {1, 0}};
  EXPECT_EQ(c.zoom_with_hero(far, -1.0f), ZoomOutcome::Unchanged);
  EXPECT_EQ(c.zoom_with_hero(std::nullopt, -1.0f), ZoomOutcome::Unchanged);
  EXPECT_FALSE(c.third_person);

  const HeroPlace near{{16.0f, 28.0f}, {1, 0}};
  EXPECT_EQ(c.zoom_with_hero(near, -1.0f), ZoomOutcome::EnteredThirdPerson);
  EXPECT_TRUE(c.third_person);
  EXPECT_NEAR(c.yaw, -kPi / 2, 1e-6f);
  EXPECT_EQ(c.target, near.position);
  EXPECT_FLOAT_EQ(c.distance, 8.0f);
  EXPECT_NEAR(c.pitch, -5.0f * kPi / 180.0f, 1e-6f);
  const View v = c.view(HeightGrid{});
  EXPECT_NEAR(v.forward.x, std::cos(c.pitch), 1e-5f);
  EXPECT_NEAR(v.forward.y, 0.0f, 1e-5f);

  EXPECT_EQ(c.zoom_with_hero(near, -1.0f), ZoomOutcome::Unchanged);
  EXPECT_EQ(c.zoom_with_hero(HeroPlace{{30, 40}, {0, 1}}, 1.0f), ZoomOutcome::LeftThirdPerson);
  EXPECT_FALSE(c.third_person);
  EXPECT_EQ(c.step, 0u);
  EXPECT_FLOAT_EQ(c.distance, 15.0f);
  EXPECT_EQ(c.target, (std::array<float, 2>{30, 40}));
}

TEST_F(StdCameraTest, InvertZoomFlipsTheDelta) {
  StdCamera c = StdCamera::at_cell(0, 0);
  c.invert_zoom = true;
  c.zoom_with_hero(std::nullopt, 1.0f);
  EXPECT_EQ(c.step, 1u);
  c.zoom_with_hero(std::nullopt, -1.0f);
  EXPECT_EQ(c.step, 2u);
}

TEST_F(StdCameraTest, AutoNorthTurnsBackWithoutOvershoot) {
  struct Case {
    float yaw, after;
  };
  for (const Case k : {Case{0.1f, 0.08f}, Case{3.0f, 2.8f}, Case{-0.1f, -0.08f}, Case{0.0f, 0.0f}}) {
    StdCamera c = StdCamera::at_cell(0, 0);
    c.yaw = k.yaw;
    c.update(0.1f);
    EXPECT_NEAR(c.yaw, k.after, 1e-6f) << k.yaw;
  }
  StdCamera c = StdCamera::at_cell(0, 0);
  c.yaw = 0.01f;
  for (int i = 0; i < 200; ++i) c.update(0.1f);
  EXPECT_GE(c.yaw, 0.0f);
  EXPECT_LT(c.yaw, 1e-6f);

  c.yaw = 1.0f;
  c.rotating = true;
  c.update(0.1f);
  EXPECT_EQ(c.yaw, 1.0f);
  c.rotating = false;
  c.third_person = true;
  c.update(0.1f);
  EXPECT_EQ(c.yaw, 1.0f);
  c.third_person = false;
  for (float dt : {0.0f, -1.0f, NAN, INFINITY}) {
    c.update(dt);
    EXPECT_EQ(c.yaw, 1.0f) << dt;
  }
}

TEST_F(StdCameraTest, NegativeAutoNorthRateDoesNotTurn) {
  Tuning t;
  t.set(keys::auto_north_max_rate, -2.0f);
  StdCamera c = StdCamera::at_cell(0, 0);
  c.yaw = 1.0f;
  c.update(0.1f);
  EXPECT_EQ(c.yaw, 1.0f);
}

TEST_F(StdCameraTest, PanMovesAlongTheCameraAxes) {
  StdCamera c = StdCamera::at_cell(10, 10);
  c.step = 0;
  c.distance = 15.0f;  // the near speed, 0.5
  c.pan(HeightGrid{}, 1.0f, 2.0f, 0.0f);
  EXPECT_EQ(c.target, (std::array<float, 2>{14.0f, 14.0f}));
  c.pan(HeightGrid{}, 2.0f, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(c.target[0], 15.0f);
  EXPECT_FLOAT_EQ(c.target[1], 16.0f);
}

TEST_F(StdCameraTest, EqualFirstAndLastZoomDistancesPanAtTheNearSpeed) {
  Tuning t;
  t.set(keys::zoom_distance, std::vector<float>{20, 30, 40, 20});
  StdCamera c = StdCamera::at_cell(0, 0);
  c.step = 0;
  c.distance = 40.0f;
  c.pan(HeightGrid{}, 1.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(c.target[0], 0.5f);
}

// A grid whose heights climb steeply along +x from cell 8 on.
HeightGrid ramp_grid() {
  HeightGrid g;
  g.edge = 16;
  g.heights.resize(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) g.heights[y * 16 + x] = x >= 8 ? 5000 : 0;
  }
  return g;
}

TEST_F(StdCameraTest, TerrainCorrectionOnlyAtTheMiddleSteps) {
  const HeightGrid g = ramp_grid();
  for (unsigned step : {0u, 1u, 2u, 3u}) {
    StdCamera c = StdCamera::at_cell(8, 6);
    c.target[0] += 1.0f;  // on the high ground
    c.step = step;
    c.yaw = kPi / 2;  // ground-forward is -x
    c.distance = 15.0f;
    const float before = c.target[0];
    c.pan(g, 0.0f, 4.0f, 1.0f);  // moves 2 units forward, down the slope
    const float moved = before - c.target[0];
    if (step == 1 || step == 2) {
      // Falling ground pushes the target further forward.
      EXPECT_GT(moved, 2.0f + 1e-3f) << step;
    } else {
      EXPECT_NEAR(moved, 2.0f, 1e-5f) << step;
    }
  }
}

TEST_F(StdCameraTest, StandardViewOverAnEmptyGridKeepsTheClearance) {
  StdCamera c = StdCamera::at_cell(5, 5);
  c.pitch = -0.05f;
  c.distance = 30.0f;
  const View v = c.view(HeightGrid{});
  EXPECT_GE(v.eye.z, 5.0f - 1e-5f);
  StdCamera steep = StdCamera::at_cell(5, 5);
  const View s = steep.view(HeightGrid{});
  EXPECT_NEAR(s.eye.z, 45.0f * std::sin(42.0f * kPi / 180.0f), 1e-3f);
  EXPECT_NEAR(s.forward.length(), 1.0f, 1e-5f);
}

TEST_F(StdCameraTest, StandardViewSitsOnTheSmoothedGround) {
  HeightGrid g;
  g.edge = 64;
  g.heights.assign(64 * 64, 1000);  // 10 units everywhere
  StdCamera c = StdCamera::at_cell(32, 32);
  const View v = c.view(g);
  EXPECT_NEAR(v.eye.z, 10.0f + 45.0f * std::sin(42.0f * kPi / 180.0f), 1e-3f);
}

TEST_F(StdCameraTest, WallBehindTheHeroPullsTheEyeIn) {
  // A flat grid with a tall wall two cells behind the hero (along −y).
  HeightGrid g;
  g.edge = 32;
  g.heights.assign(32 * 32, 0);
  for (int x = 0; x < 32; ++x) g.heights[9 * 32 + x] = 60000;
  StdCamera c = StdCamera::at_cell(16, 16);
  c.restore_third_person(0.0f, 0.0f);
  c.pitch = 0.0f;
  c.follow({16 * 1.4f, 10 * 1.4f + 1.0f}, std::nullopt, 0.0f);
  const View v = c.view(g);
  const Vec3 pivot{c.target[0], c.target[1], c.pivot_height};
  const float d = (v.eye - pivot).length();
  EXPECT_LT(d, 8.0f - 1e-3f);
  EXPECT_GE(d, 0.5f - 1e-5f);

  c.follow({16 * 1.4f, 10 * 1.4f + 0.3f}, std::nullopt, 0.0f);
  const View close = c.view(g);
  EXPECT_NEAR((close.eye - Vec3{c.target[0], c.target[1], c.pivot_height}).length(), 0.5f, 1e-4f);

  const View open = c.view(HeightGrid{});
  EXPECT_NEAR((open.eye - Vec3{c.target[0], c.target[1], c.pivot_height}).length(), 8.0f, 1e-4f);
}

TEST_F(StdCameraTest, RestoresAndFollow) {
  StdCamera c = StdCamera::at_cell(0, 0);
  c.rotating = true;
  c.restore_standard({3, 4}, 9, 3 * kPi);
  EXPECT_EQ(c.step, 3u);
  EXPECT_FLOAT_EQ(c.distance, 45.0f);
  EXPECT_NEAR(c.yaw, kPi, 1e-5f);
  EXPECT_FALSE(c.rotating);
  c.restore_third_person(0.5f, -3.0f);
  EXPECT_TRUE(c.third_person);
  EXPECT_NEAR(c.look_pitch, -1.48353f, 1e-5f);
  c.follow({10, 10}, std::array<float, 2>{0, 2}, 3.0f);
  EXPECT_FLOAT_EQ(c.target[1], 10.0f - 0.22f);
  EXPECT_FLOAT_EQ(c.pivot_height, 5.0f);
  c.leave_third_person(std::nullopt);
  EXPECT_FALSE(c.third_person);
  EXPECT_FLOAT_EQ(c.distance, 15.0f);
}

TEST_F(StdCameraTest, ReversedPitchBoundsAreOrdered) {
  Tuning t;
  t.set(keys::third_pitch_low, 0.3f).set(keys::third_pitch_high, -0.3f);
  StdCamera c = StdCamera::at_cell(0, 0);
  c.restore_third_person(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(c.look_pitch, 0.3f);
  c.rotate(0.0f, 10000.0f, 1.0f);
  EXPECT_FLOAT_EQ(c.look_pitch, -0.3f);
}

}  // namespace
}  // namespace rw_render::camera
