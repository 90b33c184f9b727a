#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "rw/render/host/culling.hpp"

namespace {

using namespace rw_render;
using math::Mat4;
using math::Vec3;

TEST(Culling, ZeroMatrixPlanesPassEverything) {
  Mat4 zero;
  zero.m.fill(0.0f);
  const auto planes = gpu::frustum_planes(zero);
  for (const auto& p : planes) EXPECT_EQ(p, (gpu::Plane{0, 0, 0, 1}));
  EXPECT_TRUE(gpu::box_inside(planes, {-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f}));
  EXPECT_TRUE(gpu::sphere_inside(planes, {5e6f, 0, 0}, 0.0f));
}

TEST(Culling, BoxAndSphereAgainstAnOrthographicView) {
  // Clip x and y in -1..1, depth z in 0..1.
  Mat4 ortho;
  const auto planes = gpu::frustum_planes(ortho);
  EXPECT_TRUE(gpu::box_inside(planes, {0.5f, 0.5f, 0.5f}, {2, 2, 2}));   // overlaps
  EXPECT_FALSE(gpu::box_inside(planes, {1.5f, 0, 0.5f}, {2, 0.5f, 0.6f}));  // right of the view
  EXPECT_FALSE(gpu::box_inside(planes, {0, 0, 1.5f}, {0.1f, 0.1f, 2}));    // beyond far
  EXPECT_TRUE(gpu::sphere_inside(planes, {1.4f, 0, 0.5f}, 0.5f));
  EXPECT_FALSE(gpu::sphere_inside(planes, {1.6f, 0, 0.5f}, 0.5f));
  // A NaN coordinate on the deciding side of a plane puts the box outside.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(gpu::box_inside(planes, {0, 0, 0.5f}, {nan, 0.1f, 0.6f}));
}

TEST(Culling, TransformBoxIgnoresNaN) {
  Mat4 m;
  m.m[12] = 10.0f;  // translate x by 10
  m.m[0] = -1.0f;   // mirror x
  auto [lo, hi] = gpu::transform_box(m, {1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(lo, (Vec3{6, 2, 3}));
  EXPECT_EQ(hi, (Vec3{9, 5, 6}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::tie(lo, hi) = gpu::transform_box(Mat4{}, {nan, 0, 0}, {1, 1, 1});
  EXPECT_EQ(lo.x, 1.0f);
  EXPECT_EQ(hi.x, 1.0f);
}

TEST(SunBox, FloorLiftsALowSun) {
  ::unsetenv("EMBERLANE_SHADOW_FLOOR");
  const Vec3 d = gpu::shadow_direction({0, 0.1f, 1}, false);
  const float len = std::sqrt(0.2618f * 0.2618f + 0.995037f * 0.995037f);
  EXPECT_NEAR(d.y, 0.2618f / len, 1e-5f);
  EXPECT_NEAR(d.z, 0.995037f / len, 1e-5f);
  // Snapping rounds each component to 1/24 before normalising.
  const Vec3 s = gpu::shadow_direction({0.3f, 0.8f, 0.0f}, true);
  const Vec3 raw{7.0f / 24, 19.0f / 24, 0};
  const Vec3 want = raw / raw.length();
  EXPECT_NEAR(s.x, want.x, 1e-6f);
  EXPECT_NEAR(s.y, want.y, 1e-6f);
  EXPECT_EQ(gpu::shadow_direction({0, 0, 0}, false), (Vec3{0, 1, 0}));
}

TEST(SunBox, FloorOffKeepsALowSun) {
  ::setenv("EMBERLANE_SHADOW_FLOOR", "0", 1);
  const Vec3 d = gpu::shadow_direction({0, 0.1f, 1}, false);
  EXPECT_NEAR(d.y, 0.1f / std::sqrt(1.01f), 1e-6f);
}

TEST(SunBox, OverheadSunLooksWithZUp) {
  ::unsetenv("EMBERLANE_SHADOW_SIDE");
  const Mat4 m = gpu::sun_view_projection_snapped({0, 1, 0}, {0, 0, 0}, 100, 8);
  const Mat4 view = Mat4::look_at({0, 1, 0}, {0, 0, 0}, {0, 0, 1});
  // The projection only scales and moves: the view's rows survive in direction.
  for (int k = 0; k < 3; ++k) {
    const Vec3 vr{view.m[k], view.m[4 + k], view.m[8 + k]};
    const Vec3 mr{m.m[k], m.m[4 + k], m.m[8 + k]};
    EXPECT_NEAR(vr.cross(mr).length(), 0.0f, 1e-6f) << k;
  }
  EXPECT_TRUE(std::isfinite(m.m[0]) && m.m[0] != 0.0f);
}

TEST(SunBox, SmallFocusMovesLeaveTheMatrixUnchanged) {
  ::unsetenv("EMBERLANE_SHADOW_SIDE");
  const Vec3 dir = gpu::shadow_direction({0.3f, 0.8f, 0.2f}, false);
  const auto grid = gpu::shadow_grid(200, 8);
  const Vec3 focus{10, 0, 10};
  const Mat4 a = gpu::sun_box_matrix({0.3f, 0.8f, 0.2f}, false, focus, 200);
  // Less than half a step along every light-space axis, inside the same cell.
  const Vec3 moved = focus + Vec3{0.2f, 0.1f, -0.2f} * (grid.step / 2 / 0.4f);
  ASSERT_EQ(std::floor(moved.x / 64), std::floor(focus.x / 64));
  const Mat4 b = gpu::sun_view_projection_snapped(dir, moved, 200, 8);
  EXPECT_EQ(a, b);
  // A whole cell further the box follows.
  EXPECT_NE(a, gpu::sun_view_projection_snapped(dir, focus + Vec3{64, 0, 0}, 200, 8));
}

TEST(SunBox, TexelAndStepOfTheDefaultSide) {
  ::unsetenv("EMBERLANE_SHADOW_SIDE");
  const auto grid = gpu::shadow_grid(200, 8);
  EXPECT_NEAR(grid.texel, 0.09765625f, 1e-7f);
  EXPECT_FLOAT_EQ(grid.step / grid.texel, 81.0f);
  EXPECT_NEAR(grid.step, 7.91f, 0.01f);
}

TEST(SunBox, DiagnosticValues) {
  gpu::note_shadow_elevations(10.0f, 15.0f);
  EXPECT_EQ(gpu::last_shadow_elevations(), (std::pair{10.0f, 15.0f}));
  gpu::note_original_shadow_texel(0.5f);
  EXPECT_EQ(gpu::last_original_shadow_texel(), 0.5f);
}

}  // namespace
