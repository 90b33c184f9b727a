#include "rw/render/terrain/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "rw/render/camera/view.hpp"

namespace rw_render::terrain {
namespace {

using Arr3 = std::array<float, 3>;

TEST(TerrainMesh, SmallGridVerticesAndSplit) {
  const std::vector<std::uint16_t> h{100, 200, 300, 400};
  auto mesh = terrain_mesh_from_height_field(2, h, 1.4f, 0.01f);
  ASSERT_TRUE(mesh) << mesh.error().display();
  EXPECT_EQ(mesh->name, "terrain 2x2");
  ASSERT_EQ(mesh->vertices.size(), 4u);
  const Arr3 expected[] = {{0, 1, 0}, {1.4f, 2, 0}, {0, 3, 1.4f}, {1.4f, 4, 1.4f}};
  for (std::size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mesh->vertices[i].position[k], expected[i][k], 1e-5f) << i;
  }
  EXPECT_EQ(mesh->indices, (std::vector<std::uint32_t>{0, 2, 3, 0, 3, 1}));
  ASSERT_EQ(mesh->ranges.size(), 1u);
  EXPECT_EQ(mesh->ranges[0].count, 6u);
  EXPECT_EQ(mesh->ranges[0].material, 0u);
  EXPECT_FALSE(mesh->skin);
  EXPECT_EQ(mesh->vertices[3].uv, (std::array<float, 2>{1, 1}));
  // Central differences clamped at the border: dx = 1, dz = 2, 2s = 2.8.
  const float p = std::sqrt(1.0f + 4.0f + 2.8f * 2.8f);
  EXPECT_NEAR(mesh->vertices[0].normal[0], -1.0f / p, 1e-6f);
  EXPECT_NEAR(mesh->vertices[0].normal[1], 2.8f / p, 1e-6f);
  EXPECT_NEAR(mesh->vertices[0].normal[2], -2.0f / p, 1e-6f);
}

TEST(TerrainMesh, SplitMatchesTheHeightQueries) {
  // Odd and even cells: every triangle's centroid lies on surface_raw.
  const std::uint16_t edge = 4;
  std::vector<std::uint16_t> h;
  for (int i = 0; i < edge * edge; ++i) h.push_back(static_cast<std::uint16_t>(100 + (i * 37) % 500));
  auto mesh = terrain_mesh_from_height_field(edge, h, 1.4f, 0.01f);
  ASSERT_TRUE(mesh);
  camera::HeightGrid grid;
  grid.edge = edge;
  grid.heights = h;
  for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
    float x = 0, y = 0, z = 0;
    for (int k = 0; k < 3; ++k) {
      const auto& pos = mesh->vertices[mesh->indices[t + k]].position;
      x += pos[0] / 3;
      y += pos[1] / 3;
      z += pos[2] / 3;
    }
    EXPECT_NEAR(grid.surface_raw(x / 1.4f, z / 1.4f) * 0.01f, y, 1e-3f) << "triangle " << t / 3;
  }
}

TEST(TerrainMesh, RawZeroSinksAndTiltsItsNeighbours) {
  std::vector<std::uint16_t> h(9, 500);
  h[4] = 0;
  auto mesh = terrain_mesh_from_height_field(3, h, 1.4f, 0.01f);
  ASSERT_TRUE(mesh);
  EXPECT_FLOAT_EQ(mesh->vertices[4].position[1], -4.0f);
  EXPECT_EQ(mesh->vertices[4].normal, (Arr3{0, 1, 0}));
  EXPECT_GT(mesh->vertices[3].normal[0], 0.1f);   // west neighbour leans east
  EXPECT_LT(mesh->vertices[5].normal[0], -0.1f);  // east neighbour leans west
  EXPECT_GT(mesh->vertices[1].normal[2], 0.1f);
  EXPECT_LT(mesh->vertices[7].normal[2], -0.1f);
  // A single point: one vertex, no indices, uv (0, 0).
  auto one = terrain_mesh_from_height_field(1, std::vector<std::uint16_t>{7}, 1.4f, 0.01f);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->vertices.size(), 1u);
  EXPECT_TRUE(one->indices.empty());
  EXPECT_EQ(one->vertices[0].uv, (std::array<float, 2>{0, 0}));
}

TEST(TerrainMesh, ErrorsInOrder) {
  const std::vector<std::uint16_t> eight(8, 1);
  struct Case {
    std::uint16_t edge;
    std::size_t count;
    float s, k;
    rw_core::ErrorKind kind;
    const char* message;
  } cases[] = {
      {0, 0, NAN, 0.01f, rw_core::ErrorKind::Schema, "terrain scale has a non-finite field"},
      {2000, 0, 1.4f, INFINITY, rw_core::ErrorKind::Schema, "terrain scale has a non-finite field"},
      {0, 0, 1.4f, 0.01f, rw_core::ErrorKind::Schema, "terrain grid is empty"},
      {1025, 0, 1.4f, 0.01f, rw_core::ErrorKind::Limit, "terrain grid 1025x1025 exceeds the 1024-cell side limit"},
      {3, 8, 1.4f, 0.01f, rw_core::ErrorKind::Parse, "terrain grid 3x3 needs 9 heights, got 8"},
  };
  for (const auto& c : cases) {
    auto r = terrain_mesh_from_height_field(c.edge, std::span(eight).first(c.count), c.s, c.k);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().kind(), c.kind) << c.message;
    ASSERT_EQ(r.error().context().size(), 1u);
    EXPECT_EQ(r.error().context()[0], c.message);
  }
}

TEST(GroundOptions, Parse) {
  EXPECT_EQ(GroundOptions::parse("SHARP; flat"), (GroundOptions{true, false}));
  EXPECT_EQ(GroundOptions::parse(""), (GroundOptions{false, true}));
  EXPECT_EQ(GroundOptions::parse("sharp,engine  Planar,On x"), (GroundOptions{false, true}));
  EXPECT_EQ(GroundOptions::parse(" Stock ;;OFF"), (GroundOptions{false, false}));
}

// Runs in its own process: the options are process-wide.
TEST(GroundOptions, EnvironmentReadOnceThenSettingsWin) {
  unsetenv("EMBERLANE_GROUND");
  EXPECT_EQ(ground_options(), (GroundOptions{false, true}));
  setenv("EMBERLANE_GROUND", "sharp flat", 1);
  EXPECT_EQ(ground_options(), (GroundOptions{false, true}));
  set_ground_options(true, false);
  EXPECT_EQ(ground_options(), (GroundOptions{true, false}));
  unsetenv("EMBERLANE_GROUND");
  EXPECT_EQ(ground_band(), (std::pair{0.55f, 0.75f}));
}

}  // namespace
}  // namespace rw_render::terrain
