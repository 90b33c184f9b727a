#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rw/game/commands.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/step.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::testkit::CallLog;
using rw_game::world::World;
using rw_view::vocab::Cell;
namespace job = rw_game::job;
namespace world = rw_game::world;

using walk_fixtures::open_map;
using walk_fixtures::place;
using walk_fixtures::StraightPlanner;
using walk_fixtures::walker;

std::size_t count(const CallLog& log, const std::string& call) {
  return static_cast<std::size_t>(std::count(log.calls.begin(), log.calls.end(), call));
}

// A countdown of 5 holds the figure for four ticks; its job runs in the fifth.
TEST(FigureStep, CountdownGatesTheJob) {
  World w = open_map(8);
  StraightPlanner planner;
  place(w, 1, {2, 2}, 1, job::kGdJobCast).job_timer = {5, 0, 5, 0};
  CallLog log;
  std::vector<std::size_t> runs;
  for (int tick = 0; tick < 5; ++tick) {
    world::step_figure(w, 1, planner);
    runs.push_back(count(log, "cast_done(1)"));
  }
  EXPECT_EQ(runs, (std::vector<std::size_t>{0, 0, 0, 0, 1}));

  // Out of play or off the map: never stepped.
  w.figures.at(1).flags |= 0x0002;
  world::step_figure(w, 1, planner);
  w.figures.at(1).flags = 0;
  w.figures.at(1).owner = rw_game::figure::kOwnerNone;
  world::step_figure(w, 1, planner);
  EXPECT_EQ(count(log, "cast_done(1)"), 1u);
  world::step_figure(w, 99, planner);
}

// The blow lands when countdown − 1 = ⌈2 × length / 5⌉.
TEST(FigureStep, BlowTiming) {
  struct Case {
    std::uint16_t countdown, length;
    bool lands;
  };
  for (const Case c : {Case{5, 10, true}, Case{4, 10, false}, Case{1, 0, true}, Case{0, 0, false}, Case{3, 4, true}}) {
    World w = open_map(8);
    StraightPlanner planner;
    place(w, 1, {2, 2}, 1, job::kGdJobHitTarget).job_timer = {c.countdown, 0, c.length, 0};
    CallLog log;
    world::step_figure(w, 1, planner);
    EXPECT_EQ(log.has("land_blow(1)"), c.lands) << c.countdown << " " << c.length;
  }
}

// A pending job is taken up early once the countdown is below 2, and a
// switch queues the figure for its first plan once.
TEST(FigureStep, PendingSwitch) {
  World w = open_map(8);
  StraightPlanner planner;
  auto& f = place(w, 1, {2, 2}, 1, job::kGdJobCast);
  f.job_timer = {1, 0, 1, 0};
  f.next_job.job = job::kGdJobGoto;
  f.next_job.job_flags = 0x0001;
  f.next_job.walk_x = 6;
  f.next_job.walk_y = 2;
  w.order_stagger = true;
  w.plan_budget = world::PlanBudget{{}, 0};  // this tick's plans are spent
  world::set_plan_queue(w, {5});
  world::step_figure(w, 1, planner);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobGoto);
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{5, 1}));
  EXPECT_EQ(w.figures.at(1).cell, (Cell{2, 2}));  // waits in the queue for its plan
  // Switching again while queued does not queue it twice.
  w.figures.at(1).next_job = w.figures.at(1).job;
  w.figures.at(1).next_job.job_flags = 0x0001;
  world::step_figure(w, 1, planner);
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{5, 1}));

  // A long countdown keeps the pending job pending.
  auto& g = place(w, 2, {4, 4}, 1, job::kGdJobCast);
  g.job_timer = {9, 0, 9, 0};
  g.next_job = w.figures.at(1).job;
  g.next_job.job_flags = 0x0001;
  world::step_figure(w, 2, planner);
  EXPECT_EQ(w.figures.at(2).job.job, job::kGdJobCast);
}

TEST(FigureStep, CorpsesAndRestarts) {
  World w = open_map(8);
  StraightPlanner planner;
  auto& corpse = place(w, 1, {2, 2}, 1, job::kGdJobCorpseRot);
  corpse.flags = 0x0008 | 0x0200;  // dead, still holds loot
  world::step_figure(w, 1, planner);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobCorpseRot);
  EXPECT_EQ(w.figures.at(1).job_timer, (std::array<std::uint16_t, 4>{300, 0, 300, 0}));
  w.figures.at(1).flags = 0x0008;
  w.figures.at(1).job_timer = {};
  world::step_figure(w, 1, planner);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobReleaseDelay);
  EXPECT_EQ(w.figures.at(1).job_timer[0], 600);

  w.jobs.rows[job::kGdJobCheckBattleSleep] = 12u << 16;
  place(w, 2, {4, 4}, 1, job::kGdJobCheckBattleSleep).job_timer = {0, 9, 0, 9};
  world::step_figure(w, 2, planner);
  EXPECT_EQ(w.figures.at(2).job_timer, (std::array<std::uint16_t, 4>{12, 0, 12, 0}));
}

// A walk order moves the figure to its goal; on arrival it idles.
TEST(FigureStep, WalkOrderArrives) {
  World w = open_map(12);
  place(w, 1, {2, 2}, 1, job::kGdJobWarriorNothing);
  ASSERT_TRUE(world::order_walk_near(w, 1, {7, 4}, false));
  const auto planner = std::make_shared<world::GridPlanner>();
  for (int tick = 0; tick < 20 && w.figures.at(1).cell != Cell{7, 4}; ++tick) world::step(w, planner);
  EXPECT_EQ(w.figures.at(1).cell, (Cell{7, 4}));
  world::step(w, planner);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobWarriorNothing);
  EXPECT_EQ(w.figures.at(1).job.job_flags & 0x0080, 0x0080);
}

// No way: the figure idles and says so.
TEST(FigureStep, NoWayIdles) {
  World w = rw_game::testkit::WorldBuilder({"....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
                                            "....#...", "....#..."})
                .build();
  StraightPlanner planner;
  auto& f = walker(w, 1, {1, 1}, {6, 1});
  f.blocked_steps = 3;
  world::walk(w, 1, planner);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobWarriorNothing);
  EXPECT_EQ(w.figures.at(1).flags & 0x4000, 0x4000);
  EXPECT_EQ(w.figures.at(1).blocked_steps, 0);
}

TEST(FigureStep, IdleVariants) {
  World w = open_map(8);
  w.jobs.rows[job::kGdJobWarriorNothing] = 7u << 16;
  w.jobs.rows[job::kGdJobPetIdle] = 5u << 16;
  // Walkers idle in place; others become warriors.
  auto& a = walker(w, 1, {2, 2}, {5, 5});
  a.job.kind = 2;
  a.next_job.job = 38;
  world::enter_idle(w, 1);
  EXPECT_EQ(w.figures.at(1).job.job, job::kGdJobNothing);
  EXPECT_EQ(w.figures.at(1).job.job_flags, 0x00A0);
  EXPECT_EQ((Cell{a.job.walk_x, a.job.walk_y}), (Cell{2, 2}));
  EXPECT_EQ(a.next_job, rw_game::figure::JobRecord{});
  EXPECT_EQ(a.job_timer[0], 1);
  auto& b = walker(w, 2, {3, 3}, {5, 5});
  b.job.job_flags = 0x0460;
  world::enter_idle(w, 2);
  EXPECT_EQ(b.job.job, job::kGdJobWarriorNothing);
  EXPECT_EQ(b.job.job_flags, 0x04A0);
  EXPECT_EQ(b.job_timer[0], 7);

  // set_idle: the pet's idle job, the walk cell kept when asked, the manual
  // target and attack bits gone.
  auto& pet = walker(w, 3, {4, 4}, {6, 6});
  pet.job.kind = 12;
  pet.job.ability = 10002;
  pet.job.job_flags = 0x000C;
  pet.manual = rw_game::figure::ManualOrder{1, 2, 3};
  world::set_idle(w, 3, true);
  EXPECT_EQ(pet.job.job, job::kGdJobPetIdle);
  EXPECT_EQ(pet.job.ability, 10000);
  EXPECT_EQ(pet.job.job_flags, 0x0080);
  EXPECT_FALSE(pet.manual);
  EXPECT_EQ((Cell{pet.job.walk_x, pet.job.walk_y}), (Cell{4, 4}));
  EXPECT_EQ(pet.job_timer[0], 5);

  // reenter_walk
  pet.facing_extra = 0x0A;
  pet.blocked_steps = 3;
  world::reenter_walk(w, 3, {1, 6}, 2, true);
  EXPECT_EQ(pet.job.job, job::kGdJobGoto);
  EXPECT_EQ(pet.job.job_flags, 0x0080 | 0x0010 | 0x0020);
  EXPECT_EQ(pet.facing_extra, 0);
  EXPECT_EQ(pet.blocked_steps, 0);
  world::reenter_walk(w, 3, {1, 6}, 1, false);
  EXPECT_EQ(pet.job.job_flags, 0x0010);
}

TEST(FigureStep, EnterJobFlags) {
  struct Case {
    std::uint8_t job, mode;
    std::uint16_t flags;
  };
  for (const Case c : {Case{38, 0, 0x0480}, Case{38, 1, 0x0400}, Case{39, 2, 0x04E0}, Case{39, 1, 0x0460},
                       Case{125, 1, 0x0420}, Case{5, 0, 0x0400}}) {
    rw_game::figure::Figure f;
    f.flags = 0x4000;
    f.job.job_flags = 0x34C1 | 0x0400;
    f.job.arg = c.mode;
    EXPECT_EQ(world::enter_job_flags(f, c.job), c.flags | 0x0001) << int{c.job} << " " << int{c.mode};
    EXPECT_EQ(f.flags, 0u);
  }
}

TEST(FigureStep, PetsAndMasters) {
  World w = rw_game::testkit::WorldBuilder(
                {"....#.......", "....#.......", "....#.......", "....#.......", "....#.......", "....#.......",
                 "....#.......", "....#.......", "....#.......", "....#.......", "....#.......", "....#......."})
                .build();
  place(w, 1, {5, 1}, 1, job::kGdJobWarriorNothing);  // the master
  auto& pet = place(w, 2, {11, 11}, 1, job::kGdJobPetIdle);
  pet.job.kind = 12;
  pet.master = 1;
  world::pet_idle(w, 2);  // ten cells away: walks to the master
  EXPECT_EQ(pet.job.job, job::kGdJobWalkToMaster);
  EXPECT_EQ(pet.job.pathing_mode, 2);
  EXPECT_EQ((Cell{pet.job.walk_x, pet.job.walk_y}), (Cell{5, 1}));
  EXPECT_EQ(pet.attack_reach_min, 1);
  EXPECT_EQ(pet.attack_reach_max, 4);

  pet.job.job = job::kGdJobPetIdle;
  pet.cell = {7, 2};  // close by: stays
  world::pet_idle(w, 2);
  EXPECT_EQ(pet.job.job, job::kGdJobPetIdle);

  pet.hold = 1;  // holds: waits, one draw
  const auto before = w.rng;
  world::pet_idle(w, 2);
  EXPECT_NE(w.rng, before);
  EXPECT_EQ(pet.job.job, job::kGdJobPetIdle);

  CallLog log;
  pet.cell = {1, 1};  // the master beyond the wall: the pet dies
  world::follow_master(w, 2);
  EXPECT_TRUE(log.has("deal_damage(None, 2, 32767)")) << (log.calls.empty() ? "" : log.calls.back());
  auto& other = place(w, 3, {1, 2}, 1, job::kGdJobWarriorNothing);
  other.master = 1;
  other.flags = 0x2000000;
  world::follow_master(w, 3);
  EXPECT_EQ(other.master, 0);
  EXPECT_EQ(other.flags, 0u);
}

// A figure crosses a 256-cell map with 15 % of its cells closed, one planned
// step at a time, never standing on a closed cell or the outer ring.
TEST(FigureStep, CrossesAnObstacleMap) {
  constexpr std::uint16_t kSide = 256;
  std::vector<std::string> rows(kSide, std::string(kSide, '.'));
  std::uint32_t seed = 12345;
  for (auto& row : rows)
    for (auto& c : row) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 100 < 15) c = '#';
    }
  const Cell from{4, 4};
  const Cell to{250, 247};
  for (const Cell c : {from, to})
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) rows[c.y + dy][c.x + dx] = '.';
  std::vector<std::string_view> views(rows.begin(), rows.end());
  World w = rw_game::testkit::WorldBuilder(views).build();
  world::rebuild_quads(w);
  ASSERT_EQ(w.grid.sector(from.x, from.y), w.grid.sector(to.x, to.y));
  walker(w, 1, from, to);
  const auto planner = std::make_shared<world::GridPlanner>();
  int ticks = 0;
  for (; ticks < 3000 && w.figures.at(1).cell != to; ++ticks) {
    world::step(w, planner);
    world::drain_outputs(w);
    const Cell at = w.figures.at(1).cell;
    ASSERT_TRUE(at.x > 0 && at.y > 0 && at.x < kSide - 1 && at.y < kSide - 1) << at.x << "," << at.y;
    ASSERT_NE(w.grid.cells[std::size_t{at.y} * kSide + at.x].path_bits, 0) << at.x << "," << at.y;
  }
  EXPECT_EQ(w.figures.at(1).cell, to) << "after " << ticks << " ticks";
}

// Holds, follower roles and the next leg of a waypoint walk.
TEST(FollowRoles, HoldRoleAndLeg) {
  World w = open_map(8);
  auto& f = place(w, 1, {2, 2}, 1, job::kGdJobWarriorNothing);
  world::set_hold(w, 1, 1);
  world::set_follower_role(w, 1, 2);
  EXPECT_EQ(f.hold, 1);
  EXPECT_EQ(f.follow_role, 2);
  world::set_hold(w, 99, 1);  // nobody: nothing

  f.route = rw_game::figure::Route{{{3, 4}, {5, 6}}, 1, false};
  f.queued_jobs.push_back(f.job);
  f.manual = rw_game::figure::ManualOrder{1, 2, 3};
  rw_game::orders::start_leg(w, 1);
  rw_game::figure::JobRecord leg;
  leg.job = job::kGdJobGoto;
  leg.job_flags = 33;
  leg.walk_x = 5;
  leg.walk_y = 6;
  leg.arg = 1;
  EXPECT_EQ(f.next_job, leg);
  EXPECT_TRUE(f.queued_jobs.empty());
  EXPECT_FALSE(f.manual);
  EXPECT_EQ(f.route->next, 1u);  // not advanced here
  // Past the last point: nothing.
  f.next_job = {};
  f.route->next = 2;
  rw_game::orders::start_leg(w, 1);
  EXPECT_EQ(f.next_job, rw_game::figure::JobRecord{});
}

}  // namespace
