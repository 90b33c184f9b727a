#include "rw/game/quad.hpp"

#include <gtest/gtest.h>

#include "grid_fixtures.hpp"
#include "quad_checks.hpp"

namespace {

using namespace rw_game;
using quad::QuadNode;
using quad::QuadTree;
using rw_view::vocab::Cell;

using quadcheck::adj;
using quadcheck::expect_consistent;

QuadNode node(std::uint16_t size, std::uint16_t cx, std::uint16_t cy) {
  QuadNode n;
  n.size = size;
  n.cx = cx;
  n.cy = cy;
  return n;
}

void close_cells(map::MapGrid& g, const std::vector<Cell>& cells) {
  for (Cell c : cells) g.cells[std::size_t{c.y} * g.edge + c.x].flags |= map::BLOCKED;
  g.recompute_path_bits();
  g.label_sectors();
}

TEST(QuadTree, OpenSquareOf64SplitsOnce) {
  const QuadTree t = QuadTree::build(map::MapGrid::flat(64));
  ASSERT_EQ(t.nodes.size(), 5u);
  EXPECT_EQ(t.nodes[0].children, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(t.nodes[0].value, 1);
  EXPECT_TRUE(adj(t.nodes[0]).empty());
  const std::pair<int, int> centres[] = {{16, 48}, {48, 48}, {16, 16}, {48, 16}};
  const std::vector<std::uint32_t> lists[] = {{2, 3, 4}, {1, 3, 4}, {1, 2, 4}, {1, 2, 3}};
  for (std::uint32_t i = 1; i <= 4; ++i) {
    const QuadNode& n = t.nodes[i];
    EXPECT_EQ(n.size, 32);
    EXPECT_EQ(n.value, 1);
    EXPECT_EQ(n.parent, 0u);
    EXPECT_EQ(n.cx, centres[i - 1].first);
    EXPECT_EQ(n.cy, centres[i - 1].second);
    EXPECT_EQ(adj(n), lists[i - 1]);
  }
  EXPECT_EQ(t.leaf_at(63, 63), 2u);  // child 1: the high-x, high-y quarter
  EXPECT_EQ(t.leaf_at(0, 0), 3u);
  EXPECT_TRUE(t.freed.empty());
  // Smaller grids keep one root leaf when uniform.
  const QuadTree small = QuadTree::build(map::MapGrid::flat(40));
  ASSERT_EQ(small.nodes.size(), 1u);
  EXPECT_EQ(small.nodes[0].value, 1);
}

TEST(Uniformity, ClosedCellRules) {
  struct Case {
    const char* name;
    QuadNode box;
    std::vector<Cell> closed;
    quad::Answer want;
  };
  const std::vector<Cell> seven{{7, 7}, {9, 7}, {11, 7}, {7, 9}, {9, 9}, {11, 9}, {7, 11}};
  std::vector<Cell> eight = seven;
  eight.push_back({9, 11});
  const Case cases[] = {
      {"open", node(8, 10, 10), {}, {1, true}},
      {"seven inside", node(8, 10, 10), seven, {1, true}},
      {"eight inside", node(8, 10, 10), eight, {0, true}},
      {"isolated on the edge", node(8, 10, 10), {{10, 6}}, {1, true}},
      {"edge cell with a closed neighbour", node(8, 10, 10), {{10, 6}, {11, 5}}, {0, true}},
      {"corner", node(8, 10, 10), {{13, 13}}, {0, true}},
      {"size two, one closed", node(2, 10, 10), {{10, 10}}, {0, true}},
      {"size one closed", node(1, 10, 10), {{10, 10}}, {0, false}},
      {"size one open", node(1, 10, 10), {}, {1, true}},
      {"off the grid", node(8, 40, 40), {}, {0, false}},
      {"reaching past the edge", node(8, 18, 10), {}, {0, true}},
  };
  for (const Case& c : cases) {
    auto g = map::MapGrid::flat(20);
    close_cells(g, c.closed);
    EXPECT_EQ(quad::uniform(g, c.box), c.want) << c.name;
  }
  // Two sectors in one box are mixed.
  const auto split = gridfix::drawn({"........", "........", "........", "########", "........", "........",
                                     "........", "........"});
  EXPECT_EQ(quad::uniform(split, node(8, 4, 4)), (quad::Answer{0, true}));
  EXPECT_EQ(quad::uniform(split, node(2, 1, 1)), (quad::Answer{1, true}));
  EXPECT_EQ(quad::uniform(split, node(2, 1, 6)), (quad::Answer{2, true}));
}

TEST(QuadTree, OddEdgesLeaveCellsUncovered) {
  auto g = map::MapGrid::flat(100);
  close_cells(g, {{0, 0}});
  const QuadTree t = QuadTree::build(g);
  // The low quarter (centre 25, size 50) is mixed at its corner and splits
  // into leaves of 25 centred at 13 and 37 that cover 1..48.
  const auto leaf = t.leaf_at(1, 1);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(t.nodes[*leaf].size, 25);
  EXPECT_EQ(t.nodes[*leaf].cx, 13);
  EXPECT_EQ(t.nodes[*t.leaf_at(48, 48)].cx, 37);
  EXPECT_EQ(t.leaf_at(0, 10), std::nullopt);
  EXPECT_EQ(t.leaf_at(49, 10), std::nullopt);
  EXPECT_EQ(t.leaf_at(100, 10), std::nullopt);
  EXPECT_EQ(t.nodes[*t.leaf_at(50, 50)].size, 50);
}

TEST(QuadTree, EmptyLeavesStay) {
  std::vector<Cell> closed;
  for (std::uint16_t y = 0; y < 32; ++y)
    for (std::uint16_t x = 32; x < 64; ++x) closed.push_back({x, y});
  auto g = map::MapGrid::flat(64);
  close_cells(g, closed);
  const QuadTree t = QuadTree::build(g);
  const auto leaf = t.leaf_at(40, 10);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(t.nodes[*leaf].size, 32);
  EXPECT_EQ(t.nodes[*leaf].value, 0);
}

TEST(QuadTree, UpdateSplitsAndCollapses) {
  auto g = map::MapGrid::flat(64);
  quad::UniformCache cache;
  QuadTree t = QuadTree::build_with(g, cache);
  // Closing a corner cell of a leaf splits down to single cells.
  g.cells[0].flags |= map::BLOCKED;
  ASSERT_TRUE(g.refresh_region_changed(0, 0, 0, 0));
  t.update(g, 0, 0, 0, 0, cache, 1000);
  const auto corner = t.leaf_at(0, 0);
  ASSERT_TRUE(corner);
  EXPECT_EQ(t.nodes[*corner].size, 1);
  // A cell closed by a refresh keeps its old sector, so its leaf keeps it too.
  EXPECT_EQ(t.nodes[*corner].value, 1);
  EXPECT_EQ(t.nodes.size(), 25u);
  expect_consistent(t, g);
  // Opening it again collapses the quarter into one leaf; its 20 slots are freed.
  g.cells[0].flags = 0;
  ASSERT_TRUE(g.refresh_region_changed(0, 0, 0, 0));
  t.update(g, 0, 0, 0, 0, cache, 1000);
  EXPECT_EQ(*t.leaf_at(0, 0), 3u);
  EXPECT_TRUE(t.nodes[3].is_leaf());
  EXPECT_EQ(adj(t.nodes[3]), (std::vector<std::uint32_t>{1, 2, 4}));
  ASSERT_EQ(t.freed.size(), 20u);
  for (const quad::FreedNode& f : t.freed) EXPECT_EQ(f.reusable_at, 1600u);
  expect_consistent(t, g);

  // Freed slots come back only after their quarantine.
  QuadTree early = t;
  early.split(1, 16, 1600);
  EXPECT_EQ(early.nodes[1].children, (std::array<std::uint32_t, 4>{25, 26, 27, 28}));
  QuadTree later = t;
  later.split(1, 16, 1601);
  const std::array<std::uint32_t, 4> reused{t.freed[0].index, t.freed[1].index, t.freed[2].index, t.freed[3].index};
  EXPECT_EQ(later.nodes[1].children, reused);
  EXPECT_EQ(later.freed.size(), 16u);
  EXPECT_EQ(later.nodes.size(), 25u);

  // A wall across the map splits regions; the tree follows every change.
  std::uint32_t stamp = 2000;
  for (std::uint16_t x = 0; x < 64; x += 5) {
    for (std::uint16_t y = 10; y < 14; ++y) g.cells[std::size_t{y} * 64 + x].flags |= map::BLOCKED;
    g.refresh_region_changed(x, 10, x, 13);
    t.update(g, x, 10, x, 13, cache, stamp += 700);
  }
  for (std::uint16_t x = 0; x < 64; ++x) g.cells[std::size_t{40} * 64 + x].flags |= map::BLOCKED;
  g.refresh_region_changed(0, 40, 63, 40);
  t.update(g, 0, 40, 63, 40, cache, stamp += 1);
  expect_consistent(t, g);
  for (std::uint16_t x = 0; x < 64; x += 5) {
    for (std::uint16_t y = 10; y < 14; ++y) g.cells[std::size_t{y} * 64 + x].flags = 0;
    g.refresh_region_changed(x, 10, x, 13);
    t.update(g, x, 10, x, 13, cache, stamp += 700);
  }
  expect_consistent(t, g);
  EXPECT_NE(g.sector(5, 5), g.sector(5, 50));
}

TEST(UniformCache, AnswersAlignedBlocksAndForgetsAroundChanges) {
  auto g = map::MapGrid::flat(64);
  quad::UniformCache cache;
  cache.reset(64);
  ASSERT_EQ(cache.levels.size(), 4u);  // 8, 16, 32, 64
  EXPECT_EQ(cache.levels[0].dim, 8u);
  EXPECT_EQ(cache.answer(g, node(8, 12, 12)), (quad::Answer{1, true}));
  EXPECT_EQ(cache.known, 1u);
  EXPECT_EQ(cache.answer(g, node(8, 13, 12)), (quad::Answer{1, true}));  // not aligned: not cached
  EXPECT_EQ(cache.known, 1u);
  // A stale answer stays until the region is invalidated.
  close_cells(g, {{8, 8}});
  EXPECT_EQ(cache.answer(g, node(8, 12, 12)), (quad::Answer{1, true}));
  cache.invalidate_region(64, 8, 8, 8, 8);
  EXPECT_EQ(cache.known, 0u);
  EXPECT_EQ(cache.answer(g, node(8, 12, 12)), (quad::Answer{0, true}));
  // A change beyond the two-cell margin leaves the entry known.
  cache.invalidate_region(64, 30, 30, 30, 30);
  EXPECT_EQ(cache.known, 1u);
  // Another edge resets the cache.
  const auto other = map::MapGrid::flat(32);
  (void)cache.answer(other, node(8, 4, 4));
  EXPECT_EQ(cache.edge, 32);
  EXPECT_EQ(cache.known, 1u);
}

TEST(QuadTree, SavedNodesAreChecked) {
  auto g = map::MapGrid::flat(64);
  close_cells(g, {{0, 0}});
  quad::UniformCache cache;
  QuadTree good = QuadTree::build_with(g, cache);
  g.cells[0].flags = 0;
  g.refresh_region_changed(0, 0, 0, 0);
  good.update(g, 0, 0, 0, 0, cache, 5);
  ASSERT_FALSE(good.freed.empty());
  const auto restored = QuadTree::from_nodes(good.nodes, good.freed, 64);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->nodes, good.nodes);
  EXPECT_EQ(restored->freed, good.freed);

  const std::uint32_t free_slot = good.freed[0].index;
  struct Case {
    const char* name;
    void (*spoil)(QuadTree&, std::uint32_t);
    std::uint16_t edge = 64;
  };
  const Case cases[] = {
      {"no nodes", [](QuadTree& t, std::uint32_t) { t.nodes.clear(); }},
      {"root of another edge", [](QuadTree&, std::uint32_t) {}, 128},
      {"root with a parent", [](QuadTree& t, std::uint32_t) { t.nodes[0].parent = 1; }},
      {"parent past the end", [](QuadTree& t, std::uint32_t) { t.nodes[2].parent = 999; }},
      {"neighbour past the end", [](QuadTree& t, std::uint32_t) { t.nodes[2].adjacent.push(999); }},
      {"child past the end", [](QuadTree& t, std::uint32_t) { t.nodes[0].children[3] = 999; }},
      {"child of the wrong size", [](QuadTree& t, std::uint32_t) { t.nodes[1].size = 16; }},
      {"three children", [](QuadTree& t, std::uint32_t) { t.nodes[0].children[3] = 0; }},
      {"child listed twice", [](QuadTree& t, std::uint32_t) { t.nodes[0].children[3] = t.nodes[0].children[2]; }},
      {"not a child of its parent", [](QuadTree& t, std::uint32_t) { t.nodes[2].parent = 1; }},
      {"parent cycle",
       [](QuadTree& t, std::uint32_t) {
         t.nodes[1].parent = 2;
         t.nodes[2].parent = 1;
       }},
      {"child box outside the parent", [](QuadTree& t, std::uint32_t) { t.nodes[1].cx = 60; }},
      {"freed slot past the end", [](QuadTree& t, std::uint32_t) { t.freed.push_back({999, 0}); }},
      {"freed slot in use", [](QuadTree& t, std::uint32_t) { t.freed.push_back({1, 0}); }},
      {"freed twice", [](QuadTree& t, std::uint32_t f) { t.freed.push_back({f, 0}); }},
      {"freed slot named as a neighbour", [](QuadTree& t, std::uint32_t f) { t.nodes[2].adjacent.push(f); }},
      {"freed slot with a parent", [](QuadTree& t, std::uint32_t f) { t.nodes[f].parent = 3; }},
  };
  for (const Case& c : cases) {
    QuadTree bad = good;
    c.spoil(bad, free_slot);
    EXPECT_FALSE(QuadTree::from_nodes(bad.nodes, bad.freed, c.edge)) << c.name;
  }
}

TEST(RegionRoute, ChainsOfLeaves) {
  // Column 31 closed except at row 62 keeps the two western leaves apart
  // from the eastern ones but joins them through the north.
  std::vector<Cell> wall;
  for (std::uint16_t y = 0; y < 64; ++y)
    if (y != 62) wall.push_back({31, y});
  auto g = map::MapGrid::flat(64);
  close_cells(g, wall);
  const QuadTree t = QuadTree::build(g);
  ASSERT_EQ(g.sector(0, 0), g.sector(40, 0));

  // Touching leaves of one value: just the two.
  const QuadTree open = QuadTree::build(map::MapGrid::flat(64));
  EXPECT_EQ(open.route({1, 1}, {60, 1}), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(open.route({1, 1}, {60, 60}), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(open.route({1, 1}, {2, 2}), std::nullopt);  // one leaf
  EXPECT_EQ(open.route({1, 1}, {80, 2}), std::nullopt);  // off the tree

  const auto from = t.leaf_at(2, 2);
  const auto to = t.leaf_at(40, 2);
  ASSERT_TRUE(from && to);
  const auto route = t.route({2, 2}, {40, 2});
  ASSERT_TRUE(route);
  EXPECT_EQ(route->front(), *from);
  EXPECT_EQ(route->back(), *to);
  for (std::size_t i = 0; i + 1 < route->size(); ++i) {
    const auto list = adj(t.nodes[(*route)[i]]);
    EXPECT_NE(std::find(list.begin(), list.end(), (*route)[i + 1]), list.end());
    EXPECT_EQ(t.nodes[(*route)[i]].value, t.nodes[*from].value);
  }
  // The same search again on this thread gives the same chain.
  EXPECT_EQ(t.route({2, 2}, {40, 2}), route);

  // Leaves of different values never link.
  auto cut = map::MapGrid::flat(64);
  std::vector<Cell> full;
  for (std::uint16_t y = 0; y < 64; ++y) full.push_back({31, y});
  close_cells(cut, full);
  const QuadTree apart = QuadTree::build(cut);
  EXPECT_EQ(apart.route({2, 2}, {40, 2}), std::nullopt);
}

}  // namespace
