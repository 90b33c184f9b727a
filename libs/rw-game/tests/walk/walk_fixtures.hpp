// Small helpers shared by the walking tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/collision.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"

namespace walk_fixtures {

// Places figure `id` of `owner` at `at` doing `job_code`.
inline rw_game::figure::Figure& place(rw_game::world::World& w, std::uint16_t id, rw_view::vocab::Cell at,
                                      std::uint16_t owner, std::uint16_t job_code) {
  auto& f = w.figures[id];
  f.cell = at;
  f.owner = owner;
  f.job.job = job_code;
  return f;
}

// An open square map of the side.
inline rw_game::world::World open_map(std::uint16_t side) {
  std::vector<std::string> rows(side, std::string(side, '.'));
  std::vector<std::string_view> views(rows.begin(), rows.end());
  return rw_game::testkit::WorldBuilder(views).build();
}

// Places a figure of owner 1 walking (job 38) from `at` to `to`.
inline rw_game::figure::Figure& walker(rw_game::world::World& w, std::uint16_t id, rw_view::vocab::Cell at,
                                       rw_view::vocab::Cell to) {
  auto& f = place(w, id, at, 1, rw_game::job::kGdJobGoto);
  f.job.walk_x = to.x;
  f.job.walk_y = to.y;
  f.job.pathing_mode = 1;
  return f;
}

// Plans one straight step toward the goal and nothing after it, so that
// walkers meet where the test puts them.
struct StraightPlanner final : rw_game::world::Planner {
  rw_game::world::PlanResult plan(const rw_game::world::World&, std::uint16_t, rw_view::vocab::Cell from,
                                  rw_view::vocab::Cell to) override {
    const auto order = rw_game::collision::greedy_order(from, to);
    if (!order) return {rw_game::world::PlanResult::Kind::AtGoal, 0, {}};
    return {rw_game::world::PlanResult::Kind::Route, (*order)[0], {}};
  }
};

}  // namespace walk_fixtures
