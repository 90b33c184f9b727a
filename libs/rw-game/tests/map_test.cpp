#include "rw/game/map.hpp"

#include <gtest/gtest.h>

#include "grid_fixtures.hpp"

namespace {

using namespace rw_game::map;
using gridfix::MapFixture;
using gridfix::tile_entry;

const CellState& at(const MapGrid& g, std::uint16_t x, std::uint16_t y) { return g.cells[std::size_t{y} * g.edge + x]; }

TEST(FlatGrid, OpenSquareOfOneSector) {
  const MapGrid g = MapGrid::flat(4);
  ASSERT_EQ(g.cells.size(), 16u);
  ASSERT_EQ(g.tiles.size(), 255u);
  EXPECT_EQ(g.tile(7)[6], 1);
  EXPECT_EQ(g.tile(7)[7], 1);
  EXPECT_EQ(g.tile(7)[10], 10);
  EXPECT_EQ(g.tile(254)[0], 0);
  EXPECT_EQ(g.tile(255), TileEntry{});  // past the table
  for (const CellState& c : g.cells) {
    EXPECT_EQ(c.sector, 1);
    EXPECT_EQ(c.tile, 1);
    EXPECT_EQ(c.flags, 0);
  }
  EXPECT_EQ(at(g, 0, 0).path_bits, 0b1100'0001);  // directions 0, 6 and 7
  EXPECT_EQ(at(g, 1, 1).path_bits, 0xFF);
  EXPECT_TRUE(g.blockers.empty());

  const MapGrid one = MapGrid::flat(1);
  ASSERT_EQ(one.cells.size(), 1u);
  EXPECT_EQ(one.cells[0], (CellState{0, 0, 0, 1}));
  EXPECT_TRUE(MapGrid::flat(0).cells.empty());
}

TEST(FlatGrid, AccessorsOutsideTheGrid) {
  MapGrid g = MapGrid::flat(4);
  EXPECT_TRUE(g.contains(3, 3));
  EXPECT_FALSE(g.contains(4, 0));
  EXPECT_FALSE(g.contains(0, 4));
  EXPECT_EQ(g.flags(4, 0), 0);
  EXPECT_EQ(g.sector(0, 4), 0);
  EXPECT_EQ(g.cell_tile(4, 4), 0);
  EXPECT_EQ(g.height(9, 0), 0);
  EXPECT_FALSE(g.passable(4, 1));
  EXPECT_FALSE(g.set_dynamic(4, 0, 1, 1, 1));
  EXPECT_TRUE(g.set_dynamic(2, 1, 0x8004, 77, 3));
  EXPECT_EQ(at(g, 2, 1), (CellState{0x8004, 77, 3, 1}));
  EXPECT_FALSE(g.passable(2, 1));
}

TEST(GridFromMap, MissingPartsFail) {
  MapFixture f = MapFixture::open(6);
  f.with_layer = false;
  auto r = MapGrid::from_map(f.document());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "the map has no tile layer (chunk 0x2)");

  f = MapFixture::open(6);
  f.tiles.resize(35);  // one cell short: the layer does not hold what it declares
  r = MapGrid::from_map(f.document());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, MapError::Kind::NoTileLayer);

  f = MapFixture::open(6);
  f.with_table = false;
  r = MapGrid::from_map(f.document());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "the map has no tile table (chunk 3)");
  EXPECT_EQ(r.error().to_error().kind(), rw_core::ErrorKind::Parse);
}

TEST(GridFromMap, EdgeAboveTheLimitIsRefused) {
  MapFixture f = MapFixture::open(4097);
  const auto r = MapGrid::from_map(f.document());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, MapError::Kind::EdgeTooLarge);
  EXPECT_EQ(r.error().to_error().kind(), rw_core::ErrorKind::Limit);
  EXPECT_NE(r.error().display().find("4097"), std::string::npos);
}

TEST(GridFromMap, TileTableAndHeights) {
  MapFixture f = MapFixture::open(6);
  f.table[1][12] = 1;  // impassable
  f.table[1][13] = 0x5A;
  f.heights.assign(36, 0);
  f.heights[2 * 6 + 3] = 777;
  f.table_version = 2;  // older tables mark no tile impassable
  MapGrid g = f.grid();
  EXPECT_TRUE(g.passable(2, 2));
  EXPECT_EQ(g.tile(1)[12], 0);
  EXPECT_EQ(g.tile(1)[13], 0x5A);
  EXPECT_EQ(g.tile(2), TileEntry{});  // short table
  EXPECT_EQ(g.height(3, 2), 777);
  EXPECT_EQ(g.sector(2, 2), 1);

  f.table_version = 3;
  g = f.grid();
  EXPECT_FALSE(g.passable(2, 2));
  for (const CellState& c : g.cells) {
    EXPECT_EQ(c.sector, 0);
    EXPECT_EQ(c.path_bits, 0);
    EXPECT_NE(c.flags & TERRAIN_CLOSED, 0);
  }
}

TEST(GridFromMap, TileIndexPastTheTable) {
  // Every cell groups as tile 255: past the table its group is 0 everywhere,
  // so no border forms and the cells stay open.
  MapFixture f = MapFixture::open(6);
  f.table[1] = tile_entry(255, 9);
  const MapGrid g = f.grid();
  EXPECT_EQ(g.cell_tile(3, 3), 255);
  EXPECT_TRUE(g.passable(3, 3));
  EXPECT_EQ(g.sector(3, 3), 1);
  EXPECT_EQ(g.flags(3, 3) & (BORDER | BORDER_NEAR), 0);
  // A void tile in the layer stays closed.
  f.table[1] = tile_entry(1, 1);
  f.tile(2, 2) = 0;
  EXPECT_FALSE(f.grid().passable(2, 2));
}

TEST(GridFromMap, BorderBandsAroundAnotherGroup) {
  // Group 1 above and below one row of group 2 (row 4).
  MapFixture f = MapFixture::open(9);
  f.table = {gridfix::Entry{}, tile_entry(1, 3), tile_entry(2, 4), tile_entry(1, 3), tile_entry(2, 4)};
  for (std::uint16_t x = 0; x < 9; ++x) f.tile(x, 4) = 2;
  const MapGrid g = f.grid();
  const std::uint16_t expected_flags[9] = {0, 0, BORDER_NEAR, BORDER, BORDER, BORDER, BORDER_NEAR, 0, 0};
  const std::uint8_t expected_tile[9] = {1, 1, 3, 3, 4, 3, 3, 1, 1};
  for (std::uint16_t y = 0; y < 9; ++y) {
    for (std::uint16_t x = 0; x < 9; ++x) {
      EXPECT_EQ(g.flags(x, y) & (BORDER | BORDER_NEAR), expected_flags[y]) << x << "," << y;
      EXPECT_EQ(g.cell_tile(x, y), expected_tile[y]) << x << "," << y;
    }
  }
}

TEST(GridFromMap, ClosedAndFlaggedCells) {
  MapFixture f = MapFixture::open(12);
  f.closed = {{1, 5}, {5, 5}, {9, 9}, {10, 5}, {50, 50}};
  f.flagged = {{3, 3}, {60, 1}};
  const MapGrid g = f.grid();
  // Closed cells in the two outermost rows and columns stay open.
  EXPECT_EQ(g.flags(1, 5), MAP_CLOSED);
  EXPECT_EQ(g.flags(10, 5), MAP_CLOSED);
  EXPECT_EQ(g.flags(9, 9), MAP_CLOSED | BLOCKED | TERRAIN_CLOSED);
  EXPECT_EQ(g.flags(5, 5), MAP_CLOSED | BLOCKED | TERRAIN_CLOSED);
  EXPECT_EQ(g.flags(3, 3), FLAGGED);
  EXPECT_EQ(g.sector(5, 5), 0);
}

// A 20 x 20 map of high ground (200) with a 5 x 5 basin (10) at 8..12.
MapFixture basin_map() {
  MapFixture f = MapFixture::open(20);
  f.heights.assign(400, 200);
  for (std::uint16_t y = 8; y <= 12; ++y)
    for (std::uint16_t x = 8; x <= 12; ++x) f.heights[std::size_t{y} * 20 + x] = 10;
  f.heights[std::size_t{12} * 20 + 12] = 70;  // shallow: 70 + 50 is not below 110
  return f;
}

TEST(GridFromMap, WaterBodyFloodsBelowItsLevel) {
  MapFixture f = basin_map();
  f.seeds = {{{10, 10}, 100}};  // threshold 110
  const MapGrid g = f.grid();
  for (std::uint16_t y = 6; y <= 14; ++y) {
    for (std::uint16_t x = 6; x <= 14; ++x) {
      const bool in = x >= 8 && x <= 12 && y >= 8 && y <= 12;
      const bool ring = !in && x >= 7 && x <= 13 && y >= 7 && y <= 13;
      const std::uint16_t flags = g.flags(x, y) & (WATER | BLOCKED | SHORE);
      if (x == 12 && y == 12) {
        EXPECT_EQ(flags, WATER);
      } else if (in) {
        EXPECT_EQ(flags, WATER | BLOCKED) << x << "," << y;
      } else {
        EXPECT_EQ(flags, ring ? SHORE : 0) << x << "," << y;
      }
    }
  }
  // The shallow corner stays open and joins the dry land around it.
  EXPECT_TRUE(g.passable(12, 12));
  EXPECT_EQ(g.sector(12, 12), g.sector(0, 0));
}

TEST(GridFromMap, WaterBodiesThatCannotBeMarkedAreDropped) {
  struct Case {
    const char* name;
    std::vector<MapFixture::Seed> seeds;
    bool void_in_basin = false;
  };
  const Case cases[] = {
      {"seed four cells from the edge", {{{4, 10}, 1000}}},
      {"void cell in the basin", {{{10, 10}, 100}}, true},
      {"second body meets the first", {{{10, 10}, 100}, {{9, 9}, 100}}},
      {"seed outside the map", {{{40, 40}, 100}}},
  };
  for (const Case& c : cases) {
    MapFixture f = basin_map();
    f.seeds = c.seeds;
    if (c.void_in_basin) f.tile(11, 11) = 0;
    const MapGrid g = f.grid();
    const bool first_stays = c.seeds.size() == 2;
    std::size_t water = 0;
    for (const CellState& cell : g.cells) water += (cell.flags & WATER) != 0;
    EXPECT_EQ(water, first_stays ? 25u : 0u) << c.name;
  }
}

TEST(GridFromMap, PatchesAndCellsEnclosedAfterTerrain) {
  MapFixture f = MapFixture::open(12);
  // An inner closed cell at (8, 5), so it has no sector before patching.
  f.closed = {{8, 5}};
  // Patches close a ring around (4, 5) and flag (1, 1); (7, 5) is closed by
  // a patch next to the terrain-closed (8, 5).
  for (std::uint16_t y = 4; y <= 6; ++y)
    for (std::uint16_t x = 3; x <= 5; ++x)
      if (!(x == 4 && y == 5)) f.patches.push_back({1, {x, y}});
  f.patches.push_back({2, {1, 1}});
  f.patches.push_back({1, {7, 5}});
  f.patches.push_back({1, {99, 1}});
  const MapGrid g = f.grid();
  EXPECT_TRUE(g.passable(4, 5));
  EXPECT_EQ(g.cells[5 * 12 + 4].path_bits, 0);
  EXPECT_EQ(g.sector(4, 5), 2);  // its own sector above every other
  EXPECT_EQ(g.sector(0, 0), 1);
  EXPECT_EQ(g.flags(1, 1), FLAGGED);
  EXPECT_EQ(g.flags(3, 4), BLOCKED);
  // The terrain-closed cell touching a patch-closed one is no longer marked.
  EXPECT_EQ(g.flags(8, 5), MAP_CLOSED | BLOCKED);
}

TEST(Sectors, LabelsSaturateAtTheLast) {
  // 65,534 regions of two cells each, separated by closed cells: region k
  // gets label k up to 65,533; the last two share 0xFFFD.
  constexpr std::uint16_t kEdge = 768;
  MapGrid g = MapGrid::flat(kEdge);
  std::size_t regions = 0;
  std::vector<Cell> last_two;
  for (std::uint16_t y = 0; y < kEdge; ++y) {
    for (std::uint16_t x = 0; x < kEdge; ++x) {
      const bool pair_cell = y % 2 == 0 && x % 3 != 2 && x + 1u < kEdge;
      const bool keep = pair_cell && regions < 65534;
      if (keep && x % 3 == 1) {
        ++regions;
        if (regions >= 65533) last_two.push_back(Cell{x, y});
      }
      if (!keep) g.cells[std::size_t{y} * kEdge + x].flags |= BLOCKED;
    }
  }
  ASSERT_EQ(regions, 65534u);
  g.recompute_path_bits();
  g.label_sectors();
  EXPECT_EQ(g.sector(0, 0), 1);
  EXPECT_EQ(g.sector(3, 0), 2);
  EXPECT_EQ(g.sector(last_two[0].x, last_two[0].y), 0xFFFD);
  EXPECT_EQ(g.sector(last_two[1].x, last_two[1].y), 0xFFFD);
  std::uint16_t highest = 0;
  for (const CellState& c : g.cells) highest = std::max(highest, c.sector);
  EXPECT_EQ(highest, 0xFFFD);
}

// 10 x 10: walls down columns 5 and 8, with a gap at (5, 4).
MapGrid two_walls() {
  std::vector<Cell> walls;
  for (std::uint16_t y = 0; y < 10; ++y) {
    if (y != 4) walls.push_back({5, y});
    walls.push_back({8, y});
  }
  return gridfix::walled(10, walls);
}

TEST(Sectors, RefreshSplitsARegion) {
  MapGrid g = two_walls();
  ASSERT_EQ(g.sector(0, 0), 1);
  ASSERT_EQ(g.sector(6, 0), 1);
  ASSERT_EQ(g.sector(9, 0), 2);
  g.cells[4 * 10 + 5].flags |= BLOCKED;
  const auto rect = g.refresh_region_changed(5, 4, 5, 4);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (CellRect{{4, 0}, {7, 9}}));
  EXPECT_EQ(g.sector(0, 0), 1);  // met first in the scan: keeps its label
  EXPECT_EQ(g.sector(6, 9), 3);  // the smallest label not in use
  EXPECT_EQ(g.sector(9, 0), 2);
  EXPECT_EQ(g.sector(5, 4), 1);  // closed now, keeps its old value
  EXPECT_EQ(g.cells[4 * 10 + 5].path_bits, 0);
}

TEST(Sectors, RefreshJoinsRegions) {
  MapGrid g = two_walls();
  g.cells[4 * 10 + 5].flags |= BLOCKED;
  ASSERT_TRUE(g.refresh_region_changed(5, 4, 5, 4));
  ASSERT_EQ(g.sector(6, 0), 3);
  // Opening a gap in the second wall joins sectors 3 and 2 under 2.
  g.cells[7 * 10 + 8].flags &= static_cast<std::uint16_t>(~BLOCKED);
  const auto rect = g.refresh_region_changed(8, 7, 8, 7);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (CellRect{{6, 0}, {9, 9}}));
  EXPECT_EQ(g.sector(6, 0), 2);
  EXPECT_EQ(g.sector(8, 7), 2);
  EXPECT_EQ(g.sector(9, 9), 2);
  EXPECT_EQ(g.sector(0, 0), 1);
}

// Closes (or opens) a column of a grid and refreshes it.
void set_column(MapGrid& g, std::uint16_t x, bool closed) {
  for (std::uint16_t y = 0; y < g.edge; ++y) {
    auto& f = g.cells[std::size_t{y} * g.edge + x].flags;
    f = closed ? static_cast<std::uint16_t>(f | BLOCKED) : static_cast<std::uint16_t>(f & ~BLOCKED);
  }
  ASSERT_TRUE(g.refresh_region_changed(x, 0, x, static_cast<std::uint16_t>(g.edge - 1)));
}

TEST(Sectors, ReopenedCellBringsNoStaleLabel) {
  // Columns 5 and 2 closed one after the other: three areas 1 | 3 | 2; the
  // cells of column 5 keep the label 1 they had when they closed.
  MapGrid g = MapGrid::flat(10);
  set_column(g, 5, true);
  set_column(g, 2, true);
  ASSERT_EQ(g.sector(0, 0), 1);
  ASSERT_EQ(g.sector(3, 0), 3);
  ASSERT_EQ(g.sector(9, 0), 2);
  ASSERT_EQ(g.sector(5, 5), 1);
  // Reopening (5, 5) joins the middle and the right area; the stale 1 of the
  // reopened cell must not make the joined region share sector 1 with the left.
  g.cells[5 * 10 + 5].flags &= static_cast<std::uint16_t>(~BLOCKED);
  ASSERT_TRUE(g.refresh_region_changed(5, 5, 5, 5));
  EXPECT_EQ(g.sector(0, 0), 1);
  EXPECT_EQ(g.sector(3, 0), 2);
  EXPECT_EQ(g.sector(5, 5), 2);
  EXPECT_EQ(g.sector(9, 9), 2);
  // The same numbering as a full relabel.
  MapGrid whole = g;
  whole.label_sectors();
  for (std::size_t i = 0; i < g.cells.size(); ++i)
    if (g.cells[i].path_bits != 0) {
      EXPECT_EQ(g.cells[i].sector, whole.cells[i].sector) << i;
    }
}

TEST(Sectors, CutOffCellsTakeSectorsOfTheirOwn) {
  // A ring of closed cells around (4, 4), closed one cell after another.
  MapGrid g = MapGrid::flat(9);
  const Cell ring[] = {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}};
  for (Cell c : ring) {
    g.cells[std::size_t{c.y} * 9 + c.x].flags |= BLOCKED;
    ASSERT_TRUE(g.refresh_region_changed(c.x, c.y, c.x, c.y));
  }
  // The last one cut (4, 4) off: open, without path bits, and no longer in
  // the sector of the ground around the ring.
  EXPECT_EQ(at(g, 4, 4).path_bits, 0);
  EXPECT_TRUE(g.passable(4, 4));
  EXPECT_EQ(g.sector(0, 0), 1);
  EXPECT_EQ(g.sector(4, 4), 2);

  // A cell that opens among closed cells changes no path bit, yet must not
  // keep the sector it had when it closed.
  MapGrid h = MapGrid::flat(9);
  for (std::uint16_t y = 2; y <= 6; ++y)
    for (std::uint16_t x = 2; x <= 6; ++x) h.cells[std::size_t{y} * 9 + x].flags |= BLOCKED;
  ASSERT_TRUE(h.refresh_region_changed(2, 2, 6, 6));
  ASSERT_EQ(h.sector(4, 4), 1);  // closed: keeps its old value
  h.cells[4 * 9 + 4].flags &= static_cast<std::uint16_t>(~BLOCKED);
  const auto rect = h.refresh_region_changed(4, 4, 4, 4);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (CellRect{{3, 3}, {5, 5}}));
  EXPECT_EQ(h.sector(4, 4), 2);
  EXPECT_EQ(h.sector(0, 0), 1);
  // A cell alone in its sector keeps it: refreshing again changes nothing.
  EXPECT_FALSE(h.refresh_region_changed(4, 4, 4, 4));
  EXPECT_EQ(h.sector(4, 4), 2);
}

TEST(Sectors, RefreshWithoutChangeLeavesSectorsAlone) {
  MapGrid g = two_walls();
  const auto before = g.cells;
  EXPECT_FALSE(g.refresh_region_changed(1, 1, 3, 3));
  EXPECT_FALSE(g.refresh_region_changed(200, 200, 300, 300));  // past the edge
  EXPECT_EQ(g.cells, before);
  MapGrid empty = MapGrid::flat(0);
  EXPECT_FALSE(empty.refresh_region_changed(0, 0, 0, 0));
}

TEST(TerrainCosts, BlendedCostsAndFlags) {
  MapGrid g = MapGrid::flat(2);
  auto& t = g.tiles;
  t[2] = {5, 0, 6, 100, 30, 0, 0, 0, 0, 0, 99, 0x40, 0, 0};  // two-way blend, strong weights
  t[3] = {5, 0, 6, 0, 30, 10, 0, 0, 0, 0, 99, 0x40, 0, 0};   // three-way blend, weak weights
  t[230] = {};                                              // takes the ground of tile 7
  const GroundTable ground{{2, {40, 0x01}}, {3, {9, 0}}, {5, {20, 0x02}}, {6, {31, 0x04}}, {7, {77, 0x08}}};
  g.apply_terrain_costs(ground);
  EXPECT_EQ(t[2][10], 30);  // (40 + 20) / 2
  EXPECT_EQ(t[2][11], 0x43);
  EXPECT_EQ(t[3][10], 20);  // (9 + 20 + 31) / 3
  EXPECT_EQ(t[3][11], 0x40);
  EXPECT_EQ(t[230][10], 77);
  EXPECT_EQ(t[230][11], 0x08);
  EXPECT_EQ(t[1][10], 0);  // no ground entry for 1

  MapGrid plain = MapGrid::flat(2);
  plain.apply_terrain_costs({});
  for (const TileEntry& e : plain.tiles) {
    EXPECT_EQ(e[10], 0);
    EXPECT_EQ(e[11], 0);
  }
}

}  // namespace
