#include "rw/game/path.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "grid_fixtures.hpp"

namespace {

using namespace rw_game;
using path::GoalShape;
using path::RouteOutcome;
using path::Search;
using rw_view::vocab::Cell;
using Kind = RouteOutcome::Kind;

// Follows a found route's code from its first direction; the turn codes of
// the route code table, read from bit 31 down to the end mark.
std::vector<std::uint8_t> decode(const RouteOutcome& r) {
  std::vector<std::uint8_t> dirs{r.first};
  const std::uint32_t v = r.code.value;
  if (v == 0) return dirs;
  int pos = 32;
  for (;;) {
    const auto bit = [&](int p) { return (v >> p) & 1u; };
    if (pos >= 1 && (v & ((pos == 32 ? 0xFFFFFFFFu : (1u << pos) - 1))) == (1u << (pos - 1))) break;  // end mark
    int turn = 0;
    if (bit(pos - 1) == 1) {
      turn = bit(pos - 2) == 0 ? 0 : 1;
      pos -= 2;
    } else if (bit(pos - 2) == 0) {
      turn = 7;
      pos -= 2;
    } else {
      const int low = static_cast<int>(bit(pos - 3) * 2 + bit(pos - 4));
      turn = low == 0 ? 6 : low == 1 ? 5 : low == 2 ? 2 : 3;
      pos -= 4;
    }
    dirs.push_back(static_cast<std::uint8_t>((dirs.back() + turn) & 7));
  }
  return dirs;
}

TEST(PathSearch, StartAtTheGoal) {
  const auto grid = map::MapGrid::flat(8);
  Search s(grid);
  EXPECT_EQ(s.run({3, 3}, {3, 3}), RouteOutcome::at_goal());
  EXPECT_EQ(s.steps({3, 3}, {3, 3}), 0u);
  // A walled-in member of the goal set is reached where it stands.
  const auto walled = gridfix::drawn({"#####", "#...#", "#.#.#", "#...#", "#####"});
  Search w(walled);
  path::GoalSet set;
  set.origin = {2, 2};
  set.width = set.height = 1;
  set.bits.assign(1, 0);
  set.insert({2, 2}, 0);
  EXPECT_EQ(w.run_goals({2, 2}, {2, 2}, set, 0, GoalShape::Approach), RouteOutcome::at_goal());
}

TEST(PathSearch, StraightRouteAndItsCode) {
  const auto grid = map::MapGrid::flat(10);
  Search s(grid);
  const RouteOutcome r = s.run({2, 2}, {6, 2});
  EXPECT_EQ(r, RouteOutcome::found({0xAA000000}, 0));
  Search t(grid);
  EXPECT_EQ(t.steps({2, 2}, {6, 2}), 4u);
  Search u(grid);
  EXPECT_EQ(u.steps({6, 7}, {2, 3}), 4u);  // diagonal
}

TEST(PathSearch, RouteFollowsTheOnlyPassage) {
  const auto grid = gridfix::drawn({
      "............",
      "............",
      "......#.....",
      "......#.....",
      "......#.....",
      "......#.....",
      "......#.....",
      "............",
      "............",
      "............",
      "............",
      "............",
  });
  Search s(grid);
  const RouteOutcome r = s.run({3, 4}, {9, 4});
  ASSERT_EQ(r.kind, Kind::RouteFound);
  // Walk the decoded steps: no step enters the wall or the outer band.
  Cell at{3, 4};
  for (std::uint8_t d : decode(r)) {
    at = *at.step(d);
    EXPECT_TRUE(grid.passable(at.x, at.y)) << at.x << "," << at.y;
    EXPECT_FALSE(at.x == 0 || at.y == 0 || at.x == 11 || at.y == 11);
  }
  Search t(grid);
  const auto n = t.steps({3, 4}, {9, 4});
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 6u);  // diagonally over the wall's top: (3,4)->(6,1)->(9,4)
}

TEST(PathSearch, OuterBandIsNeverEntered) {
  // The two halves meet only through row 0, which no search enters.
  const auto grid = gridfix::drawn({
      ".......",
      "...#...",
      "...#...",
      "...#...",
      "...#...",
      "...#...",
      "...#...",
  });
  ASSERT_EQ(grid.sector(1, 3), grid.sector(5, 3));
  Search s(grid);
  EXPECT_EQ(s.run({1, 3}, {5, 3}), RouteOutcome::no_route());
  Search t(grid);
  EXPECT_EQ(t.steps({1, 3}, {5, 3}), std::nullopt);
  // A route may still start on the band.
  Search u(grid);
  EXPECT_EQ(u.steps({0, 3}, {2, 3}), 2u);
}

TEST(PathSearch, ImpossibleSearchesEndWithoutRoute) {
  const auto grid = gridfix::drawn({"......", "......", "######", "......", "......", "......"});
  Search s(grid);
  EXPECT_EQ(s.run({2, 1}, {2, 4}), RouteOutcome::no_route());  // other sector
  Search t(grid);
  EXPECT_EQ(t.run({2, 4}, {20, 4}), RouteOutcome::no_route());  // goal off the grid
  Search u(grid);
  EXPECT_EQ(u.run({20, 4}, {2, 4}), RouteOutcome::no_route());  // start off the grid
  Search v(grid);
  EXPECT_EQ(v.run({2, 4}, {2, 2}), RouteOutcome::no_route());  // closed goal
}

TEST(PathSearch, ExtraCostsSteerAroundFixedOccupants) {
  const auto grid = map::MapGrid::flat(12);
  const Cell start{2, 5};
  const auto rule = [start](Cell c) {
    const std::optional<path::Occupant> who =
        c.y == 5 && c.x >= 4 && c.x <= 6 ? std::optional{path::Occupant::Fixed} : std::nullopt;
    return path::occupant_cost(who, path::octile(start, c));
  };
  Search s(grid, rule);
  const RouteOutcome r = s.run(start, {8, 5});
  ASSERT_EQ(r.kind, Kind::RouteFound);
  Cell at = start;
  for (std::uint8_t d : decode(r)) {
    at = *at.step(d);
    EXPECT_FALSE(at.y == 5 && at.x >= 4 && at.x <= 6);
  }
  EXPECT_EQ(at, (Cell{8, 5}));

  EXPECT_EQ(path::occupant_cost(std::nullopt, 1), 0u);
  EXPECT_EQ(path::occupant_cost(path::Occupant::Fixed, 40), 500u);
  const std::uint32_t movers[] = {0, 50, 40, 30, 20, 10, 0};
  for (std::uint32_t d = 0; d < 7; ++d) EXPECT_EQ(path::occupant_cost(path::Occupant::Mover, d), movers[d]);
}

TEST(PathSearch, GoalShapes) {
  const auto grid = map::MapGrid::flat(30);
  const auto none = [](Cell) { return false; };
  // Approach routes are cut: 17 steps keep 5.
  const auto near = path::approach_goals(grid, {20, 15}, 0, 1, grid.sector(20, 15), none);
  Search a(grid);
  EXPECT_EQ(a.run_goals({2, 15}, {20, 15}, near, 1, GoalShape::Approach), RouteOutcome::found({0xAA800000}, 0));
  // Ring routes are whole (as far as the code holds them).
  const auto ring = path::ring_goals(grid, {20, 15}, 0, 2, [](Cell) { return std::optional<path::Occupant>{}; });
  Search b(grid);
  EXPECT_EQ(b.run_goals({2, 15}, {20, 15}, ring, 2, GoalShape::Ring), RouteOutcome::found({0xAAAAAAA8}, 0));
  // Short approach routes stay whole.
  Search c(grid);
  EXPECT_EQ(c.run_goals({16, 15}, {20, 15}, near, 1, GoalShape::Approach), RouteOutcome::found({0xA8000000}, 0));
  // A start whose sector holds no goal gives up at once.
  path::GoalSet elsewhere = near;
  elsewhere.sectors = {7};
  Search d(grid);
  EXPECT_EQ(d.run_goals({2, 15}, {20, 15}, elsewhere, 1, GoalShape::Approach), RouteOutcome::no_route());
}

TEST(PathSearch, ApproachCutLengths) {
  const auto grid = map::MapGrid::flat(40);
  const auto none = [](Cell) { return false; };
  const auto near = path::approach_goals(grid, {30, 20}, 0, 1, grid.sector(30, 20), none);
  // Route of n straight steps to (29, 20) from (29 - n, 20).
  const std::pair<int, int> lengths[] = {{1, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 4}, {8, 4}, {9, 5}, {20, 5}};
  for (const auto& [n, kept] : lengths) {
    Search s(grid);
    const auto r = s.run_goals({static_cast<std::uint16_t>(29 - n), 20}, {30, 20}, near, 1, GoalShape::Approach);
    ASSERT_EQ(r.kind, Kind::RouteFound) << n;
    EXPECT_EQ(decode(r).size(), static_cast<std::size_t>(kept)) << n;
  }
}

TEST(PathSearch, LongestRoutesAndChains) {
  // One corridor along row 1 of a 1003-cell map.
  constexpr std::uint16_t kEdge = 1003;
  auto grid = map::MapGrid::flat(kEdge);
  for (std::size_t i = 0; i < grid.cells.size(); ++i)
    if (i / kEdge != 1) grid.cells[i].flags |= map::BLOCKED;
  grid.recompute_path_bits();
  grid.label_sectors();
  const auto goal_at = [&](std::uint16_t x) {
    path::GoalSet set;
    set.origin = {x, 1};
    set.width = set.height = 1;
    set.bits.assign(1, 0);
    set.insert({x, 1}, grid.sector(x, 1));
    return set;
  };
  Search ok(grid);
  const auto r = ok.run_goals({1, 1}, {1000, 1}, goal_at(1000), 0, GoalShape::Ring);
  EXPECT_EQ(r, RouteOutcome::found({0xAAAAAAA8}, 0));  // 999 steps
  {
    Search too_long(grid);
    EXPECT_EQ(too_long.run_goals({1, 1}, {1001, 1}, goal_at(1001), 0, GoalShape::Ring), RouteOutcome::no_route());
  }
  {
    // The marks of an approach search lead back to its start: 999
    // directions are a chain, 1,000 are not.
    Search s(grid);
    (void)s.run_goals({1, 1}, {1001, 1}, goal_at(1001), 0, GoalShape::Approach);
    const auto chain = s.chain_from_start({1000, 1});
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->size(), 999u);
    EXPECT_EQ(s.chain_from_start({1001, 1}), std::nullopt);
  }
  // The bidirectional search halves the same walk, and each half is short enough.
  Search both(grid);
  EXPECT_EQ(both.steps({1, 1}, {1001, 1}), 1000u);
}

RouteOutcome probe_route(const map::MapGrid& grid) {
  Search s(grid);
  return s.run({1, 1}, {14, 13});
}

TEST(PathSearch, ReusedMarksNeverChangeAResult) {
  const auto grid = gridfix::drawn({
      "................",
      "................",
      "....#######.....",
      "..........#.....",
      "..........#.....",
      ".######...#.....",
      "......#...#.....",
      "......#.........",
      "......#####.....",
      "................",
      "..#.............",
      "..#..########...",
      "..#.............",
      "..#.............",
      "..#.............",
      "................",
  });
  const RouteOutcome first = probe_route(grid);
  ASSERT_EQ(first.kind, Kind::RouteFound);
  std::uint16_t wrapped_generation = 0;
  for (int i = 0; i < 70000; ++i) {
    Search s(grid);
    if (i % 1000 == 0) (void)s.run({1, 1}, {14, 14});
    wrapped_generation = s.marks().generation;
  }
  EXPECT_LT(wrapped_generation, 5000);  // the generation wrapped and restarted
  EXPECT_EQ(probe_route(grid), first);
  RouteOutcome on_fresh_thread;
  std::thread([&] { on_fresh_thread = probe_route(grid); }).join();
  EXPECT_EQ(on_fresh_thread, first);
}

}  // namespace

namespace {

TEST(PathQueue, BandsDeferAndOverwrite) {
  using path::Node;
  std::vector<std::uint32_t> expanded;
  path::Side side(Node{2, 10, {0, 0}});
  EXPECT_EQ(side.threshold(), 12u);
  side.turn([&](const Node& n) {
    expanded.push_back(n.total());
    side.append(Node{10, 10, {1, 0}});   // 20
    side.append(Node{10, 90, {2, 0}});   // 100: put off while the threshold is 20
    side.append(Node{10, 40, {3, 0}});   // 50
  });
  // The first band ended: the next threshold is the smallest total appended.
  EXPECT_EQ(side.threshold(), 20u);
  EXPECT_EQ(side.next_min(), path::kUnsetCost);
  while (!side.empty()) side.turn([&](const Node& n) { expanded.push_back(n.total()); });
  // 100 > 3 * (20 + 2) + 3 went round once more, then passed in the next band.
  EXPECT_EQ(expanded, (std::vector<std::uint32_t>{12, 20, 50, 100}));

  // Appending without room: once the tail comes round to the head the side
  // counts as empty.
  path::Side full(Node{2, 0, {0, 0}});
  for (std::uint32_t i = 1; i < path::kQueueSize; ++i) full.append(Node{i, 0, {0, 0}});
  EXPECT_TRUE(full.empty());
}

}  // namespace
