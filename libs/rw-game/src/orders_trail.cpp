// The order trail: the stops of a figure's current and queued jobs and the
// walking lines between them.
#include "orders_local.hpp"
#include "rw/game/path.hpp"
#include "rw/game/world.hpp"

namespace rw_game::orders {
namespace {

using figure::JobRecord;
using rw_view::vocab::Direction;

constexpr std::size_t kMaxSearches = 64;

// Reads the turns of a route code from bit 31 down; a lone 1 bit with nothing
// below it ends the code, and a code of 0 holds no turns.
class TurnReader {
 public:
  explicit TurnReader(direction::PathCode code) : bits_(code.value) {}

  // The next turn (0 to 7), or none at the end of the code.
  std::optional<std::uint8_t> next() {
    if (bits_ == 0 || bits_ == 0x80000000u) return std::nullopt;
    const std::uint32_t top = bits_ >> 30;
    if (top != 1) {
      bits_ <<= 2;
      return top == 2 ? 0 : top == 3 ? 1 : 7;  // 10, 11, 00
    }
    const std::uint32_t low = (bits_ >> 28) & 3;
    bits_ <<= 4;
    return low == 2 ? 2 : low == 3 ? 3 : low == 0 ? 6 : 5;  // 0110, 0111, 0100, 0101
  }

 private:
  std::uint32_t bits_;
};

// The neighbour of `c` in direction d; a coordinate that would fall below 0
// stays 0.
Cell step(Cell c, Direction d) {
  const auto move = [](std::uint16_t v, int delta) {
    const int n = int{v} + delta;
    return static_cast<std::uint16_t>(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n);
  };
  return Cell{move(c.x, rw_view::vocab::direction_dx(d)), move(c.y, rw_view::vocab::direction_dy(d))};
}

}  // namespace

std::optional<TrailStop> stop_of(const World& w, const figure::JobRecord& job) {
  std::uint8_t kind = 0;
  switch (job.job) {
    case kJobGoto:
      return TrailStop{Cell{job.walk_x, job.walk_y}, TrailStop::kWalk};
    case kJobBuilderWalkToBuildPos:
      kind = TrailStop::kBuild;
      break;
    case kJobWalkToNpc:
      kind = TrailStop::kTalk;
      break;
    case kJobWalkToAttackBuilding:
      kind = TrailStop::kAttack;
      break;
    case kJobManualWalkToTarget:
      kind = job.ability == kActionMeleeRight ? TrailStop::kAttack : TrailStop::kCast;
      break;
    default:
      return std::nullopt;
  }
  Cell cell{job.walk_x, job.walk_y};
  if (job.target_kind == figure::kTargetObject || job.target_kind == kTargetCell) {
    cell = Cell{job.target_x, job.target_y};
  } else if (job.target_kind == figure::kTargetBuilding) {
    const auto it = w.buildings.by_index.find(job.target);
    if (it != w.buildings.by_index.end()) cell = it->second.cell;
  } else if (job.target_kind == figure::kTargetFigure) {
    if (const auto* t = world::figure(w, job.target)) cell = t->cell;
  }
  return TrailStop{cell, kind};
}

Trail trail_stops(const World& w, std::uint16_t id) {
  Trail trail;
  const figure::Figure* f = world::figure(w, id);
  if (f == nullptr) return trail;
  trail.current = stop_of(w, f->job);
  for (const JobRecord& job : f->queued_jobs) {
    if (auto stop = stop_of(w, job)) trail.queued.push_back(*stop);
  }
  if (const auto backlog = w.rts.site_backlog.find(id); backlog != w.rts.site_backlog.end()) {
    for (const std::uint16_t building : backlog->second) {
      const auto it = w.buildings.by_index.find(building);
      if (it != w.buildings.by_index.end()) trail.queued.push_back(TrailStop{it->second.cell, TrailStop::kBuild});
    }
  }
  return trail;
}

std::vector<Cell> walk_cells(const World& w, Cell from, Cell to) {
  std::vector<Cell> cells{from};
  Cell at = from;
  for (std::size_t search = 0; search < kMaxSearches; ++search) {
    if (at == to || cells.size() >= kMaxWalkCells) break;
    path::Search s(w.grid);
    const path::RouteOutcome route = s.run(at, to);
    if (route.kind != path::RouteOutcome::Kind::RouteFound) break;
    Direction d = route.first;
    at = step(at, d);
    cells.push_back(at);
    TurnReader turns(route.code);
    while (cells.size() < kMaxWalkCells) {
      const auto turn = turns.next();
      if (!turn) break;
      d = static_cast<Direction>((d + *turn) & 7);
      at = step(at, d);
      cells.push_back(at);
    }
  }
  return cells;
}

}  // namespace rw_game::orders
