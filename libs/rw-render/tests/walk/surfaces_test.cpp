#include "rw/render/walk/surfaces.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "rw/render/scene/scene.hpp"

namespace rw_render::walk {
namespace {

using scene::Scene;

// A square deck of 2 × 2 cells at height y over the corner of the map, its
// top facing up, drawn with material 0.
scene::MeshHandle deck(float y) {
  auto mesh = std::make_shared<scene::Mesh>();
  const float s = 2.8f;
  for (auto [x, z] : {std::pair{0.0f, 0.0f}, {s, 0.0f}, {s, s}, {0.0f, s}}) {
    mesh->vertices.push_back({{x, y, z}, {0, 1, 0}, {0, 0}});
  }
  mesh->indices = {0, 3, 1, 1, 3, 2};
  mesh->ranges = {{0, 6, 0}};
  return mesh;
}

Scene scene_with(scene::MeshHandle mesh, scene::NodeKind kind = scene::NodeKind::Object) {
  Scene s;
  s.meshes.push_back(std::move(mesh));
  s.materials.emplace_back();
  s.nodes.push_back({"deck", 0, math::Mat4::identity(), false, kind});
  return s;
}

camera::HeightGrid flat_grid() {
  camera::HeightGrid g;
  g.edge = 8;
  g.heights.assign(64, 0);
  return g;
}

std::size_t walk_points(const camera::HeightGrid& g, std::uint16_t value) {
  return static_cast<std::size_t>(std::count(g.walk.begin(), g.walk.end(), value));
}

TEST(WalkSurfaces, BridgeDeckRegistersOnceAndRoofsDoNot) {
  const Scene bridge = scene_with(deck(0.5f));
  const std::vector<math::Mat4> transforms(1);
  camera::HeightGrid g = flat_grid();
  EXPECT_EQ(apply_walk_surfaces(bridge, transforms, g), 9u);
  ASSERT_EQ(g.walk.size(), 64u);
  EXPECT_EQ(walk_points(g, 50), 9u);
  EXPECT_EQ(g.walk[2 * 8 + 2], 50);
  EXPECT_EQ(g.walk[3 * 8 + 3], 0);
  // A second pass finds the same points and counts none.
  EXPECT_EQ(apply_walk_surfaces(bridge, transforms, g), 0u);
  EXPECT_EQ(walk_points(g, 50), 9u);

  camera::HeightGrid roof_grid = flat_grid();
  EXPECT_EQ(apply_walk_surfaces(scene_with(deck(3.0f)), transforms, roof_grid), 0u);
  EXPECT_TRUE(roof_grid.walk.empty());

  // Figures and nodes without a transform are not walked on.
  camera::HeightGrid other = flat_grid();
  EXPECT_EQ(apply_walk_surfaces(scene_with(deck(0.5f), scene::NodeKind::Figure), transforms, other), 0u);
  EXPECT_EQ(apply_walk_surfaces(bridge, {}, other), 0u);
}

TEST(WalkSurfaces, OnlyOpaqueSolidMaterialsCount) {
  const std::vector<math::Mat4> transforms(1);
  // One transparent texel in the deck's texture.
  Scene textured = scene_with(deck(0.5f));
  scene::Bytes texels(2 * 2 * 4, 255);
  texels[7] = 0;
  scene::TextureData tex;
  tex.pixels = scene::TexturePixels::rgba(std::move(texels));
  tex.width = 2;
  tex.height = 2;
  textured.textures.push_back(tex);
  textured.materials[0].texture = 0;
  camera::HeightGrid g = flat_grid();
  EXPECT_EQ(apply_walk_surfaces(textured, transforms, g), 0u);

  Scene blended = scene_with(deck(0.5f));
  blended.materials[0].blend = scene::Blend::of_byte(2);
  EXPECT_EQ(apply_walk_surfaces(blended, transforms, g), 0u);
  Scene no_depth = scene_with(deck(0.5f));
  no_depth.materials[0].depth_write = false;
  EXPECT_EQ(apply_walk_surfaces(no_depth, transforms, g), 0u);
  // A texture index past the scene's list counts as opaque.
  Scene missing = scene_with(deck(0.5f));
  missing.materials[0].texture = 5;
  EXPECT_EQ(apply_walk_surfaces(missing, transforms, g), 9u);
}

TEST(WalkSurfaces, RaisedGroundAndOddMeshes) {
  const std::vector<math::Mat4> transforms(1);
  // Ground at 0.3 under the deck leaves 0.2.
  camera::HeightGrid g = flat_grid();
  g.heights.assign(64, 30);
  EXPECT_EQ(apply_walk_surfaces(scene_with(deck(0.5f)), transforms, g), 9u);
  EXPECT_EQ(walk_points(g, 20), 9u);

  // Indices past the vertices and a range past the indices are skipped.
  auto bad = std::make_shared<scene::Mesh>(*deck(0.5f));
  bad->indices = {0, 3, 9, 1, 3, 2};
  bad->ranges = {{0, 6, 0}, {4, 6, 0}};
  camera::HeightGrid h = flat_grid();
  // Only the second triangle is left: the six points on or above its diagonal.
  EXPECT_EQ(apply_walk_surfaces(scene_with(bad), transforms, h), 6u);
}

}  // namespace
}  // namespace rw_render::walk
