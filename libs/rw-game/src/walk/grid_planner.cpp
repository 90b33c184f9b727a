#include <optional>

#include "rw/game/path.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

constexpr std::uint16_t kRegionRoute = figure::job_flag::kRegionRoute;
constexpr std::uint8_t kApproach = 2;
constexpr std::uint8_t kRing = 3;

PlanResult from_outcome(const path::RouteOutcome& r) {
  switch (r.kind) {
    case path::RouteOutcome::Kind::RouteFound: return {PlanResult::Kind::Route, r.first, r.code};
    case path::RouteOutcome::Kind::AtGoal: return {PlanResult::Kind::AtGoal, 0, {}};
    default: return {PlanResult::Kind::NoRoute, 0, {}};
  }
}

}  // namespace

PlanResult GridPlanner::plan(const World& w, std::uint16_t id, Cell from, Cell to) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return {};
  const figure::Figure& f = it->second;
  const map::MapGrid& grid = w.grid;

  const Occupancy occupants = occupancy(w, id);
  path::Search search(grid, [&](Cell c) { return path::occupant_cost(occupants.at(c), path::octile(from, c)); });
  const std::uint16_t from_sector = grid.sector(from.x, from.y);

  const std::uint8_t radius = walk_fields::goal_radius(f);
  const std::uint8_t inner = walk_fields::goal_inner(f);
  if ((f.job.job_flags & kRegionRoute) == 0 && radius != 0) {
    if (f.job.pathing_mode == kRing) {
      const path::GoalSet goals = path::ring_goals(grid, to, inner, radius, [&](Cell c) { return occupants.at(c); });
      if (goals.count == 0) return {PlanResult::Kind::NoRoute, 0, {}};
      return from_outcome(search.run_goals(from, to, goals, radius, path::GoalShape::Ring));
    }
    if (f.job.pathing_mode == kApproach) {
      const path::GoalSet goals = path::approach_goals(grid, to, inner, radius, from_sector,
                                                       [&](Cell c) { return occupants.occupied(c); });
      if (goals.count == 0) return {PlanResult::Kind::NoRoute, 0, {}};
      return from_outcome(search.run_goals(from, to, goals, radius, path::GoalShape::Approach));
    }
  }
  const auto goal = grid.index_of(to.x, to.y);
  if (!goal || grid.cells[*goal].path_bits == 0 || grid.cells[*goal].sector != from_sector)
    return {PlanResult::Kind::NoRoute, 0, {}};
  return from_outcome(search.run(from, to));
}

}  // namespace rw_game::world
