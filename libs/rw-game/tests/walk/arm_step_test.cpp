#include <gtest/gtest.h>

#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/world.hpp"

namespace {

using rw_game::figure::Figure;
using rw_game::world::World;
namespace figure = rw_game::figure;

constexpr std::uint16_t kId = 5;
constexpr std::uint16_t kJob = 38;

// A 6x6 world whose tiles all cost 10 to walk, with one figure at (3, 3)
// doing a job whose step lasts 10 ticks, at walking speed 100, fresh.
World walking_world() {
  World w = rw_game::testkit::WorldBuilder({"......", "......", "......", "......", "......", "......"})
                .figure(kId, 3, 3, 1)
                .build();
  w.grid.tiles[1][rw_game::map::kTileStepCost] = 10;
  for (auto& c : w.grid.cells) c.tile = 1;
  w.jobs.rows[kJob] = 10u << 16;
  Figure& f = w.figures.at(kId);
  f.job.job = kJob;
  f.stats[figure::kWalkSpeed].base = 100;
  f.stats[figure::kLife].base = 100;
  f.stats[figure::kStamina].base = 100;
  return w;
}

struct Timers {
  std::uint16_t countdown, carry, cost;
};

Timers armed(World& w) {
  rw_game::world::arm_step(w, kId);
  const Figure& f = w.figures.at(kId);
  EXPECT_EQ(f.job_timer[0], f.job_timer[2]);
  return {f.job_timer[0], f.job_timer[1], f.job_timer[3]};
}

TEST(ArmStep, StepTimes) {
  struct Case {
    const char* name;
    void (*setup)(World&, Figure&);
    Timers want;
  };
  const Case cases[] = {
      {"straight", [](World&, Figure&) {}, {12, 0, 0}},
      {"diagonal x1.41", [](World&, Figure& f) { f.facing = f.last_facing = 1; }, {16, 60292, 6553}},
      {"45 degree turn x1.15", [](World&, Figure& f) { f.last_facing = 1; }, {13, 52428, 32768}},
      {"45 degree turn onto a diagonal", [](World&, Figure& f) { f.facing = 1; }, {13, 52428, 32768}},
      {"45 degrees across north", [](World&, Figure& f) { f.facing = 7; }, {13, 52428, 32768}},
      {"right angle", [](World&, Figure& f) { f.facing = 2; }, {12, 0, 0}},
      {"wide turn onto a diagonal", [](World&, Figure& f) { f.facing = 3; }, {16, 60292, 6553}},
      {"running fresh", [](World&, Figure& f) { f.job.job_flags = 0x0020; }, {6, 0, 0}},
      {"running on 26 % left", [](World&, Figure& f) {
         f.job.job_flags = 0x0020;
         f.stats[figure::kStamina].spent = 74;
       }, {6, 39321, 0}},
      {"running on 25 % left walks", [](World&, Figure& f) {
         f.job.job_flags = 0x0020;
         f.stats[figure::kStamina].spent = 75;
       }, {13, 13107, 0}},
      {"wounded", [](World&, Figure& f) { f.stats[figure::kLife].spent = 51; }, {13, 13107, 0}},
      {"hastened", [](World&, Figure& f) { f.flags |= 1u << 21; }, {6, 0, 0}},
      {"half pace", [](World&, Figure& f) { f.pace_adjust = 50; }, {6, 0, 0}},
      {"carried fraction", [](World&, Figure& f) { f.job_timer[1] = 32768; }, {12, 39321, 0}},
      {"slow walker", [](World&, Figure& f) { f.stats[figure::kWalkSpeed].base = 90; }, {13, 21844, 7281}},
      {"no walking speed counts as 1", [](World&, Figure& f) { f.stats[figure::kWalkSpeed].base = 0; },
       {1200, 0, 0}},
      {"free job lasts one tick", [](World& w, Figure&) { w.jobs.rows[kJob] = 0; }, {1, 0, 0}},
      {"previous cell off the map costs nothing", [](World&, Figure& f) { f.cell = {0, 3}; }, {6, 0, 0}},
  };
  for (const Case& c : cases) {
    World w = walking_world();
    c.setup(w, w.figures.at(kId));
    const Timers got = armed(w);
    EXPECT_EQ(got.countdown, c.want.countdown) << c.name;
    EXPECT_EQ(got.carry, c.want.carry) << c.name;
    EXPECT_EQ(got.cost, c.want.cost) << c.name;
  }
}

// A long job on a costly tile by a very slow walker: the step is as long as
// the countdown can hold instead of wrapping around to a short one.
TEST(ArmStep, LongJobOnCostlyTileSaturates) {
  World w = walking_world();
  w.grid.tiles[1][rw_game::map::kTileStepCost] = 255;
  w.jobs.rows[kJob] = 0xFFFF0000u;
  w.figures.at(kId).stats[figure::kWalkSpeed].base = 1;
  const Timers got = armed(w);
  EXPECT_EQ(got.countdown, 0xFFFF);
  EXPECT_EQ(got.carry, 0xFFFF);

  w.figures.at(kId).flags |= 1u << 21;
  EXPECT_EQ(armed(w).countdown, 0x7FFF);
}

TEST(ArmStep, MissingFigureIsLeftAlone) {
  World w = walking_world();
  const auto before = w.figures.at(kId).job_timer;
  rw_game::world::arm_step(w, 99);
  EXPECT_EQ(w.figures.at(kId).job_timer, before);
}

}  // namespace
