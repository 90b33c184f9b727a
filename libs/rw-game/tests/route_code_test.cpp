#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "grid_fixtures.hpp"
#include "rw/core/debug.hpp"
#include "rw/game/direction.hpp"
#include "rw/game/path_goals.hpp"

namespace {

using namespace rw_game;
using direction::PathCode;
using path::encode_halves;
using rw_view::vocab::Cell;
using rw_view::vocab::Direction;

TEST(Facing, BearingBands) {
  struct Case {
    std::int32_t dx, dy;
    Direction want;
  };
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {0, 0, 6},   {7, 0, 0},    {-7, 0, 4},  {0, 9, 6},    {0, -9, 2},  {3, 3, 7},
      {1, -1, 1},  {-1, 40, 6},  {5, 1, 0},   {1, 5, 6},    {-3, -3, 3}, {-3, 3, 5},
      {2, -1, 0},  {-1, -2, 2},  {kMin, 1, 4}, {kMin, kMin, 3}, {kMax, kMin, 1}, {1, kMax, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(direction::facing_from_delta(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
}

TEST(RouteCode, Texts) {
  std::string out;
  rw_core::debug::fmt(out, PathCode{0xA0000000});
  EXPECT_EQ(out, "PathCode(2684354560)");
  EXPECT_EQ(direction::hex_text(PathCode{0xA0000000}), "PathCode(a0000000)");
}

TEST(RouteCode, EncodeHalves) {
  using Dirs = std::vector<Direction>;
  struct Case {
    const char* name;
    Dirs first, second;
    bool stop;
    std::optional<std::pair<std::uint32_t, Direction>> want;
  };
  const Dirs sixteen(16, 0);
  Dirs twenty_three{0, 0, 0};
  twenty_three.insert(twenty_three.end(), 20, 1);
  const Case cases[] = {
      {"one step", {2}, {}, false, std::pair{0u, Direction{2}}},
      {"straight on", {0, 0}, {}, false, std::pair{0xA0000000u, Direction{0}}},
      {"turns", {0, 1, 1}, {}, false, std::pair{0xE8000000u, Direction{0}}},
      {"full code", sixteen, {}, false, std::pair{0xAAAAAAA8u, Direction{0}}},
      {"stops at a reversal", {0, 0, 4, 0}, {}, false, std::pair{0xA0000000u, Direction{0}}},
      {"cautious second half", {0, 0, 0}, Dirs(20, 1), false, std::pair{0xAEAAAAA0u, Direction{0}}},
      {"same route as one half", twenty_three, {}, false, std::pair{0xAEAAAAA8u, Direction{0}}},
      {"stop after first", {0, 0}, {0, 0}, true, std::pair{0xA0000000u, Direction{0}}},
      {"empty first half", {}, {3, 3}, false, std::pair{0xA0000000u, Direction{3}}},
      {"empty first half, stop kept for one", {}, {5}, true, std::pair{0u, Direction{5}}},
      {"wide turns", {0, 2, 5, 3, 2}, {}, false, std::pair{0x67420000u, Direction{0}}},
      {"nothing", {}, {}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = encode_halves(c.first, c.second, c.stop);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->first.value, c.want->first) << c.name << std::hex << " got " << got->first.value;
    EXPECT_EQ(got->second, c.want->second) << c.name;
  }
}

// Walking a packed route turn by turn gives back the route it was packed from
// (at most its first 15 steps), and the word runs out exactly after the last.
TEST(RouteCode, NextStepWalksThePackedRoute) {
  using Dirs = std::vector<Direction>;
  const Dirs routes[] = {
      {0, 0}, {0, 1, 1}, {0, 2, 5, 3, 2}, {4, 3, 2, 1, 0, 7, 6, 5}, {1, 6, 1, 6}, Dirs(15, 3), Dirs(20, 6), {2, 5, 0, 3, 6, 1},
  };
  for (const Dirs& route : routes) {
    const auto packed = encode_halves(route, {}, false);
    ASSERT_TRUE(packed);
    Dirs walked{packed->second};
    PathCode code = packed->first;
    while (code.value != 0 && walked.size() <= 16) {
      const path::NextStep next = path::next_step(code, walked.back());
      walked.push_back(next.direction);
      code = next.rest;
    }
    EXPECT_EQ(walked, Dirs(route.begin(), route.begin() + std::min<std::ptrdiff_t>(route.size(), 15)));
  }
  // One turn and the end mark: the turn, then nothing left.
  EXPECT_EQ(path::next_step(PathCode{0x60000000}, 7), (path::NextStep{1, PathCode{0}}));
  EXPECT_EQ(path::next_step(PathCode{0x20000000}, 0), (path::NextStep{7, PathCode{0}}));
  // A word with more behind the end of the first turn keeps it.
  EXPECT_EQ(path::next_step(PathCode{0xE8000000}, 0), (path::NextStep{1, PathCode{0xA0000000}}));
}

using path::GoalSet;
using path::Occupant;

TEST(GoalSets, InsertIgnoresRepeatsAndCellsOutsideTheBox) {
  GoalSet set;
  set.origin = {10, 10};
  set.width = 3;
  set.height = 3;
  set.bits.assign(1, 0);
  set.insert({11, 11}, 4);
  set.insert({11, 11}, 9);
  set.insert({12, 10}, 4);
  set.insert({13, 10}, 7);
  set.insert({9, 10}, 7);
  EXPECT_EQ(set.count, 2u);
  EXPECT_EQ(set.sectors, std::vector<std::uint16_t>{4});
  EXPECT_TRUE(set.contains({12, 10}));
  EXPECT_FALSE(set.contains({13, 10}));
}

TEST(GoalSets, RingLeavesOutTheInnerSquare) {
  auto grid = map::MapGrid::flat(20);
  const auto none = [](Cell) { return std::optional<Occupant>{}; };
  struct Case {
    std::uint32_t inner;
    std::uint64_t count;
  };
  for (const Case c : {Case{0, 81}, Case{1, 80}, Case{2, 81 - 25}, Case{3, 81 - 49}}) {
    const GoalSet s = path::ring_goals(grid, {10, 10}, c.inner, 4, none);
    EXPECT_EQ(s.count, c.count) << c.inner;
    EXPECT_EQ(s.width, 9u);
    EXPECT_EQ(s.bits.size(), 2u);
  }
  // Fixed occupants, closed and work-marked cells are no goals; movers are.
  grid.cells[10 * 20 + 13].flags |= map::WORK_MARK;
  grid.cells[10 * 20 + 14].flags |= map::BLOCKED;
  const auto who = [](Cell c) -> std::optional<Occupant> {
    if (c == Cell{7, 7}) return Occupant::Fixed;
    if (c == Cell{13, 13}) return Occupant::Mover;
    return std::nullopt;
  };
  const GoalSet s = path::ring_goals(grid, {10, 10}, 2, 4, who);
  EXPECT_EQ(s.count, 56u - 3);
  EXPECT_FALSE(s.contains({7, 7}));
  EXPECT_TRUE(s.contains({13, 13}));
  // Near the map's corner the box is clamped and cells off the map are skipped.
  const GoalSet corner = path::ring_goals(grid, {1, 1}, 0, 3, none);
  EXPECT_EQ(corner.origin, (Cell{0, 0}));
  EXPECT_EQ(corner.count, 25u);
  EXPECT_TRUE(corner.contains({0, 0}));
}

TEST(GoalSets, ApproachByRadius) {
  auto grid = gridfix::drawn({
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
      "......#...",
  });
  const auto free = [](Cell) { return false; };
  const std::uint16_t sector = grid.sector(4, 5);
  // Radius 1: the eight neighbours that are free.
  EXPECT_EQ(path::approach_goals(grid, {3, 5}, 0, 1, 0, free).count, 8u);
  const auto one_taken = [](Cell c) { return c == Cell{4, 4}; };
  EXPECT_EQ(path::approach_goals(grid, {3, 5}, 0, 1, 0, one_taken).count, 7u);
  // Radius 2: within dx^2 + dy^2 <= 4, in the given sector.
  const GoalSet two = path::approach_goals(grid, {3, 5}, 0, 2, sector, free);
  EXPECT_EQ(two.count, 12u);
  EXPECT_TRUE(two.contains({5, 5}));
  EXPECT_FALSE(two.contains({5, 6}));
  // The minimum distance leaves out the nearest cells.
  EXPECT_EQ(path::approach_goals(grid, {3, 5}, 2, 2, sector, free).count, 4u);
  // Closed cells and cells of other sectors are left out.
  const GoalSet wall = path::approach_goals(grid, {6, 6}, 0, 2, grid.sector(5, 6), free);
  EXPECT_FALSE(wall.contains({6, 5}));
  EXPECT_FALSE(wall.contains({7, 6}));
  EXPECT_TRUE(wall.contains({5, 6}));
  EXPECT_EQ(wall.sectors, std::vector<std::uint16_t>{grid.sector(5, 6)});
  // A radius of 0 or less leaves only the centre, which is never a goal.
  EXPECT_EQ(path::approach_goals(grid, {3, 5}, 0, 0, sector, free).count, 0u);
  EXPECT_EQ(path::approach_goals(grid, {3, 5}, 0, -4, sector, free).count, 0u);
}

}  // namespace
