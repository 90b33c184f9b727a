#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rw/game/probe.hpp"
#include "rw/game/step.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::world::PlanResult;
using rw_game::world::WalkVerdict;
using rw_game::world::World;
using rw_view::vocab::Cell;
namespace job = rw_game::job;
namespace world = rw_game::world;

using walk_fixtures::open_map;
using walk_fixtures::place;
using walk_fixtures::walker;

// Answers a fixed result and remembers what it was asked.
struct ScriptedPlanner final : world::Planner {
  PlanResult answer{PlanResult::Kind::Route, 3, {0x12345678}};
  std::vector<std::pair<Cell, Cell>> asked;
  PlanResult plan(const World&, std::uint16_t, Cell from, Cell to) override {
    asked.emplace_back(from, to);
    return answer;
  }
};

TEST(PlanWalk, VerdictsWithoutSearch) {
  World w = rw_game::testkit::WorldBuilder(
                {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."})
                .build();
  ScriptedPlanner planner;
  walker(w, 1, {1, 1}, {1, 1});
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kArrived);
  walker(w, 2, {1, 1}, {6, 1});  // beyond the wall: another sector
  EXPECT_EQ(world::plan_walk(w, 2, planner).status, WalkVerdict::kNoRoute);
  EXPECT_EQ(world::plan_walk(w, 99, planner).status, WalkVerdict::kNoRoute);

  // A forced step wins over the route word and leaves it alone, even when the
  // word is empty.
  auto& forced = walker(w, 3, {1, 1}, {3, 3});
  forced.facing_extra = 0x08 | 5;
  forced.step_wait = 0xA0000000;
  EXPECT_EQ(world::plan_walk(w, 3, planner), (WalkVerdict{0, 5, {0xA0000000}}));
  forced.step_wait = 0;
  EXPECT_EQ(world::plan_walk(w, 3, planner), (WalkVerdict{0, 5, {0}}));

  // One turn ("straight on") and the end mark: the turn, and nothing left.
  auto& coded = walker(w, 4, {1, 1}, {3, 3});
  coded.step_wait = 0xA0000000;
  coded.turn = 6;
  EXPECT_EQ(world::plan_walk(w, 4, planner), (WalkVerdict{0, 6, {0}}));
  coded.step_wait = 0x60000000 | 0x08000000;  // "0110" (+2), end mark
  EXPECT_EQ(world::plan_walk(w, 4, planner), (WalkVerdict{0, 0, {0}}));
  EXPECT_EQ(coded.step_wait, 0x68000000u);  // not consumed here
  EXPECT_TRUE(planner.asked.empty());

  coded.step_wait = 0;
  EXPECT_EQ(world::plan_walk(w, 4, planner), (WalkVerdict{0, 3, {0x12345678}}));
  ASSERT_EQ(planner.asked.size(), 1u);
  EXPECT_EQ(planner.asked[0], (std::pair<Cell, Cell>{{1, 1}, {3, 3}}));
}

TEST(PlanWalk, PlannerAnswers) {
  World w = open_map(8);
  ScriptedPlanner planner;
  walker(w, 1, {1, 1}, {5, 5});
  planner.answer = {PlanResult::Kind::AtGoal, 0, {}};
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kArrived);
  planner.answer = {PlanResult::Kind::NoRoute, 0, {}};
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kNoRoute);
  planner.answer = {PlanResult::Kind::NoResult, 0, {}};
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kNoRoute);

  // Planning runs inside the path zone of the timing probe.
  std::vector<std::pair<rw_game::probe::Stage, bool>> zones;
  rw_game::probe::set_hook([&](rw_game::probe::Stage s, bool enter) { zones.emplace_back(s, enter); });
  world::plan_walk(w, 1, planner);
  world::plan_walk(w, 1, planner);
  rw_game::probe::set_hook(std::nullopt);
  using S = rw_game::probe::Stage;
  EXPECT_EQ(zones, (std::vector<std::pair<S, bool>>{{S::Path, true}, {S::Path, false}, {S::Path, true},
                                                    {S::Path, false}}));
}

// A figure chasing another walks to where that figure stands now, within the
// goal's longer limit.
TEST(PlanWalk, ShapedGoalFollowsTheTargetFigure) {
  World w = open_map(64);
  world::rebuild_quads(w);
  ScriptedPlanner planner;
  auto& hunter = walker(w, 1, {1, 1}, {2, 2});
  hunter.job.pathing_mode = 2;
  hunter.job.target_kind = 1;
  hunter.job.target = 2;
  hunter.attack_reach_min = 1;
  hunter.attack_reach_max = 20;  // limit 30
  place(w, 2, {29, 1}, 2, job::kGdJobGoto);
  world::plan_walk(w, 1, planner);
  ASSERT_EQ(planner.asked.size(), 1u);
  EXPECT_EQ(planner.asked[0].second, (Cell{29, 1}));
  w.figures.at(2).owner = rw_game::figure::kOwnerNone;  // gone: back to the walk cell
  world::plan_walk(w, 1, planner);
  EXPECT_EQ(planner.asked[1].second, (Cell{2, 2}));
}

// Five figures queued for their first plan with the orders spread over ticks:
// three plan in the first tick, two in the next; the others wait in place.
TEST(PlanWalk, QueuedFiguresShareTheAllowance) {
  World w = open_map(8);
  ScriptedPlanner planner;
  for (std::uint16_t id = 1; id <= 5; ++id) walker(w, id, {id, 1}, {id, 6});
  walker(w, 6, {6, 1}, {6, 6});  // not queued: plans freely
  w.order_stagger = true;
  world::set_plan_queue(w, {1, 2, 3, 4, 5});

  world::grant_plans(w);
  std::vector<std::uint8_t> first;
  for (std::uint16_t id = 1; id <= 6; ++id) first.push_back(world::plan_walk(w, id, planner).status);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 3, 3, 0}));
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{4, 5}));
  w.plan_budget.reset();

  world::grant_plans(w);
  EXPECT_EQ(w.plan_budget->granted, (std::set<std::uint16_t>{4, 5}));
  EXPECT_EQ(w.plan_budget->remaining, 1);
  EXPECT_EQ(world::plan_walk(w, 4, planner).status, 0);
  EXPECT_EQ(world::plan_walk(w, 5, planner).status, 0);
  // Figures queued after the grant spend what is left, in turn.
  world::set_plan_queue(w, {2, 3});
  EXPECT_EQ(world::plan_walk(w, 2, planner).status, 0);
  EXPECT_EQ(world::plan_walk(w, 3, planner).status, 3);
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{3}));
  EXPECT_EQ(w.plans_this_tick, 1);

  // Without a budget a queued figure only leaves the queue.
  w.plan_budget.reset();
  world::set_plan_queue(w, {2});
  EXPECT_EQ(world::plan_walk(w, 2, planner).status, 0);
  EXPECT_TRUE(world::plan_queue(w).empty());
}

// A map whose quad tree has many leaves: a closed cell at a corner of every
// 8 x 8 block.
World dotted_map(std::uint16_t side) {
  std::vector<std::string> rows(side, std::string(side, '.'));
  for (std::uint16_t y = 0; y < side; y += 8)
    for (std::uint16_t x = 0; x < side; x += 8) rows[y][x] = '#';
  std::vector<std::string_view> views(rows.begin(), rows.end());
  World w = rw_game::testkit::WorldBuilder(views).build();
  world::rebuild_quads(w);
  return w;
}

TEST(PlanWalk, LongWalksKeepARegionRoute) {
  World w = dotted_map(64);
  world::GridPlanner planner;
  auto& f = walker(w, 1, {1, 1}, {61, 61});
  const WalkVerdict far = world::plan_walk(w, 1, planner);
  EXPECT_EQ(far.status, WalkVerdict::kStep);
  EXPECT_EQ(w.figures.at(1).job.job_flags & 0x0400, 0x0400);
  ASSERT_TRUE(w.routes.contains(1));
  const std::vector<std::uint32_t> route = w.routes.at(1);
  EXPECT_GT(route.size(), 3u);
  EXPECT_EQ(route[0], *w.quads.leaf_at(1, 1));

  // Standing in the second region drops the first, even with a route word.
  const auto& second = w.quads.nodes[route[1]];
  f.cell = {second.cx, second.cy};
  f.step_wait = 0xA0000000;
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kStep);
  if (w.routes.contains(1)) {
    EXPECT_EQ(w.routes.at(1).front(), route[1]);
  }
  EXPECT_EQ(f.step_wait, 0u);  // a fresh waypoint drops the route word

  // Within the limit the region route and the route word go.
  f.cell = {50, 50};
  f.step_wait = 0xA0000000;
  EXPECT_EQ(world::plan_walk(w, 1, planner).status, WalkVerdict::kStep);
  EXPECT_EQ(f.job.job_flags & 0x0400, 0);
  EXPECT_FALSE(w.routes.contains(1));
}

TEST(Waypoint, ShortAndBrokenRoutes) {
  World w = dotted_map(64);
  walker(w, 1, {1, 1}, {61, 61}).job.job_flags = 0x0400;
  w.figures.at(1).step_wait = 0xA0000000;
  // Three regions or fewer: head for the target itself.
  EXPECT_EQ(world::waypoint(w, 1, {0, 1, 2}, {61, 61}), (std::pair<bool, Cell>{true, {61, 61}}));
  EXPECT_EQ(w.figures.at(1).job.job_flags, 0);
  EXPECT_EQ(w.figures.at(1).step_wait, 0u);
  // A leaf index beyond the tree: no waypoint, and the stored route stays.
  world::set_route(w, 1, {7});
  EXPECT_EQ(world::waypoint(w, 1, {0, 1, 999999, 3}, {61, 61}).first, false);
  EXPECT_EQ(w.routes.at(1), std::vector<std::uint32_t>{7});
}

TEST(GridPlanner, RingAndApproachGoals) {
  using Kind = PlanResult::Kind;
  World w = open_map(16);
  world::GridPlanner planner;
  auto& f = walker(w, 1, {1, 1}, {10, 10});
  f.attack_reach_min = 2;
  f.attack_reach_max = 3;
  f.job.pathing_mode = 2;  // approach: stops within reach
  const PlanResult approach = planner.plan(w, 1, {1, 1}, {10, 10});
  EXPECT_EQ(approach.kind, Kind::Route);
  EXPECT_EQ(rw_view::vocab::direction_dx(approach.first), 1);  // diagonal toward the centre
  EXPECT_EQ(rw_view::vocab::direction_dy(approach.first), 1);
  // Already within the band: at the goal.
  EXPECT_EQ(planner.plan(w, 1, {8, 10}, {10, 10}).kind, Kind::AtGoal);
  f.job.pathing_mode = 3;  // ring
  EXPECT_EQ(planner.plan(w, 1, {1, 1}, {10, 10}).kind, Kind::Route);
  // A region route makes it a plain goal again: the centre itself.
  f.job.job_flags = 0x0400;
  EXPECT_EQ(planner.plan(w, 1, {8, 10}, {10, 10}).kind, Kind::Route);
}

}  // namespace
