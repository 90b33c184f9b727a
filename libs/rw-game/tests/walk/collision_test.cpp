#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/collision.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::world::StepVerdict;
using rw_game::world::World;
using rw_view::vocab::Cell;
namespace job = rw_game::job;
namespace world = rw_game::world;
namespace collision = rw_game::collision;

using walk_fixtures::open_map;
using walk_fixtures::place;
using walk_fixtures::StraightPlanner;
using walk_fixtures::walker;

// The lower id meets the higher one head-on, waits with its direction
// forced; the higher one then finds it forced toward it and they swap, all
// within one tick.
TEST(StepCollision, HeadOnWalkersSwapWithinOneTick) {
  World w = open_map(12);
  StraightPlanner planner;
  walker(w, 1, {3, 5}, {9, 5});
  walker(w, 2, {4, 5}, {0, 5});
  world::step_figure(w, 1, planner);
  EXPECT_EQ(w.figures.at(1).cell, (Cell{3, 5}));
  EXPECT_EQ(w.figures.at(1).facing_extra, 0x08 | 0);  // forced east
  EXPECT_EQ(w.figures.at(1).job_timer[0], 4);          // a wait
  world::step_figure(w, 2, planner);
  EXPECT_EQ(w.figures.at(1).cell, (Cell{4, 5}));
  EXPECT_EQ(w.figures.at(2).cell, (Cell{3, 5}));
  EXPECT_EQ(w.figures.at(1).job_timer[0], 1);  // the wait became the swapped step
  EXPECT_EQ(w.figures.at(1).facing_extra, 0);
  EXPECT_EQ(w.figures.at(1).flags & rw_game::figure::flag::kSwapping, rw_game::figure::flag::kSwapping);
  // The higher id was stepped itself: nothing is marked on the lower one.
  EXPECT_EQ(w.figures.at(1).job.job_flags & 0x0002, 0);
}

TEST(StepCollision, IdleBlockerStepsAside) {
  World w = open_map(12);
  StraightPlanner planner;
  walker(w, 1, {3, 5}, {9, 5});
  auto& idler = place(w, 2, {4, 5}, 1, job::kGdJobWarriorNothing);
  idler.job_timer = {7, 0, 7, 0};
  idler.step_wait = 0xA0000000;
  EXPECT_EQ(world::walk_step(w, 1, planner), world::kStillWalking);
  const auto& g = w.figures.at(2);
  EXPECT_EQ(g.cell, (Cell{3, 5}));
  EXPECT_EQ(g.facing, 4);
  EXPECT_EQ(g.job.job, job::kGdJobStepAside);
  EXPECT_EQ((Cell{g.job.walk_x, g.job.walk_y}), (Cell{3, 5}));
  EXPECT_EQ(g.step_wait, 0u);
  // Stepped before its partner: the partner neither counts down nor runs its
  // job in its own step of this tick.
  EXPECT_EQ(g.flags & 0x0010, 0x0010);
  EXPECT_EQ(g.job.job_flags & 0x0002, 0x0002);
  const auto countdown = g.job_timer[0];
  world::step_figure(w, 2, planner);
  EXPECT_EQ(w.figures.at(2).job_timer[0], countdown);
  EXPECT_EQ(w.figures.at(2).job.job, job::kGdJobStepAside);
  EXPECT_EQ(w.figures.at(2).job.job_flags & 0x0002, 0);
  // Its next turn: the walk arrives at once and it idles there.
  world::step_figure(w, 2, planner);
  EXPECT_EQ(w.figures.at(2).job.job, job::kGdJobWarriorNothing);
  EXPECT_EQ(w.figures.at(2).cell, (Cell{3, 5}));

  // A walker with the higher id marks nothing on its partner.
  World v = open_map(12);
  walker(v, 5, {3, 5}, {9, 5});
  place(v, 4, {4, 5}, 1, job::kGdJobWarriorNothing);
  world::walk_step(v, 5, planner);
  EXPECT_EQ(v.figures.at(4).cell, (Cell{3, 5}));
  EXPECT_EQ(v.figures.at(4).flags & 0x0010, 0);
}

// A hostile figure in the way: ten waits with a fresh plan each, then no
// way; with the never-give-up flag the count starts again instead.
TEST(StepCollision, HostileBlockerWaitsTenTimesThenNoWay) {
  for (const bool never_give_up : {false, true}) {
    World w = open_map(12);
    StraightPlanner planner;
    auto& f = walker(w, 1, {3, 5}, {9, 5});
    if (never_give_up) f.job.job_flags |= 0x0200;
    place(w, 2, {4, 5}, 2, job::kGdJobWarriorNothing);
    for (int i = 1; i <= 10; ++i) {
      ASSERT_EQ(world::walk_step(w, 1, planner), world::kStillWalking) << i;
      EXPECT_EQ(w.figures.at(1).blocked_steps, i);
      EXPECT_EQ(w.figures.at(1).job_timer[0], 4);
      EXPECT_EQ(w.figures.at(1).flags & 0x0080, 0x0080);
    }
    EXPECT_EQ(world::walk_step(w, 1, planner), never_give_up ? world::kStillWalking : world::kWalkNoWay);
    EXPECT_EQ(w.figures.at(1).blocked_steps, 0);
    EXPECT_EQ(w.figures.at(1).cell, (Cell{3, 5}));
  }
}

TEST(StepCollision, FriendlyBlockers) {
  StraightPlanner planner;
  {  // A walker going elsewhere: five retries in the same direction, then the plan goes.
    World w = open_map(12);
    walker(w, 1, {3, 5}, {9, 5});
    walker(w, 2, {4, 5}, {4, 9}).job.job = job::kGdJobWalkToObject;
    w.figures.at(2).flags |= 0x80000;  // never gives way: no swap
    for (int i = 1; i <= 5; ++i) {
      world::walk_step(w, 1, planner);
      EXPECT_EQ(w.figures.at(1).facing_extra, 0x08) << i;
      EXPECT_EQ(w.figures.at(1).blocked_steps, i);
    }
    world::walk_step(w, 1, planner);
    EXPECT_EQ(w.figures.at(1).facing_extra, 0);
    EXPECT_EQ(w.figures.at(1).blocked_steps, 0);
    EXPECT_EQ(w.figures.at(1).facing, 0);
  }
  {  // A worker: the route is dropped and the walker waits.
    World w = open_map(12);
    auto& f = walker(w, 1, {3, 5}, {9, 5});
    f.step_wait = 0xA8000000;  // two turns left
    f.job.job_flags |= 0x0400;
    w.routes[1] = {1, 2, 3, 4};
    place(w, 2, {4, 5}, 1, job::kGdJobWoodCutterCutTree);
    EXPECT_EQ(world::walk_step(w, 1, planner), world::kStillWalking);
    EXPECT_EQ(w.figures.at(1).step_wait, 0u);
    EXPECT_FALSE(w.routes.contains(1));
    EXPECT_EQ(w.figures.at(1).job_timer[0], w.rules.collision_wait_ticks);
  }
  {  // A corpse never blocks.
    World w = open_map(12);
    walker(w, 1, {3, 5}, {9, 5});
    place(w, 2, {4, 5}, 1, job::kGdJobCorpseRot).flags |= 0x0008;
    world::walk_step(w, 1, planner);
    EXPECT_EQ(w.figures.at(1).cell, (Cell{4, 5}));
  }
}

TEST(StepCollision, ClosedEdgeDropsTheRoute) {
  World w = rw_game::testkit::WorldBuilder({"......", "......", "...#..", "......", "......", "......"}).build();
  StraightPlanner planner;
  walker(w, 1, {2, 2}, {5, 2}).step_wait = 0xA8000000;
  EXPECT_EQ(world::walk_step(w, 1, planner), world::kStillWalking);
  EXPECT_EQ(w.figures.at(1).cell, (Cell{2, 2}));
  EXPECT_EQ(w.figures.at(1).step_wait, 0u);
  EXPECT_EQ(w.figures.at(1).facing, 0);
}

// A rooted walker spends the turn of its route word but stays, and sets no
// countdown.
TEST(StepCollision, RootedWalkerSpendsItsRouteWithoutMoving) {
  World w = open_map(12);
  StraightPlanner planner;
  auto& f = walker(w, 1, {3, 5}, {9, 5});
  f.step_wait = 0xA8000000;  // straight on, straight on
  f.turn = 0;
  f.job_timer = {0, 0, 0, 0};
  rw_game::testkit::CallLog log;
  log.answers["rooted"] = 1;
  EXPECT_EQ(world::walk_step(w, 1, planner), world::kStillWalking);
  EXPECT_EQ(w.figures.at(1).cell, (Cell{3, 5}));
  EXPECT_EQ(w.figures.at(1).step_wait, 0xA0000000u);
  EXPECT_EQ(w.figures.at(1).job_timer[0], 0);
  EXPECT_TRUE(log.has("rooted(1)"));
}

TEST(StepCollision, DropPlan) {
  World w = open_map(8);
  auto& f = walker(w, 1, {3, 3}, {6, 6});
  auto reset = [&] {
    f.step_wait = 7;
    f.turn = 3;
    f.facing_extra = 0x0B;
    f.blocked_steps = 4;
    f.job.job_flags = 0x0400;
    w.routes[1] = {5, 6};
  };
  reset();
  world::drop_plan(w, 1, false);
  const std::array<int, 4> left = {int(f.step_wait), f.turn, f.facing_extra, f.blocked_steps};
  EXPECT_EQ(left, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(w.routes.contains(1));
  EXPECT_EQ(f.job.job_flags, 0x0400);
  reset();
  world::drop_plan(w, 1, true);
  EXPECT_EQ(f.job.job_flags, 0);
}

TEST(Greedy, OrderTable) {
  using Order = std::optional<std::array<std::uint8_t, 3>>;
  const Cell from{10, 10};
  EXPECT_EQ(collision::greedy_order(from, {10, 10}), std::nullopt);
  const std::array<std::pair<Cell, std::array<std::uint8_t, 3>>, 10> cases = {{
      {{15, 11}, {0, 7, 6}},
      {{12, 11}, {7, 0, 6}},
      {{10, 14}, {6, 5, 7}},
      {{7, 6}, {3, 2, 4}},
      {{14, 10}, {0, 7, 1}},
      {{6, 10}, {4, 3, 5}},
      {{10, 3}, {2, 1, 3}},
      {{11, 3}, {2, 1, 0}},
      {{4, 13}, {5, 4, 6}},  // 2 × 3 is not below 6
      {{3, 13}, {4, 5, 6}},
  }};
  for (const auto& [to, order] : cases) EXPECT_EQ(collision::greedy_order(from, to), Order{order}) << to.x << "," << to.y;
}

TEST(Greedy, StepAndPeek) {
  World w = open_map(12);
  auto& f = walker(w, 1, {5, 5}, {10, 5});
  f.facing = 3;
  EXPECT_EQ(world::peek_next_direction(w, 1), 0);
  place(w, 2, {6, 5}, 1, job::kGdJobWarriorNothing);
  EXPECT_EQ(world::peek_next_direction(w, 1), 7);
  place(w, 3, {6, 6}, 1, job::kGdJobWarriorNothing);
  EXPECT_EQ(world::peek_next_direction(w, 1), 1);
  place(w, 4, {6, 4}, 1, job::kGdJobWarriorNothing);
  EXPECT_EQ(world::peek_next_direction(w, 1), 3);  // the heading
  // A route word beginning "10" keeps the route heading.
  f.step_wait = 0xA0000000;
  f.turn = 6;
  EXPECT_EQ(world::peek_next_direction(w, 1), 6);
  EXPECT_EQ(world::peek_next_direction(w, 99), 0);

  // Toward a neighbour only the first direction is tried; the outer ring is
  // never taken.
  EXPECT_EQ(world::greedy_step(w, 1, {5, 5}, {6, 5}), std::nullopt);
  EXPECT_EQ(world::greedy_step(w, 9, {2, 1}, {5, 0}), std::optional<std::uint8_t>{0});
  EXPECT_EQ(world::greedy_step(w, 9, {1, 1}, {0, 1}), std::nullopt);
}

TEST(FigureAt, LowestIdInPlay) {
  World w = open_map(8);
  place(w, 5, {2, 2}, 1, job::kGdJobGoto);
  place(w, 3, {2, 2}, 1, job::kGdJobGoto).flags |= 0x0008;                     // dead
  place(w, 4, {2, 2}, rw_game::figure::kOwnerNone, job::kGdJobGoto);          // out of play
  place(w, 7, {2, 2}, 1, job::kGdJobGoto);
  place(w, 2, {2, 2}, 1, job::kGdJobGoto).flags |= 0x0002;                     // off the map
  EXPECT_EQ(world::figure_at(w, {2, 2}, 0), std::optional<std::uint16_t>{5});
  EXPECT_EQ(world::figure_at(w, {2, 2}, 5), std::optional<std::uint16_t>{7});
  EXPECT_EQ(world::figure_at(w, {3, 2}, 0), std::nullopt);
}

}  // namespace
