#include "rw/render/environment/water.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "rw/render/scene/scene.hpp"
#include "rw/view/traits.hpp"
#include "scene/art_support.hpp"

namespace {

using rw_render::math::Mat4;
using rw_render::scene::Material;
using rw_render::scene::Scene;
using rw_render::scene::WaterBody;
using namespace rw_render::water;

// A square walk grid: one height word and one flag word per cell.
class Grid final : public rw_view::traits::TerrainView {
 public:
  Grid(std::uint16_t side, std::uint16_t height, std::uint16_t flags)
      : side_(side), heights_(std::size_t{side} * side, height), flags_(std::size_t{side} * side, flags) {}

  void set(std::uint16_t x, std::uint16_t y, std::uint16_t height, std::uint16_t flags) {
    heights_[at(x, y)] = height;
    flags_[at(x, y)] = flags;
  }
  std::uint16_t side() const { return side_; }

  std::uint8_t tile(std::uint16_t, std::uint16_t) const override { return 0; }
  std::uint16_t flags(std::uint16_t x, std::uint16_t y) const override { return contains(x, y) ? flags_[at(x, y)] : 0; }
  std::uint16_t height(std::uint16_t x, std::uint16_t y) const override {
    return contains(x, y) ? heights_[at(x, y)] : 0;
  }
  bool contains(std::uint16_t x, std::uint16_t y) const override { return x < side_ && y < side_; }

 private:
  std::size_t at(std::uint16_t x, std::uint16_t y) const { return std::size_t{y} * side_ + x; }
  std::uint16_t side_;
  std::vector<std::uint16_t> heights_;
  std::vector<std::uint16_t> flags_;
};

RegionSeed seed(std::uint16_t x, std::uint16_t y, std::uint16_t depth = 0, std::uint8_t kind = 0) {
  return RegionSeed{{x, y}, depth, kind};
}

std::set<Cell> cells(std::initializer_list<Cell> list) { return std::set<Cell>(list); }

const rw_render::scene::Mesh& mesh_of_node(const Scene& scene, std::string_view name) {
  const auto node = std::find_if(scene.nodes.begin(), scene.nodes.end(), [&](const auto& n) { return n.name == name; });
  EXPECT_NE(node, scene.nodes.end()) << name;
  return *scene.meshes.at(node->mesh);
}

std::vector<std::string> material_names(const Scene& scene, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < scene.materials.size(); ++i) out.push_back(scene.materials[i].name.value_or("?"));
  return out;
}

// Reference of the lakes' animation offsets, worked in 64 bits and masked.
LakeAnim reference_anim(std::uint64_t first_y, std::uint64_t level) {
  const std::uint64_t a = (31153 * first_y) & 0xFFFFFFFF;
  const std::uint64_t s = (a + level) & 0x7FFF;
  const std::uint64_t r1 = (((s * 1103515245 + 12345678) & 0xFFFFFFFF) >> 16) & 0x7FFF;
  const std::uint64_t r2 = (((r1 * 1103515245 + 12345678) & 0xFFFFFFFF) >> 16) & 0x7FFF;
  return LakeAnim{static_cast<float>(r1) / 32767.0f * 10.0f, static_cast<float>(r2) / 32767.0f * 10.0f};
}

TEST(WaterFlood, SeedsFloodBasinsAndAreSkippedWhenTheyCannotStartALake) {
  // A 10 × 10 plain at 500 with a water-flagged basin at 100..120 in
  // x 2..4, y 2..3, one basin cell unflagged and one at the level itself.
  Grid g(10, 500, 0x40);
  for (std::uint16_t x = 2; x <= 4; ++x)
    for (std::uint16_t y = 2; y <= 3; ++y) g.set(x, y, 100, 0x41);
  g.set(4, 3, 90, 0);     // dry although low: never flooded
  g.set(4, 2, 150, 0x40);  // at the level: not strictly below
  g.set(5, 4, 120, 0x40);  // low, but its only low neighbour is the dry cell: never reached
  g.set(1, 1, 120, 0x40);  // diagonal of (2, 2): reached

  struct Case {
    const char* what;
    std::vector<RegionSeed> seeds;
    std::vector<Lake> lakes;
  };
  const std::set<Cell> basin = cells({{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}});
  const std::vector<Case> cases = {
      {"a basin from its seed, diagonals included", {seed(2, 2, 50)}, {{basin, 150, 0}}},
      {"a second seed in the flooded basin is skipped", {seed(2, 2, 50), seed(3, 3, 400, 1)}, {{basin, 150, 0}}},
      {"kinds above 3 are ignored", {seed(2, 2, 50, 4)}, {}},
      {"kind 3 is water", {seed(2, 2, 50, 3)}, {{basin, 150, 3}}},
      {"a seed outside the map", {seed(10, 2, 50), seed(2, 60000, 50)}, {}},
      {"a seed on a dry cell", {seed(4, 3, 50)}, {}},
      {"depth 0 and no lower neighbour give one cell", {seed(8, 8)}, {{cells({{8, 8}}), 500, 0}}},
      {"a later flood may run over an earlier lake",
       {seed(1, 1), seed(4, 2, 10)},
       {{basin, 120, 0}, {cells({{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}}), 160, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lakes(g, c.seeds), c.lakes) << c.what;
  }
}

TEST(WaterFlood, TheLevelIsSummedWithoutWrapping) {
  Grid g(4, 65000, 0x40);
  g.set(1, 1, 65535, 0x40);
  const auto found = lakes(g, std::vector{seed(1, 1, 65535)});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].level, 131070u);
  EXPECT_EQ(found[0].cells.size(), 16u);  // every other cell lies below
}

TEST(LakeAnim, OffsetsFollowTheFirstCellsRowAndTheLevel) {
  for (const auto& [first, level] : std::vector<std::pair<Cell, std::uint32_t>>{
           {{7, 0}, 300}, {{0, 0}, 300}, {{3, 9}, 250}, {{1, 65535}, 131070}, {{2, 40}, 0}}) {
    Lake lake{cells({first, {static_cast<std::uint16_t>(first.x + 1), first.y}}), level, 0};
    const LakeAnim anim = LakeAnim::of(lake);
    EXPECT_EQ(anim, reference_anim(first.y, level)) << first.x << "," << first.y;
    EXPECT_GE(anim.start, 0.0f);
    EXPECT_LE(anim.start, 10.0f);
    EXPECT_GE(anim.pause, 0.0f);
    EXPECT_LE(anim.pause, 10.0f);
  }
  // In the first row only the level counts.
  EXPECT_EQ(LakeAnim::of({cells({{7, 0}}), 300, 0}), LakeAnim::of({cells({{0, 0}, {9, 9}}), 300, 0}));
  EXPECT_EQ(LakeAnim::of({{}, 300, 0}), reference_anim(0, 300));
}

TEST(LakeSurface, QuarterCellGridsCoverTwoCellsAroundTheLakeClippedAtTheEdge) {
  std::vector<rw_render::scene::Vertex> v;
  std::vector<std::uint32_t> i;
  push_lake_surface({cells({{5, 5}}), 120, 0}, 20, v, i);
  ASSERT_EQ(v.size(), 25u * 25u);
  ASSERT_EQ(i.size(), 25u * 96u);
  // The first covered cell is (3, 3); its first square's triangles.
  EXPECT_EQ(std::vector<std::uint32_t>(i.begin(), i.begin() + 6), (std::vector<std::uint32_t>{0, 5, 1, 1, 5, 6}));
  EXPECT_FLOAT_EQ(v[0].position[0], 1.4f * 3);
  EXPECT_FLOAT_EQ(v[0].position[1], 1.2f);
  EXPECT_FLOAT_EQ(v[0].position[2], 1.4f * 3);
  EXPECT_FLOAT_EQ(v[6].position[0], 1.4f * 3.25f);
  EXPECT_FLOAT_EQ(v[6].position[2], 1.4f * 3.25f);
  EXPECT_FLOAT_EQ(v[6].uv[0], 3.25f);
  EXPECT_EQ(v[6].normal, (std::array<float, 3>{0, 1, 0}));
  // Cells run by x first: the second cell is (3, 4), then (3, 5).
  EXPECT_FLOAT_EQ(v[25].position[0], 1.4f * 3);
  EXPECT_FLOAT_EQ(v[25].position[2], 1.4f * 4);
  // No vertex is shared between cells.
  EXPECT_EQ(*std::max_element(i.begin(), i.end()), v.size() - 1);

  struct Case {
    Cell cell;
    std::uint16_t side;
    std::size_t covered;
  };
  for (const Case& c : std::vector<Case>{{{0, 0}, 6, 9}, {{5, 5}, 6, 4}, {{4, 0}, 6, 9}, {{0, 0}, 1, 0}, {{0, 0}, 2, 1}}) {
    v.clear();
    i.clear();
    push_lake_surface({cells({c.cell}), 0, 0}, c.side, v, i);
    EXPECT_EQ(v.size(), 25 * c.covered) << c.cell.x << "," << c.cell.y << " side " << c.side;
    for (const auto& vert : v) {
      EXPECT_LE(vert.position[0], 1.4f * static_cast<float>(c.side - 1) + 1e-4f);
      EXPECT_LE(vert.position[2], 1.4f * static_cast<float>(c.side - 1) + 1e-4f);
    }
  }
}

TEST(AddWater, AMapWithoutSeedsGetsTheSeaAlone) {
  Grid g(16, 300, 0x40);
  Scene scene;
  scene.materials.resize(3);  // earlier materials shift the water's
  std::vector<Mat4> transforms(2);
  scene.nodes.resize(2);
  EXPECT_EQ(add_water({g, g.side()}, {}, nullptr, scene, transforms), 0u);

  ASSERT_EQ(scene.nodes.size(), 3u);
  EXPECT_EQ(transforms.size(), 3u);
  EXPECT_EQ(transforms.back(), Mat4::identity());
  EXPECT_EQ(scene.nodes[2].name, "water");
  EXPECT_EQ(scene.nodes[2].transform, Mat4::identity());
  const auto& mesh = mesh_of_node(scene, "water");
  EXPECT_EQ(mesh.name, "water");
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}));
  ASSERT_EQ(mesh.ranges.size(), 1u);
  EXPECT_EQ(mesh.ranges[0], (rw_render::scene::SubMeshRange{0, 6, 3}));
  const float s = 1.4f * 16;
  EXPECT_EQ(mesh.vertices[0].position, (std::array<float, 3>{-2 * s, 2.58f, -2 * s}));
  EXPECT_EQ(mesh.vertices[3].position, (std::array<float, 3>{3 * s, 2.58f, 3 * s}));
  EXPECT_FLOAT_EQ(mesh.vertices[3].uv[0], 3 * s / 1.4f);
  EXPECT_FALSE(mesh.skin);

  EXPECT_EQ(material_names(scene, 3), std::vector<std::string>{"sea"});
  const Material& sea = scene.materials[3];
  EXPECT_EQ(sea.color, (std::array<float, 4>{70 / 255.0f, 80 / 255.0f, 80 / 255.0f, 1}));
  ASSERT_TRUE(sea.shading);
  EXPECT_EQ(*sea.shading, rw_render::scene::Shading::water(WaterBody::Sea, 0, 0));
  EXPECT_EQ(sea.blend.value, 2);
  EXPECT_FALSE(sea.depth_write);
  EXPECT_FALSE(sea.texture);
  EXPECT_FALSE(sea.water_level);
  EXPECT_FALSE(scene.environment);  // no art store: left as it was
}

TEST(AddWater, LakesGiveTwoRangesAndTwoMaterialsEachAroundTheSea) {
  // Two one-cell lakes and a lava lake.
  Grid g(12, 400, 0x40);
  g.set(2, 2, 200, 0x40);
  g.set(6, 8, 200, 0x40);
  const std::vector<RegionSeed> seeds{seed(2, 2, 30), seed(8, 3, 0, 2), seed(6, 8, 70, 1)};
  Scene scene;
  std::vector<Mat4> transforms;
  EXPECT_EQ(add_water({g, g.side()}, seeds, nullptr, scene, transforms), 3u);

  EXPECT_EQ(material_names(scene, 0),
            (std::vector<std::string>{"lake", "lake", "sea", "lake_second", "lake_second", "lava"}));
  const auto found = lakes(g, seeds);
  const LakeAnim first = LakeAnim::of(found[0]);
  const LakeAnim second = LakeAnim::of(found[2]);
  const auto shading = [&](std::size_t m) { return *scene.materials[m].shading; };
  EXPECT_EQ(shading(0), rw_render::scene::Shading::water(WaterBody::Lake, first.start, first.pause));
  EXPECT_EQ(shading(1), rw_render::scene::Shading::water(WaterBody::Lake, second.start, second.pause));
  EXPECT_EQ(shading(3), rw_render::scene::Shading::water(WaterBody::LakeSecondPass, first.start, first.pause));
  EXPECT_EQ(shading(4), rw_render::scene::Shading::water(WaterBody::LakeSecondPass, second.start, second.pause));
  EXPECT_EQ(scene.materials[0].color, (std::array<float, 4>{50 / 255.0f, 60 / 255.0f, 1, 200 / 255.0f}));

  const auto& water = mesh_of_node(scene, "water");
  ASSERT_EQ(water.ranges.size(), 5u);
  EXPECT_EQ(water.ranges[0], (rw_render::scene::SubMeshRange{0, 25 * 96, 0}));
  EXPECT_EQ(water.ranges[1], (rw_render::scene::SubMeshRange{25 * 96, 25 * 96, 1}));
  EXPECT_EQ(water.ranges[2], (rw_render::scene::SubMeshRange{50 * 96, 6, 2}));
  EXPECT_EQ(water.ranges[3], (rw_render::scene::SubMeshRange{0, 25 * 96, 3}));
  EXPECT_EQ(water.ranges[4], (rw_render::scene::SubMeshRange{25 * 96, 25 * 96, 4}));
  EXPECT_FLOAT_EQ(water.vertices[0].position[1], 2.3f);
  EXPECT_FLOAT_EQ(water.vertices[25 * 25].position[1], 2.7f);

  ASSERT_EQ(scene.nodes.size(), 2u);
  EXPECT_EQ(transforms.size(), 2u);
  EXPECT_EQ(scene.nodes[1].name, "lava");
  const auto& lava = mesh_of_node(scene, "lava");
  EXPECT_EQ(lava.name, "lava");
  ASSERT_EQ(lava.ranges.size(), 1u);
  EXPECT_EQ(lava.ranges[0], (rw_render::scene::SubMeshRange{0, 25 * 96, 5}));
  const Material& m = scene.materials[5];
  EXPECT_FALSE(m.shading);
  EXPECT_FALSE(m.texture);
  EXPECT_TRUE(m.depth_write);
  EXPECT_EQ(m.blend.value, 0);
  EXPECT_FLOAT_EQ(m.uv_scale[0], 0.11570247f);
  EXPECT_EQ(m.color, (std::array<float, 4>{1, 1, 1, 1}));
}

TEST(AddWater, LavaAloneKeepsTheSeaAndTakesItsTextureFromTheArtStore) {
  art_support::GameFolder game;
  art_support::add_minimal_tables(game);
  std::vector<std::uint8_t> texels(4 * 4 * 4, 255);
  texels[3] = 0;  // one hole: a cut-out picture
  game.add("texture/landscape_lake_lava1.tga", support::tga(4, 4, texels));
  const auto art = art_support::make_art(game);

  Grid g(8, 100, 0x40);
  Scene scene;
  scene.textures.resize(1);
  std::vector<Mat4> transforms;
  EXPECT_EQ(add_water({g, g.side()}, std::vector{seed(3, 3, 0, 2)}, &art, scene, transforms), 1u);

  EXPECT_EQ(material_names(scene, 0), (std::vector<std::string>{"sea", "lava"}));
  EXPECT_EQ(mesh_of_node(scene, "water").ranges.size(), 1u);
  ASSERT_EQ(scene.textures.size(), 2u);
  EXPECT_EQ(scene.materials[1].texture, std::optional<std::size_t>{1});
  ASSERT_TRUE(scene.textures[1].verdicts);
  EXPECT_TRUE(scene.textures[1].verdicts->cut_out);
  ASSERT_TRUE(scene.environment);  // replaced, though the store has none of its textures
  EXPECT_FALSE(scene.environment->lake_frames);
}

TEST(WaterCells, EveryCoveredCellOncePerLakeAtItsHeight) {
  Grid g(12, 400, 0x40);
  g.set(3, 3, 200, 0x40);
  g.set(5, 3, 200, 0x40);
  // Two one-cell lakes two cells apart overlap in their margins; lava is
  // not water.
  const std::vector<RegionSeed> seeds{seed(3, 3, 50), seed(5, 3, 100), seed(9, 9, 0, 2)};
  Scene scene;
  std::vector<Mat4> transforms;
  add_water({g, g.side()}, seeds, nullptr, scene, transforms);

  const std::vector<WaterCell> found = water_cells(scene);
  // Levels rounded to hundredths: a centroid's height is summed in thirds.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<int>> by_cell;
  for (const WaterCell& c : found) by_cell[{c.x, c.z}].push_back(static_cast<int>(std::lround(c.level * 100)));
  ASSERT_EQ(found.size(), 50u);
  EXPECT_EQ(by_cell.size(), 35u);
  EXPECT_EQ(by_cell.at({1, 1}), std::vector<int>{250});
  EXPECT_EQ(by_cell.at({7, 5}), std::vector<int>{300});
  EXPECT_EQ(by_cell.at({4, 4}), (std::vector<int>{250, 300}));
  EXPECT_FALSE(by_cell.contains({9, 9}));
  // In mesh, range and triangle order: the first lake's cells first, by x.
  EXPECT_EQ(std::pair(found.front().x, found.front().z), (std::pair<std::size_t, std::size_t>(1, 1)));
  EXPECT_EQ(std::pair(found[5].x, found[5].z), (std::pair<std::size_t, std::size_t>(2, 1)));
  EXPECT_NEAR(found[5].level, 2.5f, 1e-5f);
}

TEST(WaterCells, RangesThatDoNotFitAreSkippedAndOwnLevelsCount) {
  Scene scene;
  rw_render::scene::Mesh mesh;
  const auto at = [](float x, float y, float z) { return rw_render::scene::Vertex{{x, y, z}, {0, 1, 0}, {0, 0}}; };
  mesh.vertices = {at(0.1f, 1, 0.1f), at(0.5f, 1, 0.1f), at(0.1f, 1, 0.5f), at(-3, 2, 0), at(-2, 2, 0),
                   at(-3, 2, 1), at(NAN, 0, 0)};
  mesh.indices = {0, 1, 2, 3, 4, 5, 0, 1, 99, 0, 1, 6, 0, 1};
  Material lake;
  lake.shading = rw_render::scene::Shading::water(WaterBody::Lake, 0, 0);
  Material second = lake;
  second.shading->body = WaterBody::LakeSecondPass;
  Material own;
  own.water_level = 4.0f;
  scene.materials = {lake, second, own, Material{}};
  mesh.ranges = {
      {0, 12, 0},   // a whole triangle, one left of the origin, one past the vertices, one not finite
      {0, 3, 1},    // a second pass: not taken
      {0, 3, 2},    // its own level: taken
      {0, 3, 3},    // plain
      {0, 3, 9},    // no such material
      {12, 3, 0},   // past the indices
      {12, 2, 0},   // fewer than three indices
      {0, 5, 0},    // one whole triangle of a lake
  };
  scene.meshes.push_back(std::make_shared<const rw_render::scene::Mesh>(mesh));
  const std::vector<WaterCell> found = water_cells(scene);
  ASSERT_EQ(found.size(), 3u);
  for (const WaterCell& c : found) {
    EXPECT_EQ(std::pair(c.x, c.z), (std::pair<std::size_t, std::size_t>(0, 0)));
    EXPECT_NEAR(c.level, 1.0f, 1e-6f);
  }
}

}  // namespace
