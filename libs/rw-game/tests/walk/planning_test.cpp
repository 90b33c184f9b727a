#include <gtest/gtest.h>

#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::path::Occupant;
using rw_game::world::World;
using rw_view::vocab::Cell;
namespace job = rw_game::job;
namespace world = rw_game::world;

using walk_fixtures::place;
constexpr std::uint16_t kPlanner = 1;

World eight_by_eight() {
  return rw_game::testkit::WorldBuilder({"........", "........", "........", "........", "........", "........",
                                         "........", "........"})
      .figure(kPlanner, 0, 0, 1)
      .build();
}

TEST(Routes, SetAndClear) {
  World w = eight_by_eight();
  w.figures.at(kPlanner).job.job_flags = 0x0400 | 0x0020;
  world::set_route(w, kPlanner, {4, 7, 9});
  EXPECT_EQ(w.routes.at(kPlanner), (std::vector<std::uint32_t>{4, 7, 9}));
  world::set_route(w, kPlanner, {5});
  EXPECT_EQ(w.routes.at(kPlanner), (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(w.figures.at(kPlanner).job.job_flags, 0x0420);  // set_route leaves the flag alone
  world::set_route(w, kPlanner, {});
  EXPECT_FALSE(w.routes.contains(kPlanner));

  world::set_route(w, kPlanner, {3});
  world::clear_route(w, kPlanner);
  EXPECT_FALSE(w.routes.contains(kPlanner));
  EXPECT_EQ(w.figures.at(kPlanner).job.job_flags, 0x0020);
  world::set_route(w, 77, {3});
  world::clear_route(w, 77);  // a missing figure loses its entry too
  EXPECT_TRUE(w.routes.empty());
}

TEST(Occupancy, KindsAndWhoCounts) {
  World w = eight_by_eight();
  place(w, 2, {1, 1}, 1, job::kGdJobGoto);                             // walking: mover
  place(w, 3, {2, 2}, 1, job::kGdJobBuilderBuild);                     // working: fixed
  place(w, 4, {3, 3}, 1, job::kGdJobGoto).flags = 0x20000;             // held in place: fixed
  place(w, 5, {4, 4}, 1, job::kGdJobGoto).flags = 1u << 3;             // dead
  place(w, 6, {5, 5}, rw_game::figure::kOwnerNone, job::kGdJobGoto);  // out of play
  place(w, 7, {6, 6}, 2, job::kGdJobBuilderBuild);                     // shared cell: the higher id decides
  place(w, 8, {6, 6}, 2, job::kGdJobGoto);
  place(w, 9, {7, 6}, 2, job::kGdJobGoto);
  place(w, 10, {7, 6}, 2, job::kGdJobCast);
  place(w, 11, {300, 2}, 2, job::kGdJobDie);  // beyond the square
  const world::Occupancy o = world::occupancy(w, kPlanner);
  EXPECT_EQ(o.at({0, 0}), std::nullopt);  // the planner's own cell
  EXPECT_EQ(o.at({1, 1}), Occupant::Mover);
  EXPECT_EQ(o.at({2, 2}), Occupant::Fixed);
  EXPECT_EQ(o.at({3, 3}), Occupant::Fixed);
  EXPECT_FALSE(o.occupied({4, 4}));
  EXPECT_FALSE(o.occupied({5, 5}));
  EXPECT_EQ(o.at({6, 6}), Occupant::Mover);
  EXPECT_EQ(o.at({7, 6}), Occupant::Fixed);
  EXPECT_EQ(o.at({300, 2}), Occupant::Fixed);
  EXPECT_FALSE(o.occupied({301, 2}));
}

TEST(Occupancy, AvatarPlansThroughIdleFriends) {
  World w = eight_by_eight();
  w.figures.at(kPlanner).job.kind = 10;
  place(w, 2, {1, 0}, 1, job::kGdJobWarriorNothing);                          // idle friend: passed through
  place(w, 3, {2, 0}, 0, job::kGdJobNothing);                                 // idle, nobody's: passed through
  place(w, 4, {3, 0}, 2, job::kGdJobWarriorNothing);                          // idle stranger
  place(w, 5, {4, 0}, 1, job::kGdJobGoto);                                    // walking friend
  place(w, 6, {5, 0}, 1, job::kGdJobWarriorNothing).flags = 0x80000;          // never gives way
  place(w, 7, {6, 0}, 1, job::kGdJobWarriorNothing).next_job.job_flags = 1;  // about to switch jobs
  {
    const world::Occupancy o = world::occupancy(w, kPlanner);
    EXPECT_FALSE(o.occupied({1, 0}));
    EXPECT_FALSE(o.occupied({2, 0}));
    for (std::uint16_t x = 3; x <= 6; ++x) EXPECT_EQ(o.at({x, 0}), Occupant::Mover) << x;
  }
  // Anyone else sees them all.
  w.figures.at(kPlanner).job.kind = 2;
  const world::Occupancy o = world::occupancy(w, kPlanner);
  for (std::uint16_t x = 1; x <= 6; ++x) EXPECT_TRUE(o.occupied({x, 0})) << x;
}

// The square is reused between plans and is clean each time, also across maps
// of another size and while a picture is moved.
TEST(Occupancy, BufferComesBackClean) {
  World w = eight_by_eight();
  place(w, 2, {3, 4}, 1, job::kGdJobGoto);
  {
    world::Occupancy first = world::occupancy(w, kPlanner);
    world::Occupancy moved = std::move(first);
    EXPECT_TRUE(moved.occupied({3, 4}));
  }
  w.figures.erase(2);
  EXPECT_FALSE(world::occupancy(w, kPlanner).occupied({3, 4}));

  World small = rw_game::testkit::WorldBuilder({"....", "....", "....", "...."}).figure(kPlanner, 0, 0, 1).build();
  place(small, 2, {3, 3}, 1, job::kGdJobGoto);
  EXPECT_TRUE(world::occupancy(small, kPlanner).occupied({3, 3}));
  EXPECT_FALSE(world::occupancy(w, kPlanner).occupied({3, 3}));
}

TEST(GridPlanner, PlainRoutes) {
  using Kind = world::PlanResult::Kind;
  World w = rw_game::testkit::WorldBuilder({"........", "........", "........", "......#.", "........", "........",
                                          "........", "........"})
                .figure(kPlanner, 0, 2, 1)
                .build();
  world::GridPlanner planner;
  const world::PlanResult straight = planner.plan(w, kPlanner, {0, 2}, {5, 2});
  EXPECT_EQ(straight.kind, Kind::Route);
  EXPECT_EQ(straight.first, 0);
  EXPECT_EQ(planner.plan(w, kPlanner, {0, 2}, {0, 2}).kind, Kind::AtGoal);
  EXPECT_EQ(planner.plan(w, kPlanner, {0, 2}, {6, 3}).kind, Kind::NoRoute);   // closed cell
  EXPECT_EQ(planner.plan(w, kPlanner, {0, 2}, {60, 3}).kind, Kind::NoRoute);  // off the map
  EXPECT_EQ(planner.plan(w, 42, {0, 2}, {5, 2}).kind, Kind::NoResult);

  // A worker in the way is walked around; a walker two cells ahead costs less
  // than the detour, so the route stays straight.
  place(w, 2, {1, 2}, 1, job::kGdJobBuilderBuild);
  const world::PlanResult around = planner.plan(w, kPlanner, {0, 2}, {5, 2});
  EXPECT_EQ(around.kind, Kind::Route);
  EXPECT_TRUE(around.first == 1 || around.first == 7) << int{around.first};
  w.figures.erase(2);
  place(w, 3, {3, 2}, 1, job::kGdJobGoto);
  EXPECT_EQ(planner.plan(w, kPlanner, {0, 2}, {5, 2}).first, 0);
}

TEST(JobCodes, NamesAndGroups) {
  EXPECT_EQ(job::kGdJobGroupWalk, job::kGdJobStepAside);
  EXPECT_EQ(job::kGdJobStepAside, 2);
  EXPECT_EQ(job::kGdJobWarriorNothing, 42);
  EXPECT_EQ(job::kGdJobPunch, 151);
  EXPECT_TRUE(job::is_idle_job(job::kGdJobCheckBattleSleep));
  EXPECT_FALSE(job::is_idle_job(job::kGdJobGoto));
  EXPECT_TRUE(job::is_working_job(job::kGdJobCastResolve));
  for (const std::uint16_t code : job::kIdleJobs) EXPECT_FALSE(job::is_working_job(code)) << code;
}

}  // namespace
