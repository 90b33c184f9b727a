#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rw/game/path.hpp"
#include "rw/game/step.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/game/world.hpp"
#include "walk/walk_fixtures.hpp"

namespace {

using rw_game::world::World;
using rw_view::vocab::Cell;
namespace kit = rw_game::testkit;
namespace world = rw_game::world;
namespace job = rw_game::job;

constexpr std::uint16_t kSide = 96;

// A 96-cell map with 15 % of its cells closed and `figures` walkers of three
// players on open cells; steps take a few ticks.
World crowd(std::uint16_t figures) {
  std::vector<std::string> rows(kSide, std::string(kSide, '.'));
  std::uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (auto& row : rows)
    for (auto& c : row)
      if (next() % 100 < 15) c = '#';
  std::vector<std::string_view> views(rows.begin(), rows.end());
  World w = kit::WorldBuilder(views).build();
  world::rebuild_quads(w);
  w.grid.tiles[1][rw_game::map::kTileStepCost] = 10;
  for (auto& c : w.grid.cells) c.tile = 1;
  w.jobs.rows[job::kGdJobGoto] = 3u << 16;
  std::uint16_t id = 1;
  while (id <= figures) {
    const Cell at{static_cast<std::uint16_t>(next() % kSide), static_cast<std::uint16_t>(next() % kSide)};
    if (!w.grid.passable(at.x, at.y)) continue;
    auto& f = walk_fixtures::place(w, id, at, static_cast<std::uint16_t>(id % 3), job::kGdJobWarriorNothing);
    f.stats[rw_game::figure::kWalkSpeed].base = 100;
    ++id;
  }
  w.order_stagger = true;
  return w;
}

// Every 25 ticks the idle figures are sent to cells drawn from the world's
// random source.
void crowd_step(World& w) {
  static const std::shared_ptr<world::Planner> planner = std::make_shared<world::GridPlanner>();
  world::step(w, planner);
  if (w.tick % 25 != 1) return;
  for (auto& [id, f] : w.figures) {
    if (f.job.job != job::kGdJobWarriorNothing && f.job.job != job::kGdJobNothing && f.job.job != 0) continue;
    const Cell to{w.rng.draw(kSide - 1), w.rng.draw(kSide - 1)};
    world::order_walk_near(w, id, to, id % 4 == 0);
  }
}

std::uint64_t moved(const World& before, const World& after) {
  std::uint64_t n = 0;
  for (const auto& [id, f] : after.figures) n += f.cell != before.figures.at(id).cell;
  return n;
}

// 1,000 ticks keep the sanitizer build's run short; the same pair agrees over
// 5,000 ticks as well.
TEST(WalkDeterminism, TwinCrowdsStayEqual) {
  World a = crowd(500);
  World b = crowd(500);
  const World start = crowd(500);
  EXPECT_EQ(kit::run_twins(a, b, crowd_step, 1000), std::nullopt);
  EXPECT_GT(moved(start, a), 400u);  // the crowd really walks
}

// Thread-local search marks and occupancy squares carry nothing between
// worlds: a crowd stepped on a fresh thread, and one stepped after more than
// 65,535 searches on this thread, agree tick for tick.
TEST(WalkDeterminism, FreshThreadAndWornMarksAgree) {
  constexpr int kTicks = 300;
  std::vector<std::uint64_t> fresh;
  std::thread([&] {
    World w = crowd(200);
    for (int t = 0; t < kTicks; ++t) {
      crowd_step(w);
      std::ignore = world::drain_outputs(w);
      fresh.push_back(world::sync::state_hash(w));
    }
  }).join();

  {
    World small = walk_fixtures::open_map(8);
    rw_game::path::Search search(small.grid);
    for (int i = 0; i < 70000; ++i) std::ignore = search.run({1, 1}, {static_cast<std::uint16_t>(2 + i % 5), 6});
  }
  World w = crowd(200);
  for (int t = 0; t < kTicks; ++t) {
    crowd_step(w);
    std::ignore = world::drain_outputs(w);
    ASSERT_EQ(world::sync::state_hash(w), fresh[t]) << "tick " << t + 1;
  }
}

}  // namespace
