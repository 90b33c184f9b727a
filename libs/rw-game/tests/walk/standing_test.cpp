#include <gtest/gtest.h>

#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::world::World;
using rw_view::vocab::Cell;
namespace job = rw_game::job;
namespace world = rw_game::world;

using walk_fixtures::place;
constexpr std::uint16_t kWalker = 1;

// An open 12x12 world with the walker at (0, 0); its centre (6, 6) is closed.
World open_world() {
  std::vector<std::string_view> rows(12, "............");
  rows[6] = "......#.....";
  return rw_game::testkit::WorldBuilder(rows).figure(kWalker, 0, 0, 1).build();
}

std::uint16_t sector_at(const World& w, Cell c) { return w.grid.sector(c.x, c.y); }

TEST(StandingPlaces, SpiralReachOfARadius) {
  World w = open_world();
  const std::uint16_t s = sector_at(w, {0, 0});
  // Close everything around (6, 6) out to the ring of radius 3 except one cell.
  auto close_all_but = [&](Cell open) {
    World v = open_world();
    for (auto& c : v.grid.cells) c.flags |= rw_game::map::WORK_MARK;
    v.grid.cells[std::size_t{open.y} * v.grid.edge + open.x].flags &= ~rw_game::map::WORK_MARK;
    return v;
  };
  EXPECT_EQ(world::nudge_in_sector(close_all_but({10, 6}), s, {6, 6}, 3), (Cell{10, 6}));  // 4 straight out
  EXPECT_EQ(world::nudge_in_sector(close_all_but({9, 9}), s, {6, 6}, 3), (Cell{0, 0}));    // not the corner
  EXPECT_EQ(world::nudge_in_sector(close_all_but({9, 9}), s, {6, 6}, 4), (Cell{9, 9}));
  // Radius 0 tries only the cell; radius 1 the first neighbour in spiral order.
  EXPECT_EQ(world::nudge_in_sector(w, s, {6, 6}, 0), (Cell{0, 0}));
  EXPECT_EQ(world::nudge_in_sector(w, s, {6, 6}, 1), (Cell{7, 6}));
  EXPECT_EQ(world::nudge_in_sector(w, s, {5, 5}, 0), (Cell{5, 5}));
  // Another sector: nothing.
  EXPECT_EQ(world::nudge_in_sector(w, static_cast<std::uint16_t>(s + 1), {5, 5}, 2), (Cell{0, 0}));
}

// A radius far beyond the table walks the whole table and stops at its end.
TEST(StandingPlaces, HugeRadiusStaysInsideTheTable) {
  World w = open_world();
  for (auto& c : w.grid.cells) c.flags |= rw_game::map::WORK_MARK;
  EXPECT_EQ(world::nudge_in_sector(w, sector_at(w, {0, 0}), {6, 6}, 255), (Cell{0, 0}));
  EXPECT_EQ(world::nudge_in_sector(w, sector_at(w, {0, 0}), {6, 6}, 0xFFFF), (Cell{0, 0}));
  EXPECT_EQ(world::script_goto_target(w, kWalker, {6, 6}, 0xFFFF), std::nullopt);
}

TEST(StandingPlaces, OccupantsAndWhoIsIgnored) {
  World w = open_world();
  place(w, 2, {5, 5}, 1, job::kGdJobGoto);          // a mover: still a good place
  place(w, 3, {7, 6}, 1, job::kGdJobBuilderBuild);  // working: not
  place(w, 4, {6, 7}, 1, job::kGdJobGoto);
  place(w, 5, {6, 7}, 1, job::kGdJobCast);  // the higher id decides
  const auto map = world::occupants(w, 0);
  EXPECT_EQ(map.at({5, 5}), rw_game::path::Occupant::Mover);
  EXPECT_EQ(map.at({6, 7}), rw_game::path::Occupant::Fixed);
  EXPECT_FALSE(world::occupants(w, kWalker).contains({0, 0}));

  EXPECT_EQ(world::nudge(w, kWalker, {5, 5}, 0), (Cell{5, 5}));
  // Spiral order (1, 0), (0, 1), (-1, 0): the first two hold working figures.
  EXPECT_EQ(world::nudge(w, kWalker, {6, 6}, 1), (Cell{5, 6}));
  EXPECT_EQ(world::nudge(w, 99, {5, 5}, 1), (Cell{0, 0}));

  // The figure's own cell counts for the searches that take a figure.
  w.figures.at(kWalker).job.job = job::kGdJobBuilderBuild;
  EXPECT_EQ(world::nudge(w, kWalker, {0, 0}, 0), (Cell{0, 0}));  // excluded only id 0: fixed, none
  EXPECT_EQ(world::standing_place_in_spiral(w, kWalker, {0, 0}), (Cell{0, 0}));
  EXPECT_EQ(world::standing_place_in_spiral(w, 99, {0, 0}), std::nullopt);
  // Radius 0 answers the cell itself, wherever it is.
  EXPECT_EQ(world::script_goto_target(w, kWalker, {6, 6}, 0), (Cell{6, 6}));
  EXPECT_EQ(world::script_goto_target(w, kWalker, {6, 6}, 1), (Cell{5, 6}));
}

// A walk order to a closed cell goes to the nearest standing place; an open
// cell is kept, as is a closed one with no place near it.
TEST(StandingPlaces, OrderWalkNear) {
  World w = open_world();
  EXPECT_TRUE(world::order_walk_near(w, kWalker, {3, 4}, true));
  const auto& next = w.figures.at(kWalker).next_job;
  EXPECT_EQ((Cell{next.walk_x, next.walk_y}), (Cell{3, 4}));
  EXPECT_EQ(next.job, job::kGdJobGoto);

  EXPECT_TRUE(world::order_walk_near(w, kWalker, {6, 6}, false));
  const Cell moved{w.figures.at(kWalker).next_job.walk_x, w.figures.at(kWalker).next_job.walk_y};
  EXPECT_NE(moved, (Cell{6, 6}));
  EXPECT_LE(rw_game::path::octile(moved, {6, 6}), 1u);

  // A blocked cell (flag 0x0004) with no standing place anywhere near stays.
  for (auto& c : w.grid.cells) c.flags |= rw_game::map::WORK_MARK;
  w.grid.cells[std::size_t{6} * w.grid.edge + 7].flags |= 0x0004;
  EXPECT_TRUE(world::order_walk_near(w, kWalker, {7, 6}, false));
  EXPECT_EQ((Cell{w.figures.at(kWalker).next_job.walk_x, w.figures.at(kWalker).next_job.walk_y}), (Cell{7, 6}));
}

}  // namespace
