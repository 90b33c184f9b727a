#include "rw/render/scene/math.hpp"

#include <gtest/gtest.h>

#include <cmath>

using rw_render::math::Mat4;
using rw_render::math::Vec3;

namespace {

// Side, up and forward axes are the first three rows of a view matrix.
Vec3 row(const Mat4& m, int r) { return {m.m[r], m.m[4 + r], m.m[8 + r]}; }

}  // namespace

TEST(Math, LookAtIsLeftHandedAndMovesTheEyeToTheOrigin) {
  const Vec3 eye{3, 4, -5};
  const Mat4 v = Mat4::look_at(eye, {3, 4, 5}, {0, 1, 0});
  EXPECT_EQ(row(v, 0), (Vec3{1, 0, 0}));  // side: up × forward
  EXPECT_EQ(row(v, 1), (Vec3{0, 1, 0}));
  EXPECT_EQ(row(v, 2), (Vec3{0, 0, 1}));  // the camera looks along +z
  EXPECT_EQ(v.transform_point(eye), (Vec3{0, 0, 0}));
  EXPECT_EQ(v.transform_point({3, 4, 7}), (Vec3{0, 0, 12}));
  EXPECT_EQ(v.m[3] + v.m[7] + v.m[11], 0.0f);
  EXPECT_EQ(v.m[15], 1.0f);

  // A camera looking down the x axis: its right is world −z.
  const Mat4 w = Mat4::look_at({0, 0, 0}, {10, 0, 0}, {0, 1, 0});
  EXPECT_EQ(w.transform_point({0, 0, -1}), (Vec3{1, 0, 0}));
}

TEST(Math, LookAtFallsBackForDegenerateDirections) {
  // Eye on the target: forward (0, 0, 1).
  const Mat4 same = Mat4::look_at({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  EXPECT_EQ(row(same, 2), (Vec3{0, 0, 1}));
  EXPECT_EQ(row(same, 0), (Vec3{1, 0, 0}));
  // Up parallel to forward: side (1, 0, 0), up = forward × side.
  const Mat4 down = Mat4::look_at({0, 10, 0}, {0, 0, 0}, {0, 1, 0});
  EXPECT_EQ(row(down, 2), (Vec3{0, -1, 0}));
  EXPECT_EQ(row(down, 0), (Vec3{1, 0, 0}));
  EXPECT_EQ(row(down, 1), (Vec3{0, 0, 1}));
  // A non-finite target counts as no direction.
  const Mat4 nan = Mat4::look_at({0, 0, 0}, {NAN, 0, 0}, {0, 1, 0});
  EXPECT_EQ(row(nan, 2), (Vec3{0, 0, 1}));
}

TEST(Math, MulAppliesTheRightFactorFirstAndTransformPointIgnoresTheLastRow) {
  Mat4 translate;
  translate.m[12] = 5;
  Mat4 turn;  // 90° about y: x → −z
  turn.m[0] = 0;
  turn.m[2] = -1;
  turn.m[8] = 1;
  turn.m[10] = 0;
  EXPECT_EQ(Mat4::mul(translate, turn).transform_point({1, 0, 0}), (Vec3{5, 0, -1}));
  EXPECT_EQ((turn * translate).transform_point({1, 0, 0}), (Vec3{0, 0, -6}));
  EXPECT_EQ(Mat4::mul(Mat4::identity(), turn), turn);

  Mat4 projective;
  projective.m[3] = 7;  // a fourth row that would divide
  projective.m[15] = 3;
  EXPECT_EQ(projective.transform_point({1, 2, 3}), (Vec3{1, 2, 3}));
}

TEST(Math, Vec3DebugFormNamesTheFields) {
  std::string s;
  debug_fmt(s, Vec3{1, -0.5f, 3});
  EXPECT_EQ(s, "Vec3 { x: 1.0, y: -0.5, z: 3.0 }");
}
