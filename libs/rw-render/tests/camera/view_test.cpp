#include "rw/render/camera/view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace rw_render::camera {
namespace {

// A view from the origin looking along +y of the map, up along +z.
View straight_view() { return View{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}; }

// A tilted view: looking north-east and down.
View tilted_view() {
  const Vec3 fwd = Vec3{1, 1, -1} / std::sqrt(3.0f);
  const Vec3 right = Vec3{1, -1, 0} / std::sqrt(2.0f);
  const Vec3 up = right.cross(fwd);
  return View{{3, -2, 40}, fwd, right, up};
}

HeightGrid grid_of(std::uint16_t edge, std::vector<std::uint16_t> heights) {
  HeightGrid g;
  g.edge = edge;
  g.heights = std::move(heights);
  return g;
}

TEST(View, HalfFovFollowsTheViewportShape) {
  EXPECT_FLOAT_EQ(horizontal_half_fov(640, 0), 0.4f);
  EXPECT_NEAR(horizontal_half_fov(1600, 1200), 0.4f, 1e-4f);
  EXPECT_NEAR(horizontal_half_fov(1920, 1080), 0.51301f, 1e-4f);
  EXPECT_NEAR(std::tan(horizontal_half_fov(1920, 1080)), 0.56332f, 1e-4f);
  for (auto [w, h] : {std::pair{1600u, 1200u}, std::pair{1920u, 1080u}}) {
    EXPECT_NEAR(straight_view().render_camera(w, h).fov_y_degrees, 35.2f, 0.1f) << w << "x" << h;
  }
}

TEST(View, PointsOnOrBehindTheEyePlaneProjectToNothing) {
  const View v = straight_view();
  EXPECT_FALSE(v.project({5, 0, 0}, 800, 600));
  EXPECT_FALSE(v.project({0, -3, 1}, 800, 600));
  EXPECT_FALSE(v.project({0, 0.0001f, 0}, 800, 600));
  const auto centre = v.project({0, 50, 0}, 800, 600);
  ASSERT_TRUE(centre);
  EXPECT_FLOAT_EQ(centre->first, 400.0f);
  EXPECT_FLOAT_EQ(centre->second, 300.0f);
}

TEST(View, ZeroHeightCountsAsOneInProjectionAndFourThirdsInTheCamera) {
  const View v = straight_view();
  // Aspect = width: a point at the right edge of the horizontal field.
  const float th = std::tan(0.4f);
  const auto p = v.project({th * 10.0f, 10.0f, 0.0f}, 8, 0);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->first, 8.0f, 1e-4f);
  EXPECT_NEAR(p->second, 0.5f, 1e-4f);
  const Camera cam = v.render_camera(8, 0);
  const float expected = 2.0f * std::atan(th / (4.0f / 3.0f)) * 57.29578f;
  EXPECT_FLOAT_EQ(cam.fov_y_degrees, expected);
}

TEST(View, PickRaysProjectBackToTheirPixels) {
  for (const View& v : {straight_view(), tilted_view()}) {
    for (auto [w, h] : {std::pair{800u, 600u}, std::pair{1920u, 1080u}, std::pair{300u, 900u}}) {
      const Ray centre = v.pick_ray(w, h, w / 2.0f, h / 2.0f);
      EXPECT_NEAR(centre.dir.x, v.forward.x, 1e-6f);
      EXPECT_NEAR(centre.dir.y, v.forward.y, 1e-6f);
      EXPECT_NEAR(centre.dir.z, v.forward.z, 1e-6f);
      for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
          const float x = w * i / 4.0f;
          const float y = h * j / 4.0f;
          const Ray r = v.pick_ray(w, h, x, y);
          EXPECT_NEAR(r.dir.length(), 1.0f, 1e-5f);
          for (float dist : {1.0f, 37.0f}) {
            const auto p = v.project(r.origin + r.dir * dist, w, h);
            ASSERT_TRUE(p);
            EXPECT_NEAR(p->first, x, 0.02f) << w << "x" << h << " " << i << "," << j;
            EXPECT_NEAR(p->second, y, 0.02f) << w << "x" << h << " " << i << "," << j;
          }
        }
      }
    }
  }
}

TEST(View, DegeneratePickRayIsForward) {
  View v = straight_view();
  v.right = {std::nanf(""), 0, 0};
  EXPECT_EQ(v.pick_ray(800, 600, 10, 10).dir, v.forward);
}

TEST(View, RenderCameraSwapsToTheRenderFrameAndReadsTheTuning) {
  const View v{{1, 2, 3}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  const Camera cam = v.render_camera(800, 600);
  EXPECT_EQ(cam.eye, (Vec3{1, 3, 2}));
  EXPECT_EQ(cam.target, (Vec3{1, 3, 3}));
  EXPECT_EQ(cam.up, (Vec3{0, 1, 0}));
  EXPECT_FLOAT_EQ(cam.near, 0.5f);
  EXPECT_FLOAT_EQ(cam.far, 30000.0f);
}

TEST(HeightGrid, WorldHeightIsBilinearAndClampedToTheBorder) {
  EXPECT_EQ(HeightGrid{}.world_height(3, 4), 0.0f);
  const HeightGrid g = grid_of(2, {100, 200, 300, 400});
  struct Case {
    float x, y, expected;
  } cases[] = {
      {0, 0, 1.0f},        {1.4f, 0, 2.0f},      {0, 1.4f, 3.0f},   {1.4f, 1.4f, 4.0f},
      {0.7f, 0.7f, 2.5f},  {-50, -50, 1.0f},     {50, 50, 4.0f},    {50, -3, 2.0f},
      {std::nanf(""), 0, 1.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(g.world_height(c.x, c.y), c.expected, 1e-5f) << c.x << "," << c.y;
  // A short vector reads 0 beyond its end.
  const HeightGrid short_grid = grid_of(2, {100, 200});
  EXPECT_NEAR(short_grid.world_height(0, 1.4f), 0.0f, 1e-6f);
}

TEST(HeightGrid, SurfaceRawFollowsTheMeshTriangles) {
  const HeightGrid g = grid_of(3, {10, 250, 40, 700, 3, 900, 0, 65535, 1234});
  for (std::uint16_t y = 0; y < 3; ++y)
    for (std::uint16_t x = 0; x < 3; ++x) EXPECT_EQ(g.surface_raw(x, y), g.heights[y * 3u + x]);
  // (0.75, 0.25) in even cell (0, 0) lies on (0,0), (1,0), (1,1).
  const float h00 = 10, h10 = 250, h11 = 3;
  EXPECT_NEAR(g.surface_raw(0.75f, 0.25f), h00 + 0.75f * (h10 - h00) + 0.25f * (h11 - h10), 1e-3f);

  // Against a plane through each triangle at random points of both parities.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.999f);
  for (int k = 0; k < 200; ++k) {
    const float x = u(rng);
    const float y = u(rng);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fx = x - ix, fy = y - iy;
    const auto P = [&](int i, int j) {
      return Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(g.heights[j * 3 + i])};
    };
    Vec3 a, b, c;
    if ((ix + iy) % 2 == 0) {
      a = P(ix, iy);
      if (fy < fx) b = P(ix + 1, iy), c = P(ix + 1, iy + 1);
      else b = P(ix + 1, iy + 1), c = P(ix, iy + 1);
    } else {
      if (fx + fy < 1) a = P(ix, iy), b = P(ix + 1, iy), c = P(ix, iy + 1);
      else a = P(ix + 1, iy), b = P(ix + 1, iy + 1), c = P(ix, iy + 1);
    }
    const Vec3 n = (b - a).cross(c - a);
    const float z = a.z - (n.x * (x - a.x) + n.y * (y - a.y)) / n.z;
    EXPECT_NEAR(g.surface_raw(x, y), z, 0.05f) << x << "," << y;
  }
}

// Every cell tried, the nearest hit kept.
std::optional<Vec3> brute_force_hit(const HeightGrid& g, const Vec3& origin, const Vec3& dir) {
  const Vec3 u = dir / dir.length();
  std::optional<float> best;
  for (int y = 0; y + 1 < g.edge; ++y)
    for (int x = 0; x + 1 < g.edge; ++x)
      if (auto t = cell_hit(g, x, y, origin, u); t && (!best || *t < *best)) best = t;
  if (!best) return std::nullopt;
  return origin + u * *best;
}

TEST(TerrainRayHit, MatchesEveryCellTriedOnSmallGrids) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> hd(0, 800);
  for (std::uint16_t edge : {2, 5, 9}) {
    HeightGrid g;
    g.edge = edge;
    for (int i = 0; i < edge * edge; ++i) g.heights.push_back(static_cast<std::uint16_t>(hd(rng)));
    const float span = (edge - 1) * kCellSize;
    std::uniform_real_distribution<float> pos(0.0f, span);
    std::uniform_real_distribution<float> dd(-1.0f, 1.0f);
    int hits = 0;
    for (int k = 0; k < 300; ++k) {
      const Vec3 origin{pos(rng), pos(rng), 9.0f};
      const Vec3 dir{dd(rng), dd(rng), -2.0f - 4.0f * std::fabs(dd(rng))};
      const auto walked = terrain_ray_hit(g, origin, dir, 0.0f);
      const auto brute = brute_force_hit(g, origin, dir);
      ASSERT_EQ(walked.has_value(), brute.has_value()) << edge << " ray " << k;
      if (walked) {
        ++hits;
        EXPECT_NEAR(walked->x, brute->x, 1e-3f);
        EXPECT_NEAR(walked->y, brute->y, 1e-3f);
        EXPECT_NEAR(walked->z, brute->z, 1e-3f);
      }
    }
    EXPECT_GT(hits, 50) << edge;
  }
}

TEST(TerrainRayHit, EdgeCases) {
  EXPECT_FALSE(terrain_ray_hit(grid_of(1, {500}), {0, 0, 10}, {0, 0, -1}, 0));
  const HeightGrid flat = grid_of(4, std::vector<std::uint16_t>(16, 100));
  EXPECT_FALSE(terrain_ray_hit(flat, {1, 1, 10}, {0, 0, 0}, 0));
  EXPECT_FALSE(terrain_ray_hit(flat, {1, 1, 10}, {std::nanf(""), 0, -1}, 0));
  // Straight down onto the flat ground at height 1.
  const auto down = terrain_ray_hit(flat, {2.0f, 2.5f, 10}, {0, 0, -1}, 0);
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->z, 1.0f, 1e-5f);
  // From outside the grid on the west, entering at the border cell.
  const auto in = terrain_ray_hit(flat, {-10.0f, 2.0f, 2.2f}, {1.0f, 0.0f, -0.1f}, 0);
  ASSERT_TRUE(in);
  EXPECT_NEAR(in->z, 1.0f, 1e-4f);
  EXPECT_NEAR(in->x, 2.0f, 1e-3f);
  // Pointing away from the ground.
  EXPECT_FALSE(terrain_ray_hit(flat, {2, 2, 10}, {0.3f, 0.2f, 1}, 0));
}

TEST(PickTerrain, RayVsHeightfield) {
  const HeightGrid g = grid_of(4, {0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900});
  EXPECT_FALSE(ray_vs_heightfield(HeightGrid{}, {1, 1, 10}, {0, 0, -1}, 0));
  EXPECT_FALSE(ray_vs_heightfield(g, {1, 1, std::nanf("")}, {0, 0, -1}, 0));
  // Straight down: the cell under the origin, halves rounding away from zero.
  EXPECT_EQ(ray_vs_heightfield(g, {1.4f, 2.5f, 1000}, {0, 0, -1}, 0), (Cell{1, 3}));
  EXPECT_FALSE(ray_vs_heightfield(g, {-0.7f, 2, 1000}, {0, 0, -1}, 0));
  // Above every height: nothing once the ray leaves the grid.
  EXPECT_FALSE(ray_vs_heightfield(g, {0, 0, 2000}, {1, 1, 0}, 0));
  // Down a diagonal into the high corner.
  EXPECT_EQ(ray_vs_heightfield(g, {0, 0, 850}, {1, 1, 0}, 0), (Cell{3, 3}));
  // The range ends the march before it.
  EXPECT_FALSE(ray_vs_heightfield(g, {0, 0, 850}, {1, 1, 0}, 2.0f));
  // Through cell (1, 1) at height 40 in the march.
  EXPECT_EQ(ray_vs_heightfield(g, {-1, 1, 40}, {1, 0, 0}, 0), (Cell{1, 1}));

  // pick_terrain: a view straight down over cell (2, 1).
  const View down{{2 * kCellSize, 1 * kCellSize, 30}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(pick_terrain(down, g, 800, 600, 400, 300), (Cell{2, 1}));
}

}  // namespace
}  // namespace rw_render::camera
