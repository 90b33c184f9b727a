#include "rw/render/figures/work_pose.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rw_render::work_pose;

TEST(WorkPose, AlongAPath) {
  const std::vector<PathPoint> path{{0, 0, 1}, {3, 4, 2}, {3, 14, 0}};  // legs of 5 and 10
  struct Case {
    float fraction;
    PathSpot want;
  };
  const float first = std::atan2(4.0f, 3.0f);
  const float second = std::atan2(10.0f, 0.0f);
  const Case cases[] = {
      {0.0f, {0, 0, 1, first}},          {-2.0f, {0, 0, 1, first}},    {NAN, {0, 0, 1, first}},
      {0.2f, {1.8f, 2.4f, 1.6f, first}}, {1.0f / 3.0f, {3, 4, 2, first}}, {0.5f, {3, 6.5f, 1.5f, second}},
      {1.0f, {3, 14, 0, second}},        {1.5f, {3, 14, 0, second}},   {INFINITY, {3, 14, 0, second}},
  };
  for (const Case& c : cases) {
    const std::optional<PathSpot> got = along(path, c.fraction);
    ASSERT_TRUE(got) << c.fraction;
    EXPECT_NEAR(got->x, c.want.x, 1e-5f) << c.fraction;
    EXPECT_NEAR(got->y, c.want.y, 1e-5f) << c.fraction;
    EXPECT_NEAR(got->height, c.want.height, 1e-5f) << c.fraction;
    EXPECT_EQ(got->heading, c.want.heading) << c.fraction;
  }
}

TEST(WorkPose, DegeneratePaths) {
  EXPECT_EQ(along({}, 0.5f), std::nullopt);
  const std::vector<PathPoint> one{{2, 3, 4}};
  EXPECT_EQ(along(one, 0.7f), (PathSpot{2, 3, 4, 0}));
  const std::vector<PathPoint> same{{2, 3, 4}, {2, 3, 9}};
  EXPECT_EQ(along(same, 1.0f), (PathSpot{2, 3, 4, 0}));
  const std::vector<PathPoint> huge{{0, 0, 0}, {3e38f, 0, 0}, {-3e38f, 0, 0}};  // length overflows
  EXPECT_EQ(along(huge, 0.5f), (PathSpot{0, 0, 0, 0}));
  const std::vector<PathPoint> nan{{0, 0, 0}, {NAN, 0, 0}};
  EXPECT_EQ(along(nan, 0.5f), (PathSpot{0, 0, 0, 0}));
  // A zero-length leg in the middle is stepped over.
  const std::vector<PathPoint> stop{{0, 0, 0}, {1, 0, 1}, {1, 0, 5}, {2, 0, 2}};
  EXPECT_EQ(along(stop, 0.75f), (PathSpot{1.5f, 0, 3.5f, 0}));
}
