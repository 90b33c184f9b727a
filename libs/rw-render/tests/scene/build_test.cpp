#include "rw/render/scene/build.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "figure_files.hpp"
#include "rw-map/tests/map_builder.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/world.hpp"
#include "support.hpp"

using namespace rw_render::scene;
using rw_core::ErrorKind;
using rw_game::world::World;

namespace {

namespace fs = std::filesystem;

template <class T>
std::pair<ErrorKind, std::vector<std::string>> failure(const rw_core::Result<T>& r) {
  if (r) return {ErrorKind::Internal, {"<succeeded>"}};
  return {r.error().kind(), r.error().context()};
}

// A flat open world of this side with figures (id, x, y, owner).
World world_of(std::uint16_t side, const std::vector<std::array<std::uint16_t, 4>>& figures = {}) {
  std::vector<std::string> rows(side, std::string(side, '.'));
  std::vector<std::string_view> views(rows.begin(), rows.end());
  rw_game::testkit::WorldBuilder b(views);
  for (const auto& f : figures) b.figure(f[0], f[1], f[2], f[3]);
  return b.build();
}

Scene built(const World& w, const SceneBuildOptions& options = {}) {
  auto s = build_scene(w, options);
  EXPECT_TRUE(s) << s.error().display();
  return s ? std::move(*s) : Scene::empty();
}

// The geometry of a terrain of this side: vertices and triangles.
std::uint64_t terrain_vertices(std::uint64_t side) { return side * side; }
std::uint64_t terrain_triangles(std::uint64_t side) { return (side - 1) * (side - 1) * 2; }

Vec3 origin_of(const Node& n) { return {n.transform.m[12], n.transform.m[13], n.transform.m[14]}; }

// The camera the builder frames on a box.
rw_render::camera::CameraSpec framed(Vec3 lo, Vec3 hi) {
  const Vec3 c = (lo + hi) * 0.5f;
  const float r = std::fmax((hi - lo).length() * 0.5f, 1.0f);
  const float d = r / 0.41421357f * 1.2f;
  return {"auto", {c.x, c.y + 0.75f * r, c.z - d}, c, {0, 1, 0}, 45, std::fmax(0.01f * r, 0.05f), 4 * r + d};
}

// A map file: a side × side tile layer, a one-entry tile table and height
// rows (when given), from the file layout.
std::vector<std::uint8_t> map_file(std::uint16_t side, const std::vector<std::uint16_t>& heights, bool layer = true) {
  mapfix::Map m;
  if (layer) m.chunk(0x02, 1, mapfix::tile_layer(side, 0, 1));
  std::vector<std::uint8_t> table(14 * 2, 0);
  table[14 + 6] = 1;
  table[14 + 7] = 1;
  table[14 + 10] = 10;
  m.chunk(0x03, 3, table);
  if (!heights.empty()) {
    for (std::uint16_t y = 0; y < side; ++y) {
      mapfix::P row;
      for (std::uint16_t x = 0; x < side; ++x) row.u16(heights[std::size_t{y} * side + x]);
      m.chunk(mapfix::slot_id(y), 1, row);
    }
  }
  return m.bytes;
}

}  // namespace

TEST(BuildScene, OptionChecksComeFirstTheScaleBeforeTheTick) {
  const World w = world_of(4);
  struct Case {
    TerrainScale scale;
    std::uint32_t per_second;
    const char* message;
  } cases[] = {
      {{INFINITY, 0.0625f}, 0, "terrain scale has a non-finite field"},
      {{1.0f, NAN}, 40, "terrain scale has a non-finite field"},
      {{1.0f, 0.0625f}, 0, "ticks_per_second must be at least 1"},
  };
  for (const Case& c : cases) {
    SceneBuildOptions o;
    o.terrain_scale = c.scale;
    o.ticks_per_second = c.per_second;
    o.content.object = MeshSource{"missing.obj", std::nullopt};  // never reached
    EXPECT_EQ(failure(build_scene(w, o)), (std::pair{ErrorKind::Schema, std::vector<std::string>{c.message}}))
        << c.message;
  }
}

TEST(BuildScene, TerrainOnlyWorldCountsOneNodeAndFramesTheTerrain) {
  const Scene s = built(world_of(64));
  SceneStats expected;
  expected.nodes = 1;
  expected.terrain_nodes = 1;
  expected.terrain_cells = 4096;
  expected.meshes = 1;
  expected.submeshes = 1;
  expected.materials = 1;
  expected.unique_vertices = terrain_vertices(64);
  expected.drawn_vertices = terrain_vertices(64);
  expected.drawn_triangles = terrain_triangles(64);
  EXPECT_EQ(s.stats, expected);
  ASSERT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.nodes[0], (Node{"terrain", 0, Mat4::identity(), false, NodeKind::Terrain}));
  EXPECT_EQ(s.meshes[0]->name, "terrain 64x64");
  Material terrain = Material::from_block("terrain", std::nullopt, {});
  terrain.color = {0.45f, 0.52f, 0.36f, 1.0f};
  EXPECT_EQ(s.materials, std::vector<Material>{terrain});
  const auto box = s.bounds();
  ASSERT_TRUE(box);
  EXPECT_EQ(s.camera, framed(box->first, box->second));
}

TEST(BuildScene, AnEmptyWorldGetsTheUnitBoxCamera) {
  const Scene s = built(world_of(0));
  EXPECT_TRUE(s.nodes.empty() && s.meshes.empty());
  EXPECT_EQ(s.stats, SceneStats{});
  const float r = std::sqrt(3.0f);
  const float d = r / 0.41421357f * 1.2f;
  EXPECT_EQ(s.camera.name, "auto");
  EXPECT_FLOAT_EQ(s.camera.eye.y, 0.75f * r);
  EXPECT_FLOAT_EQ(s.camera.eye.z, -d);
  EXPECT_EQ(s.camera.eye.x, 0.0f);
  EXPECT_EQ(s.camera.target, (Vec3{0, 0, 0}));
  EXPECT_EQ(s.camera.near, 0.05f);
  EXPECT_FLOAT_EQ(s.camera.far, 4 * r + d);
  EXPECT_EQ(s.notes.size(), 6u);
}

TEST(BuildScene, PlaceholdersStandAtTheirCellsHeights) {
  // Figures 7 and 3 live, 5 has no owner, 9 stands outside the map.
  World w = world_of(16, {{7, 3, 5, 1}, {5, 1, 1, 0xFFFF}, {3, 2, 2, 2}, {9, 20, 20, 1}});
  w.grid.heights[5 * 16 + 3] = 32;
  SceneBuildOptions o;
  o.placeholder = true;
  const Scene s = built(w, o);
  ASSERT_EQ(s.nodes.size(), 4u);
  std::vector<std::string> names;
  for (const Node& n : s.nodes) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"terrain", "object 3", "object 7", "object 9"}));
  EXPECT_EQ(origin_of(s.nodes[2]), (Vec3{3.0f, 2.0f, 5.0f}));
  EXPECT_EQ(origin_of(s.nodes[3]), (Vec3{20.0f, 0.0f, 20.0f}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(s.nodes[i].mesh, 1u);
    EXPECT_EQ(s.nodes[i].kind, NodeKind::Object);
    EXPECT_FALSE(s.nodes[i].skinned);
  }
  EXPECT_EQ(s.meshes[1]->name, "placeholder");

  // Three placements of the cube: 24 vertices and 12 triangles each.
  SceneStats expected;
  expected.entities = 3;
  expected.nodes = 4;
  expected.terrain_nodes = 1;
  expected.terrain_cells = 256;
  expected.object_nodes = 3;
  expected.figures_without_mesh = 3;
  expected.meshes = 2;
  expected.submeshes = 2;
  expected.materials = 2;
  expected.unique_vertices = terrain_vertices(16) + 24;
  expected.drawn_vertices = terrain_vertices(16) + 72;
  expected.drawn_triangles = terrain_triangles(16) + 36;
  EXPECT_EQ(s.stats, expected);

  // Without the placeholder nothing stands there and the placements count
  // as without mesh.
  const Scene bare = built(w);
  EXPECT_EQ(bare.nodes.size(), 1u);
  EXPECT_EQ(bare.stats.entities_without_mesh, 3u);
  EXPECT_EQ(bare.stats.object_nodes, 0u);
}

TEST(BuildScene, WithoutPlacementsTheObjectIsAddedAndTheFigureNotRead) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  SceneBuildOptions o;
  o.content.object = MeshSource{files.mesh, std::nullopt};
  o.content.figure = FigureAssets{dir.path() / "absent.msb", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const Scene s = built(world_of(8), o);
  EXPECT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.stats.meshes, 2u);
  EXPECT_EQ(s.stats.materials, 3u);  // the terrain's and the object's two
  EXPECT_EQ(s.stats.figure_nodes, 0u);
  EXPECT_EQ(s.stats.figures_without_mesh, 0u);

  // With a placement the bad figure path fails the build.
  const auto failed = build_scene(world_of(8, {{1, 1, 1, 1}}), o);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().context().at(0), (dir.path() / "absent.msb").string());
}

TEST(BuildScene, FiguresShareOneModelAndCountTheirReasonOnce) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  SceneBuildOptions o;
  o.content.figure = FigureAssets{files.mesh, files.skin, files.skeleton, std::nullopt, std::nullopt};
  const Scene s = built(world_of(8, {{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 2, 0, 1}, {4, 3, 0, 1}, {5, 4, 0, 1}}), o);
  EXPECT_EQ(s.stats.figure_nodes, 5u);
  EXPECT_EQ(s.stats.unskinned_figures, 5u);
  EXPECT_EQ(s.stats.skinned_figures, 0u);
  EXPECT_EQ(s.stats.skinned_vertices, 5 * figfiles::kWeightedVertices);
  EXPECT_EQ(s.stats.unskinned_reasons, std::vector<std::string>{std::string(reasons::kNoClip)});
  EXPECT_EQ(s.stats.entities_without_mesh, 5u);
  EXPECT_EQ(s.stats.meshes, 2u);  // the terrain and one figure
  EXPECT_EQ(s.stats.materials, 3u);
  ASSERT_EQ(s.nodes.size(), 6u);
  for (std::size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(s.nodes[i].name, "figure " + std::to_string(i));
    EXPECT_EQ(s.nodes[i].mesh, 1u);
    EXPECT_EQ(s.nodes[i].kind, NodeKind::Figure);
    EXPECT_FALSE(s.nodes[i].skinned);
  }

  // With the clip they are drawn skinned, after the object nodes.
  o.content.figure->animation = files.animation;
  o.placeholder = true;
  const Scene posed = built(world_of(8, {{4, 1, 1, 1}, {2, 2, 2, 1}}), o);
  std::vector<std::string> names;
  for (const Node& n : posed.nodes) names.push_back(n.name + (n.skinned ? " skinned" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"terrain", "object 2", "object 4", "figure 2 skinned",
                                             "figure 4 skinned"}));
  EXPECT_EQ(posed.stats.skinned_figures, 2u);
  EXPECT_TRUE(posed.stats.unskinned_reasons.empty());
  EXPECT_EQ(posed.stats.skinned_vertices, 2 * figfiles::kWeightedVertices);

  // A figure without any asset set of its own is counted under the
  // builder's text only when the model gives none; the model always does.
  o.content.figure = FigureAssets{files.mesh, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const Scene plain = built(world_of(8, {{4, 1, 1, 1}}), o);
  EXPECT_EQ(plain.stats.unskinned_reasons, std::vector<std::string>{std::string(reasons::kBindingIncomplete)});
}

TEST(BuildScene, CallerCameraIsValidatedAndKept) {
  const World w = world_of(4);
  SceneBuildOptions o;
  o.camera = rw_render::camera::CameraSpec{"review", {0, 5, -5}, {0, 0, 0}, {0, 1, 0}, 60, 0.1f, 100};
  EXPECT_EQ(built(w, o).camera, *o.camera);
  o.camera->target = o.camera->eye;
  EXPECT_EQ(failure(build_scene(w, o)),
            (std::pair{ErrorKind::Schema,
                       std::vector<std::string>{"camera eye and target coincide; the view direction is undefined"}}));
}

TEST(BuildScene, TerrainTextureAndTerrainErrors) {
  support::TempDir dir;
  support::write_file(dir.path() / "grass.tga", support::tga(1, 1, {1, 2, 3, 255}));
  SceneBuildOptions o;
  o.content.terrain_texture = dir.path() / "grass.tga";
  const Scene s = built(world_of(4), o);
  EXPECT_EQ(s.materials.at(0).texture, 0u);
  EXPECT_EQ(s.textures.at(0).name, "grass.tga");
  EXPECT_EQ(s.stats.materials_textured, 1u);
  EXPECT_EQ(s.stats.textures, 1u);

  o.content.terrain_texture = dir.path() / "none.tga";
  EXPECT_FALSE(build_scene(world_of(4), o));
  // The terrain mesh's own refusal passes unchanged.
  const World huge(rw_game::map::MapGrid::flat(1025), rw_game::job::JobTable{});
  EXPECT_EQ(failure(build_scene(huge, {})),
            (std::pair{ErrorKind::Limit, std::vector<std::string>{"terrain grid 1025x1025 exceeds the 1024-cell side limit"}}));
}

TEST(BuildScene, NotesAreTheSixInOrder) {
  const Scene s = built(world_of(2));
  ASSERT_EQ(s.notes.size(), 6u);
  EXPECT_EQ(s.notes[0].rfind("object placement is exact by construction from the map cell;", 0), 0u);
  EXPECT_EQ(s.notes[1], "no map placement word is an established mesh or figure id, so the drawn mesh is named by "
                        "the caller");
  EXPECT_EQ(s.notes[2].rfind("the .bor bone hierarchy (F) is established as a parent index", 0), 0u);
  EXPECT_EQ(s.notes[3],
            "a material block's texture stem is resolved by the engine's own order: the plain <stem>.dds/.tga first, "
            "then the highest shipped <stem>_l<level> mip level (a level is a resolution, 2^level pixels square), as "
            "the retail engine's texture page lookup does (evidence/wave-p-11-texture-pages.md)");
  EXPECT_EQ(s.notes[4].rfind("a material block's UV tiling factor (TilingU at +0x0E)", 0), 0u);
  EXPECT_EQ(s.notes[5].rfind("a material block's second texture stage (name at 0x62, tiling at 0x5E;", 0), 0u);
}

TEST(WorldFromMapFile, BuildsAnEmptyWorldOrFailsOnTheMapPath) {
  support::TempDir dir;
  std::vector<std::uint16_t> heights(16 * 16, 16);
  heights[5 * 16 + 3] = 32;
  support::write_file(dir.path() / "vale.map", map_file(16, heights));
  auto w = world_from_map_file(dir.path() / "vale.map");
  ASSERT_TRUE(w) << w.error().display();
  EXPECT_EQ(w->tick, 0u);
  EXPECT_TRUE(w->figures.empty());
  EXPECT_EQ(w->grid.edge, 16);
  const Scene s = built(*w);
  EXPECT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.stats.terrain_cells, 256u);
  // The heights reach the terrain: vertex (3, 5) stands at 32 units.
  EXPECT_EQ(s.meshes[0]->vertices.at(5 * 16 + 3).position[1], 2.0f);
  EXPECT_EQ(s.meshes[0]->vertices.at(0).position[1], 1.0f);

  const fs::path no_layer = dir.path() / "flat.map";
  support::write_file(no_layer, map_file(16, {}, false));
  EXPECT_EQ(failure(world_from_map_file(no_layer)),
            (std::pair{ErrorKind::Parse,
                       std::vector<std::string>{no_layer.string(), "the map has no tile layer (chunk 0x2)"}}));
  // The map reader's own errors pass unchanged.
  support::write_file(dir.path() / "junk.map", {1, 2, 3});
  const auto junk = world_from_map_file(dir.path() / "junk.map");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().display(), rw_map::MapDocument::load(dir.path() / "junk.map").error().display());
}
