#include "rw/render/environment/field.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "rw/render/environment/half.hpp"
#include "rw/render/scene/scene.hpp"

namespace {

using rw_render::water::WaterCell;
using rw_render::water::WaterField;

constexpr float kSea = 2.58f;

struct Heights {
  std::uint32_t side;
  std::vector<std::uint16_t> words;
  Heights(std::uint32_t s, std::uint16_t word) : side(s), words(std::size_t{s} * s, word) {}
  void set(std::uint32_t x, std::uint32_t z, std::uint16_t word) { words[std::size_t{z} * side + x] = word; }
  WaterField field(const std::vector<WaterCell>& lakes = {}) const {
    return WaterField::make(side, words, lakes, kSea);
  }
};

std::size_t at(const WaterField& f, std::uint32_t c, std::uint32_t r) { return std::size_t{r} * f.side() + c; }

TEST(HalfFloat, RoundsToNearestEvenAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, std::uint16_t>> cases{
      {0.0f, 0x0000},         {-0.0f, 0x8000},        {1.0f, 0x3C00},
      {-2.0f, 0xC000},        {0.5f, 0x3800},         {65504.0f, 0x7BFF},
      {65503.0f, 0x7BFF},     {65519.0f, 0x7BFF},     {1e9f, 0x7BFF},
      {-1e9f, 0xFBFF},        {inf, 0x7BFF},          {-inf, 0xFBFF},
      {std::nanf(""), 0x7E00}, {std::ldexp(1.0f, -14), 0x0400}, {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -25), 0x0000},  // a tie below the smallest half: to even, zero
      {std::ldexp(3.0f, -25), 0x0002},  // 1.5 steps: to even
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // a tie: to even
      {1.0f + std::ldexp(3.0f, -11), 0x3C02},  {1.0f + std::ldexp(1.0f, -10), 0x3C01},
      {std::ldexp(1.0f, -30), 0x0000},
  };
  for (const auto& [value, word] : cases) {
    EXPECT_EQ(rw_render::half::nearest_saturating(value), word) << value;
  }
}

TEST(WaterField, AMapWithoutLakesHasTheSeaWhereTheBottomLiesBelowIt) {
  // A plain at 3.0 with four low grid points at 1.0: the nine cells touching
  // them lie below the sea, the rest of the inner cells are dry.
  Heights h(5, 300);
  for (std::uint32_t x = 1; x <= 2; ++x)
    for (std::uint32_t z = 1; z <= 2; ++z) h.set(x, z, 100);
  const WaterField f = h.field();

  EXPECT_EQ(f.level(), std::vector<float>(25, kSea));
  EXPECT_EQ(f.lake(), std::vector<std::uint8_t>(25, 0));
  EXPECT_EQ(f.plane_levels(), std::vector<float>{kSea});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wet;  // (c, r)
  for (const auto& p : f.wet_cells()) {
    EXPECT_EQ(p[1], kSea);
    wet.emplace_back(static_cast<std::uint32_t>(p[0] / 1.4f), static_cast<std::uint32_t>(p[2] / 1.4f));
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
  for (std::uint32_t r = 0; r < 5; ++r)
    for (std::uint32_t c = 0; c < 5; ++c)
      if ((r <= 2 && c <= 2) || r == 4 || c == 4) expected.emplace_back(c, r);
  EXPECT_EQ(wet, expected);
  EXPECT_FLOAT_EQ(f.wet_cells()[0][0], 0.7f);

  // Shore distances: 0 on dry cells, chamfer steps elsewhere.
  EXPECT_EQ(f.shore()[at(f, 3, 0)], 0.0f);
  EXPECT_FLOAT_EQ(f.shore()[at(f, 2, 2)], 1.4f);
  EXPECT_FLOAT_EQ(f.shore()[at(f, 1, 1)], 2.8f);
  EXPECT_FLOAT_EQ(f.shore()[at(f, 0, 0)], 4.2f);
  EXPECT_FLOAT_EQ(f.shore()[at(f, 4, 4)], 1.9798989f);
  EXPECT_FLOAT_EQ(f.bottom(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(f.bottom(0, 0), 2.5f);
}

TEST(WaterField, TheVoidSinksTheBottomAndShoresStopAtSixty) {
  Heights h(40, 0);
  const WaterField f = h.field();
  EXPECT_FLOAT_EQ(f.bottom(3, 3), -1004.0f);
  EXPECT_EQ(f.wet_cells().size(), 1600u);
  EXPECT_EQ(f.shore(), std::vector<float>(1600, 60.0f));
  const auto texels = f.level_texels();
  ASSERT_EQ(texels.size(), 1600u * 4);
  EXPECT_EQ((std::vector<float>(texels.begin(), texels.begin() + 4)), (std::vector<float>{-4.0f, kSea, 1.0f, 0.0f}));

  // Half of a cell's corners in the void: s = 0, the mean ground stands.
  Heights coast(3, 200);
  coast.set(0, 0, 0);
  coast.set(1, 0, 0);
  EXPECT_FLOAT_EQ(coast.field().bottom(0, 0), (-4.0f - 4.0f + 2.0f + 2.0f) / 4);
  // Three quarters: s = 0.5, sunk by 500.
  coast.set(0, 1, 0);
  EXPECT_FLOAT_EQ(coast.field().bottom(0, 0), (-12.0f + 2.0f) / 4 - 500.0f);
}

TEST(WaterField, LakesSetLevelsAndListDistinctPlaneLevelsUpToEight) {
  Heights h(4, 100);
  const std::vector<float> levels{2.6f, 3.0f, 3.03f, 4, 5, 6, 7, 8, 9, 10};
  std::vector<WaterCell> lakes;
  for (std::size_t i = 0; i < levels.size(); ++i) lakes.push_back({i % 4, i / 4, levels[i]});
  lakes.push_back({0, 0, 2.61f});  // later entries overwrite
  lakes.push_back({4, 0, 50.0f});  // off the map
  const WaterField f = h.field(lakes);
  EXPECT_EQ(f.plane_levels(), (std::vector<float>{kSea, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(f.level()[0], 2.61f);
  EXPECT_EQ(f.level()[9], 10.0f);
  EXPECT_EQ(f.level()[10], kSea);
  EXPECT_EQ(std::count(f.lake().begin(), f.lake().end(), 1), 10);
  const auto texels = f.level_texels();
  EXPECT_EQ((std::vector<float>(texels.begin() + 4, texels.begin() + 8)), (std::vector<float>{1.0f, 3.0f, 0.0f, 1.0f}));
}

TEST(WaterField, BoxesPerTileThenTheOpenSea) {
  Heights h(40, 300);  // dry inside
  const WaterField f = h.field({{2, 3, 3.5f}, {20, 1, 4.0f}, {17, 2, 3.2f}, {21, 2, 3.1f}});
  const auto& boxes = f.water_boxes();
  // The first lake cell lies in tile (0, 0), the other three in (1, 0); the
  // last row and column fill tiles (*, 2) and (2, *); the open sea has 21 × 21
  // squares (none inside a 56-unit map).
  // Tiles in order: (0, 0), (0, 2), (1, 0), (1, 2), (2, 0), (2, 1), (2, 2).
  using Box = WaterField::Box;
  ASSERT_EQ(boxes.size(), 7u + 441u);
  const auto expect_box = [](const Box& got, const Box& want) {
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << k;
  };
  expect_box(boxes[0], Box{2.8f, 3.5f, 4.2f, 4.2f, 3.5f, 5.6f});
  expect_box(boxes[2], Box{17 * 1.4f, 3.1f, 1.4f, 22 * 1.4f, 4.0f, 3 * 1.4f});
  expect_box(boxes[1], Box{0, kSea, 39 * 1.4f, 16 * 1.4f, kSea, 40 * 1.4f});
  const std::size_t sea_first = boxes.size() - 441;
  EXPECT_EQ(boxes[sea_first], (Box{-2560, kSea, -2560, -2304, kSea, -2304}));
  EXPECT_EQ(boxes.back(), (Box{2560, kSea, 2560, 2816, kSea, 2816}));

  // A 280-unit map holds one whole square: 22 × 22 − 1.
  const WaterField big = Heights(200, 300).field();
  std::size_t sea = 0;
  for (const auto& b : big.water_boxes()) sea += (b[3] - b[0] == 256.0f) ? 1 : 0;
  EXPECT_EQ(sea, 483u);
  for (const auto& b : big.water_boxes()) EXPECT_FALSE(b[0] == 0 && b[2] == 0 && b[3] == 256.0f);
}

TEST(WaterField, DepthsAndReflectionPlanes) {
  Heights h(5, 300);
  h.set(4, 4, 0);
  const WaterField f = h.field({{1, 1, 3.5f}});
  for (const auto& [x, z] : std::vector<std::pair<float, float>>{
           {1.4f * 4, 1.0f}, {1.0f, 1.4f * 4}, {100, 1}, {-0.01f, 1}, {1, -5}, {NAN, 1}, {1, INFINITY}}) {
    EXPECT_EQ(f.depth_at(x, z), 1000.0f) << x << "," << z;
  }
  EXPECT_FLOAT_EQ(f.depth_at(1.4f * 1.5f, 1.4f * 1.5f), 0.5f);
  EXPECT_FLOAT_EQ(f.depth_at(0.7f, 0.7f), kSea - 3.0f);
  // Bilinear towards the void corner: ground 3 · 3/4 − 4/4 = 1.25, void 1/4.
  EXPECT_NEAR(f.depth_at(1.4f * 3.5f, 1.4f * 3.5f), kSea - 1.25f, 1e-5f);

  // Over the lake: its level; over dry land: the nearest wet centre's.
  EXPECT_EQ(f.reflection_plane({1.4f * 1.5f, 0, 1.4f * 1.5f}), 3.5f);
  EXPECT_EQ(f.reflection_plane({0.7f, 3.5f, 0.7f}), 3.5f);
  EXPECT_EQ(f.reflection_plane({1.4f * 3.5f, 2.58f, 1.4f * 4.5f}), kSea);
  EXPECT_EQ(WaterField::make(0, {}, {}, kSea).reflection_plane({0, 0, 0}), 0.0f);
}

TEST(WaterField, PlaneHitsCountRaysLandingOnEachLevel) {
  Heights h(20, 0);  // open water everywhere
  const WaterField f = h.field({{10, 10, 3.0f}});
  ASSERT_EQ(f.plane_levels(), (std::vector<float>{kSea, 3.0f}));
  using P = WaterField::Point;
  // Looking up: no ray goes down.
  for (const auto& [level, hits] : f.reflection_plane_hits(P{0, 1, 0}, P{1, 0, 0}, 0.5f, P{0, 0, -1}, 0.5f,
                                                           P{14, 10, 14})) {
    EXPECT_EQ(hits, 0u) << level;
  }
  // Looking straight down over open sea with a narrow view: every ray lands on it.
  const auto down = f.reflection_plane_hits(P{0, -1, 0}, P{1, 0, 0}, 0.1f, P{0, 0, 1}, 0.1f, P{5, 50, 5});
  EXPECT_EQ(down, (std::vector<std::pair<float, std::uint32_t>>{{kSea, 35}, {3.0f, 0}}));
  // Straight down over the lake cell with a view narrow enough to stay in it.
  const auto lake = f.reflection_plane_hits(P{0, -1, 0}, P{1, 0, 0}, 0.001f, P{0, 0, 1}, 0.001f,
                                            P{14.7f, 20, 14.7f});
  EXPECT_EQ(lake, (std::vector<std::pair<float, std::uint32_t>>{{kSea, 0}, {3.0f, 35}}));
}

TEST(WaterField, BoxesHideOnlyBehindWallsTwoGridPointsWide) {
  const WaterField::Box box{16, 3, 10, 18, 3, 18};
  const WaterField::Point eye{2, 10, 14};
  EXPECT_FALSE(Heights(20, 300).field().box_hidden_from(eye, box));

  Heights ridge(20, 300);
  for (std::uint32_t z = 0; z < 20; ++z) ridge.set(8, z, 60000);
  EXPECT_FALSE(ridge.field().box_hidden_from(eye, box));

  Heights wall = ridge;
  for (std::uint32_t z = 0; z < 20; ++z) wall.set(9, z, 60000);
  EXPECT_TRUE(wall.field().box_hidden_from(eye, box));
  // A gap where the lines to the far row of targets cross hides nothing.
  for (std::uint32_t z = 9; z <= 14; ++z)
    for (std::uint32_t x : {8u, 9u}) wall.set(x, z, 300);
  EXPECT_FALSE(wall.field().box_hidden_from(eye, box));
}

TEST(WaterField, ShoreTexelsEncodeDistancesAndOneSidedGradientsAtTheEdge) {
  const WaterField f = Heights(4, 300).field();  // inner cells dry, last row and column wet
  const auto texels = f.shore_texels();
  ASSERT_EQ(texels.size(), 16u * 4);
  const auto cell = [&](std::uint32_t c, std::uint32_t r) {
    const std::size_t i = (std::size_t{r} * 4 + c) * 4;
    return std::vector<std::uint16_t>(texels.begin() + static_cast<std::ptrdiff_t>(i),
                                      texels.begin() + static_cast<std::ptrdiff_t>(i + 4));
  };
  const auto hf = rw_render::half::nearest_saturating;
  // Last column, row 0: shore 1.4; x: (1.4 − 0) / 2.8; z: (1.4 − 1.4) / 2.8.
  EXPECT_EQ(cell(3, 0), (std::vector<std::uint16_t>{hf(1.4f), 0x3800, 0x0000, 0}));
  // Inner dry cell beside the last column: x: (1.4 − 0) / 2.8.
  EXPECT_EQ(cell(2, 1), (std::vector<std::uint16_t>{0, 0x3800, 0, 0}));
  // The corner: shore 1.9798989, both gradients one-sided.
  EXPECT_EQ(cell(3, 3), (std::vector<std::uint16_t>{hf(1.9798989f), hf((1.9798989f - 1.4f) / 2.8f),
                                                   hf((1.9798989f - 1.4f) / 2.8f), 0}));
}

TEST(WaterField, FromSceneNeedsAWholeHeightGrid) {
  rw_render::scene::Scene scene;
  EXPECT_FALSE(WaterField::from_scene(scene, kSea));
  scene.height_grid = rw_render::scene::HeightGrid{1, {300}};
  EXPECT_FALSE(WaterField::from_scene(scene, kSea));
  scene.height_grid = rw_render::scene::HeightGrid{3, std::vector<std::uint16_t>(8, 300)};
  EXPECT_FALSE(WaterField::from_scene(scene, kSea));
  scene.height_grid = rw_render::scene::HeightGrid{3, std::vector<std::uint16_t>(9, 100)};

  rw_render::scene::Mesh mesh;
  mesh.vertices = {{{0.1f, 2.0f, 1.5f}, {}, {}}, {{0.5f, 2.0f, 1.5f}, {}, {}}, {{0.1f, 2.0f, 1.8f}, {}, {}}};
  mesh.indices = {0, 1, 2};
  mesh.ranges = {{0, 3, 0}};
  rw_render::scene::Material lake;
  lake.shading = rw_render::scene::Shading::water(rw_render::scene::WaterBody::Lake, 0, 0);
  scene.materials.push_back(lake);
  scene.meshes.push_back(std::make_shared<const rw_render::scene::Mesh>(mesh));
  const auto f = WaterField::from_scene(scene, kSea);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->side(), 3u);
  EXPECT_EQ(f->lake(), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_NEAR(f->level()[3], 2.0f, 1e-6f);
}

}  // namespace
