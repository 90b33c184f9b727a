#include <algorithm>
#include <utility>

#include "rw/game/probe.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

constexpr std::uint16_t kRegionRoute = figure::job_flag::kRegionRoute;
constexpr std::uint8_t kApproach = 2;
constexpr std::uint8_t kRing = 3;
constexpr std::uint32_t kPlainLimit = 18;
constexpr std::uint16_t kMaxCount = 0xFFFF;

bool shaped_goal(const figure::Figure& f) {
  return f.job.pathing_mode == kApproach || f.job.pathing_mode == kRing;
}

std::uint16_t sector_of(const World& w, Cell c) { return w.grid.sector(c.x, c.y); }

// The goal the figure walks to and how far it may be before the walk goes
// through region waypoints.
std::pair<Cell, std::uint32_t> goal_and_limit(const World& w, const figure::Figure& f) {
  Cell target{f.job.walk_x, f.job.walk_y};
  if (!shaped_goal(f)) return {target, kPlainLimit};
  if (f.job.target_kind == figure::kTargetFigure) {
    const auto it = w.figures.find(f.job.target);
    if (it != w.figures.end() && it->second.owner != figure::kOwnerNone) target = it->second.cell;
  }
  const std::uint32_t radius = std::max<std::uint32_t>(walk_fields::goal_radius(f), 12);
  return {target, (radius * 150 + 50) / 100};
}

// Spends the tick's allowance of first plans for a queued figure; false when
// it is spent and the figure must wait.
bool take_plan_turn(World& w, std::uint16_t id) {
  if (!w.order_stagger) return true;
  const auto queued = std::find(w.plan_queue.begin(), w.plan_queue.end(), id);
  if (queued == w.plan_queue.end()) return true;
  if (w.plan_budget) {
    PlanBudget& budget = *w.plan_budget;
    if (budget.granted.erase(id) == 0) {
      if (budget.remaining == 0) return false;
      --budget.remaining;
    }
    if (w.plans_this_tick < kMaxCount) ++w.plans_this_tick;
  }
  w.plan_queue.erase(queued);
  return true;
}

WalkVerdict from_plan(const PlanResult& r) {
  switch (r.kind) {
    case PlanResult::Kind::Route: return {WalkVerdict::kStep, r.first, r.code};
    case PlanResult::Kind::AtGoal: return {WalkVerdict::kArrived, 0, {}};
    default: return {WalkVerdict::kNoRoute, 0, {}};
  }
}

WalkVerdict plan_walk_timed(World& w, std::uint16_t id, Planner& planner) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return {};
  const auto [target, limit] = goal_and_limit(w, it->second);
  {
    const figure::Figure& f = it->second;
    if (f.cell == target) return {WalkVerdict::kArrived, 0, {}};
    const bool skip_sector_test =
        shaped_goal(f) && walk_fields::goal_radius(f) != 0 && (f.job.job_flags & kRegionRoute) == 0;
    if (!skip_sector_test && sector_of(w, target) != sector_of(w, f.cell)) return {};
  }
  if (!take_plan_turn(w, id)) return {WalkVerdict::kWait, 0, {}};

  Cell toward = target;
  const Cell from = w.figures.at(id).cell;
  if (path::octile(from, target) > limit) {
    const auto [ok, cell] = steer(w, id, from, target);
    if (!ok) return {};
    toward = cell;
  } else if ((w.figures.at(id).job.job_flags & kRegionRoute) != 0) {
    clear_route(w, id);
    walk_fields::route_code(w.figures.at(id)) = 0;
  }

  const figure::Figure& f = w.figures.at(id);
  const std::uint8_t forced = walk_fields::forced_step(f);
  if ((forced & walk_fields::kForced) != 0)
    return {WalkVerdict::kStep, static_cast<std::uint8_t>(forced & 7), {walk_fields::route_code(f)}};
  if (walk_fields::route_code(f) != 0) {
    const path::NextStep next = path::next_step({walk_fields::route_code(f)}, walk_fields::route_heading(f) & 7);
    return {WalkVerdict::kStep, next.direction, next.rest};
  }
  const PlanResult r = planner.plan(w, id, from, toward);
  if (r.kind == PlanResult::Kind::AtGoal) {
    if (toward == target) return {WalkVerdict::kArrived, 0, {}};
    return from_plan(planner.plan(w, id, from, target));
  }
  return from_plan(r);
}

}  // namespace

WalkVerdict plan_walk(World& w, std::uint16_t id, Planner& planner) {
  probe::Scope zone(probe::Stage::Path);
  return plan_walk_timed(w, id, planner);
}

std::pair<bool, Cell> steer(World& w, std::uint16_t id, Cell from, Cell target) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return {false, target};
  const bool no_code = walk_fields::route_code(it->second) == 0;
  const auto here = w.quads.leaf_at(from.x, from.y);

  if (const auto stored = w.routes.find(id); stored != w.routes.end()) {
    std::vector<std::uint32_t> regions = stored->second;
    if (here && !regions.empty() && *here == regions[0]) {
      if (no_code) return waypoint(w, id, std::move(regions), target);
      return {true, target};
    }
    if (here && regions.size() > 1 && *here == regions[1]) {
      regions.erase(regions.begin());
      return waypoint(w, id, std::move(regions), target);
    }
    if (!no_code) return {true, target};
    clear_route(w, id);
  }

  if (!no_code || !here) return {true, target};
  const auto there = w.quads.leaf_at(target.x, target.y);
  const auto leaves = w.quads.nodes.size();
  if (!there || *there == *here || *here >= leaves || *there >= leaves ||
      w.quads.nodes[*here].value != w.quads.nodes[*there].value)
    return {true, target};
  auto regions = w.quads.route(from, target);
  if (!regions) return {true, target};
  w.figures.at(id).job.job_flags |= kRegionRoute;
  return waypoint(w, id, std::move(*regions), target);
}

std::pair<bool, Cell> waypoint(World& w, std::uint16_t id, std::vector<std::uint32_t> regions, Cell target) {
  const auto it = w.figures.find(id);
  if (it != w.figures.end()) walk_fields::route_code(it->second) = 0;
  if (regions.size() <= 3) {
    clear_route(w, id);
    return {true, target};
  }
  const std::uint32_t leaf = regions[2];
  if (leaf >= w.quads.nodes.size()) return {false, target};
  const quad::QuadNode& node = w.quads.nodes[leaf];
  const Cell centre{node.cx, node.cy};
  Cell way = centre;
  const auto index = w.grid.index_of(centre.x, centre.y);
  if (!index || w.grid.cells[*index].path_bits == 0 || w.grid.cells[*index].sector == 0) {
    way = it == w.figures.end() ? Cell{0, 0}
                                : nudge_in_sector(w, sector_of(w, it->second.cell), centre, node.size / 2);
  }
  if (way == Cell{0, 0}) {
    clear_route(w, id);
    return {false, target};
  }
  set_route(w, id, std::move(regions));
  return {true, way};
}

}  // namespace rw_game::world
