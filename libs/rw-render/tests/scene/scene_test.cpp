#include "rw/render/scene/scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

using rw_render::math::Mat4;
using rw_render::math::Vec3;
using namespace rw_render::scene;

namespace {

Mesh mesh_of(std::vector<std::array<float, 3>> positions) {
  Mesh m;
  for (const auto& p : positions) m.vertices.push_back({p, {0, 1, 0}, {0, 0}});
  return m;
}

Node node_on(std::size_t mesh, Mat4 transform = {}) { return {"object 1", mesh, transform, false, NodeKind::Object}; }

Mat4 turn_y_90() {
  Mat4 t;  // x → −z, z → x
  t.m[0] = 0;
  t.m[2] = -1;
  t.m[8] = 1;
  t.m[10] = 0;
  return t;
}

}  // namespace

TEST(Scene, EmptyHasTheDocumentedDefaults) {
  const Scene s = Scene::empty();
  EXPECT_FALSE(s.growth_base);
  EXPECT_TRUE(s.meshes.empty() && s.materials.empty() && s.textures.empty() && s.nodes.empty());
  EXPECT_EQ(s.camera, (rw_render::camera::CameraSpec{"auto", {0, 0, -1}, {0, 0, 0}, {0, 1, 0}, 45, 0.05f, 10000}));
  EXPECT_EQ(s.stats, SceneStats{});
  EXPECT_EQ(s.climate, rw_render::weather::ClimateClass::Temperate);
  EXPECT_EQ(s.tile_shares, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(s.weather_seed, 0u);
  EXPECT_EQ(s.snow_cover, 0.0f);
  EXPECT_FALSE(s.light || s.terrain || s.environment || s.fresh_start);
  EXPECT_TRUE(s.adorn.empty() && s.hidden.empty() && s.lod_meshes.empty() && s.draped_decals.empty());
}

TEST(Scene, BoundsSkipNodesWithoutDrawableMeshes) {
  Scene s;
  EXPECT_FALSE(s.bounds());  // no node at all
  s.add_model(mesh_of({{0, 0, 0}}), {}, {});
  s.add_model(mesh_of({{1, 1, 1}}), {}, {});
  s.push_node(node_on(5));  // mesh 5 of two
  EXPECT_FALSE(s.bounds());
  s.add_model(Mesh{}, {}, {});  // no vertices
  s.add_model(mesh_of({{NAN, NAN, NAN}}), {}, {});
  s.push_node(node_on(2));
  s.push_node(node_on(3));
  EXPECT_FALSE(s.bounds());

  // A point mesh and a box whose NaN vertex is passed over.
  s.push_node(node_on(0));
  s.add_model(mesh_of({{-1, 0, 0}, {NAN, 2, 0.25f}, {2, 3, 0.5f}}), {}, {});
  s.push_node(node_on(4));
  const auto box = s.bounds();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->first, (Vec3{-1, 0, 0}));
  EXPECT_EQ(box->second, (Vec3{2, 3, 0.5f}));
}

TEST(Scene, BoundsOfATurnedNodeTakeItsTurnedCorners) {
  Scene s;
  s.add_model(mesh_of({{0, 0, 0}, {2, 1, 1}}), {}, {});
  Mat4 t = turn_y_90();
  t.m[12] = 10;
  s.push_node(node_on(0, t));
  const auto box = s.bounds();
  ASSERT_TRUE(box);
  // x ∈ [0, 2] turns into z ∈ [−2, 0]; z ∈ [0, 1] into x ∈ [10, 11].
  EXPECT_EQ(box->first, (Vec3{10, 0, -2}));
  EXPECT_EQ(box->second, (Vec3{11, 1, 0}));
}

TEST(Scene, AddModelShiftsEveryReferenceIntoTheSceneLists) {
  Scene s;
  for (int i = 0; i < 3; ++i) s.add_model(Mesh{}, {}, {});
  s.materials.resize(4);
  s.textures = {support::alpha_texture({255}), support::alpha_texture({255})};

  Mesh model;
  model.ranges = {{0, 3, 0}, {3, 3, 1}, {6, 0, SIZE_MAX}};
  Material m;
  m.texture = 0;
  m.second_texture = 1;
  m.normal_map = 1;
  m.specular = Specular{0, 8, 0.5f};
  Material plain;  // no references at all
  const std::size_t index = s.add_model(std::move(model), {m, plain}, {support::alpha_texture({255}), support::alpha_texture({0})});

  EXPECT_EQ(index, 3u);
  ASSERT_EQ(s.meshes.size(), 4u);
  EXPECT_EQ(s.meshes[3]->ranges[0].material, 4u);
  EXPECT_EQ(s.meshes[3]->ranges[1].material, 5u);
  EXPECT_EQ(s.meshes[3]->ranges[2].material, SIZE_MAX);  // saturates
  ASSERT_EQ(s.materials.size(), 6u);
  EXPECT_EQ(s.materials[4].texture, 2u);
  EXPECT_EQ(s.materials[4].second_texture, 3u);
  EXPECT_EQ(s.materials[4].normal_map, 3u);
  EXPECT_EQ(s.materials[4].specular->map, 2u);
  EXPECT_FALSE(s.materials[5].texture || s.materials[5].second_texture || s.materials[5].normal_map);
  EXPECT_EQ(s.textures.size(), 4u);
}

TEST(Scene, AddModelPromotesModeZeroOverTranslucentTextures) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> alphas;
    std::uint8_t blend_in;
    std::uint8_t blend_out;
  };
  const Case cases[] = {
      {"first texel opaque, later ones translucent", {255, 128, 0}, 0, 0},
      {"translucent and clear texels", {0, 128, 0}, 0, 2},
      {"only clear texels", {0, 0}, 0, 0},
      {"translucent under a mode already set", {128}, 3, 3},
  };
  for (const Case& c : cases) {
    Scene s;
    Material m;
    m.texture = 0;
    m.blend = Blend{c.blend_in};
    s.add_model(Mesh{}, {m}, {support::alpha_texture(c.alphas)});
    EXPECT_EQ(s.materials[0].blend.value, c.blend_out) << c.what;
    EXPECT_EQ(s.materials[0].depth_write, c.blend_out == c.blend_in) << c.what;
  }

  // Stored verdicts decide over the texels; an index past the model's
  // textures keeps the material as it is.
  Scene s;
  auto stored = support::alpha_texture({255});
  stored.verdicts = rw_render::scene::TexelVerdicts{false, true};
  Material m;
  m.texture = 0;
  Material out_of_range;
  out_of_range.texture = 1;
  s.add_model(Mesh{}, {m, out_of_range}, {stored});
  EXPECT_EQ(s.materials[0].blend.value, 2);
  EXPECT_EQ(s.materials[1].blend.value, 0);
  EXPECT_TRUE(s.materials[1].depth_write);
}

TEST(Scene, MarkAdornGrowsTheListWithAbsentEntries) {
  Scene s;
  s.mark_adorn(10, {1.5f, 2.5f});
  ASSERT_EQ(s.adorn.size(), 11u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(s.adorn[i]);
  EXPECT_EQ(s.adorn[10], (std::array<float, 2>{1.5f, 2.5f}));
  s.mark_adorn(3, {0, 0});
  EXPECT_EQ(s.adorn.size(), 11u);
  EXPECT_TRUE(s.adorn[3]);
}

TEST(Scene, CloneSharesMeshesAndPixelsAndCopiesTheRest) {
  Scene s;
  s.add_model(mesh_of({{0, 0, 0}}), {Material{}}, {support::alpha_texture({255})});
  s.push_node(node_on(0));
  Scene c = s.clone();
  EXPECT_EQ(c.meshes[0].get(), s.meshes[0].get());
  EXPECT_EQ(c.textures[0].pixels.rgba_bytes()->get(), s.textures[0].pixels.rgba_bytes()->get());
  c.nodes[0].name = "changed";
  c.materials[0].sway = 1;
  EXPECT_EQ(s.nodes[0].name, "object 1");
  EXPECT_EQ(s.materials[0].sway, 0.0f);

  // Writing a mesh that both copies hold gives the writer its own copy.
  mesh_to_write(c.meshes[0]).vertices.clear();
  EXPECT_EQ(s.meshes[0]->vertices.size(), 1u);
  EXPECT_TRUE(c.meshes[0]->vertices.empty());
  const Mesh* own = c.meshes[0].get();
  mesh_to_write(c.meshes[0]).name = "sole holder";
  EXPECT_EQ(c.meshes[0].get(), own);  // no second copy once it is the only holder
}

TEST(Solid, PointSetsTooFlatOrWithoutOutlineHaveNone) {
  EXPECT_FALSE(solid_of_points(std::vector<Vec3>{}));
  EXPECT_FALSE(solid_of_points(std::vector<Vec3>{{0, 0, 0}, {1, 0.09f, 1}}));
  EXPECT_FALSE(solid_of_points(std::vector<Vec3>{{0, 2, 0}, {5, 2, 5}, {3, 2, 1}}));
  // Base points without a usable x at every tolerance.
  EXPECT_FALSE(solid_of_points(std::vector<Vec3>{{NAN, 0, 0}, {NAN, 1, 0}}));
}

TEST(Solid, ConeBandsWidenDownwardsAndEmptyBandsCopyTheBandBelow) {
  // A cone of height 1 (apex at y = 1) around x = 3, z = 4; rings at the
  // heights of bands 0 and 5 only.
  std::vector<Vec3> points;
  const auto ring = [&](float y, float r) {
    for (float a : {0.0f, 1.5707964f, 3.1415927f, 4.712389f})
      points.push_back({3 + r * std::cos(a), y, 4 + r * std::sin(a)});
  };
  ring(0.0f, 2.0f);
  ring(0.2f, 1.6f);   // √0.2 · 12 = 5.37: band 5
  points.push_back({3, 1.0f, 4});  // the apex: band 11
  const auto solid = solid_of_points(points);
  ASSERT_TRUE(solid);
  EXPECT_FLOAT_EQ(solid->centre_x, 3);
  EXPECT_FLOAT_EQ(solid->centre_z, 4);
  EXPECT_EQ(solid->bottom, 0.0f);
  EXPECT_EQ(solid->height, 1.0f);
  EXPECT_NEAR(solid->radii[0], 2.0f, 1e-5);
  for (std::size_t b = 1; b < 5; ++b) EXPECT_EQ(solid->radii[b], solid->radii[0]) << b;
  EXPECT_NEAR(solid->radii[5], 1.6f, 1e-5);
  for (std::size_t b = 6; b < 11; ++b) EXPECT_EQ(solid->radii[b], solid->radii[5]) << b;
  EXPECT_EQ(solid->radii[11], 0.02f);  // the apex lies on the axis
}

TEST(Solid, NodeSolidsArePlacedByTheNodeAndNeedAMesh) {
  Scene s;
  s.add_model(mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}), {}, {});
  Mat4 t;
  t.m[12] = 10;
  t.m[13] = 5;
  s.push_node(node_on(0, t));
  s.push_node(node_on(7));
  const auto placed = solid_of_node(s, 0);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->centre_x, 10.5f);
  EXPECT_EQ(placed->bottom, 5.0f);
  EXPECT_EQ(placed->height, 2.0f);
  EXPECT_EQ(solid_of_mesh(*s.meshes[0])->centre_x, 0.5f);
  EXPECT_FALSE(solid_of_node(s, 1));
  EXPECT_FALSE(solid_of_node(s, 2));
}
