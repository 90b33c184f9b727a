// Orders: what one figure is told to do next, how an order becomes a job, the
// figure's queue of jobs behind its next job, and the order trail the
// interface draws for a selected figure.
//
// Every operation runs inside a command or a tick on the one world and draws
// nothing from the random source. A refusal returns false and leaves the world
// as it was (a non-queued waypoint or patrol order leaves its formation and
// building first).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/figure.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_game::orders {

using rw_view::vocab::Cell;
using world::World;

// Where a spell is cast: at a figure or at a cell.
namespace cast_target {
struct Figure {
  std::uint16_t id = 0;
  bool operator==(const Figure&) const = default;
};
RW_DEBUG_TUPLE(Figure, id)
}  // namespace cast_target
using CastTarget = std::variant<cast_target::Figure, Cell>;

// The ten kinds of order, in their declaration order (the variant index).
namespace order {
struct Walk {
  Cell to;
  bool run = false;
  bool operator==(const Walk&) const = default;
};
RW_DEBUG_RECORD(Walk, to, run)

// `force` skips the enemy test; `strong` hates the target ten times as much.
struct Attack {
  std::uint16_t target = 0;
  bool force = false;
  bool strong = false;
  bool operator==(const Attack&) const = default;
};
RW_DEBUG_RECORD(Attack, target, force, strong)

// `force` allows one's own building.
struct AttackBuilding {
  std::uint16_t building = 0;
  bool force = false;
  bool operator==(const AttackBuilding&) const = default;
};
RW_DEBUG_RECORD(AttackBuilding, building, force)

// `force` skips the clan test.
struct AttackMonument {
  std::uint16_t monument = 0;
  bool force = false;
  bool operator==(const AttackMonument&) const = default;
};
RW_DEBUG_RECORD(AttackMonument, monument, force)

struct Talk {
  std::uint16_t figure = 0;
  bool operator==(const Talk&) const = default;
};
RW_DEBUG_RECORD(Talk, figure)

struct TalkObject {
  std::uint16_t object = 0;
  bool operator==(const TalkObject&) const = default;
};
RW_DEBUG_RECORD(TalkObject, object)

struct Cast {
  CastTarget target;
  std::uint16_t spell = 0;
  bool operator==(const Cast&) const = default;
};
RW_DEBUG_RECORD(Cast, target, spell)

struct Stop {
  bool operator==(const Stop&) const = default;
};
RW_DEBUG_RECORD(Stop)

// Adds a cell to the figure's waypoints.
struct Waypoint {
  Cell to;
  bool operator==(const Waypoint&) const = default;
};
RW_DEBUG_RECORD(Waypoint, to)

// Patrols between the figure's cell and `to`.
struct Patrol {
  Cell to;
  bool operator==(const Patrol&) const = default;
};
RW_DEBUG_RECORD(Patrol, to)
}  // namespace order

using Order = std::variant<order::Walk, order::Attack, order::AttackBuilding, order::AttackMonument, order::Talk,
                           order::TalkObject, order::Cast, order::Stop, order::Waypoint, order::Patrol>;

// Job codes orders use.
inline constexpr std::uint16_t kJobNothing = 1;
inline constexpr std::uint16_t kJobWalkToAttackMonument = 8;
inline constexpr std::uint16_t kJobBuilderWalkToBuildPos = 17;
inline constexpr std::uint16_t kJobGoto = 38;
inline constexpr std::uint16_t kJobWarriorNothing = 42;
inline constexpr std::uint16_t kJobWalkToNpc = 110;
inline constexpr std::uint16_t kJobManualWalkToTarget = 125;
inline constexpr std::uint16_t kJobWalkToAttackBuilding = 141;

// Bits of `JobRecord::job_flags`.
inline constexpr std::uint16_t kJobHeld = 0x0001;  // the record holds a job
inline constexpr std::uint16_t kJobForced = 0x0008;
inline constexpr std::uint16_t kJobRun = 0x0020;

// `JobRecord::target_kind` of a cell target (the other kinds: figure::TargetKind).
inline constexpr std::uint8_t kTargetCell = 4;

// `JobRecord::ability` (the action type) of a blow with the right hand.
inline constexpr std::uint16_t kActionMeleeRight = 10000;

inline constexpr std::size_t kMaxQueuedJobs = 16;
inline constexpr std::size_t kMaxQueuedWalks = 10;
inline constexpr std::size_t kMaxWaypoints = 16;
inline constexpr std::size_t kMaxWalkCells = 400;

// One stop of the order trail.
struct TrailStop {
  enum Kind : std::uint8_t { kWalk = 0, kAttack = 1, kCast = 2, kTalk = 3, kBuild = 4 };
  Cell cell;
  std::uint8_t kind = kWalk;
  bool operator==(const TrailStop&) const = default;
};
RW_DEBUG_RECORD(TrailStop, cell, kind)

// The stop of a figure's current job and the stops of its queued jobs and
// build sites.
struct Trail {
  std::optional<TrailStop> current;
  std::vector<TrailStop> queued;
  bool operator==(const Trail&) const = default;
};

// Checks an order and places it (World::issue); true when it was taken.
bool issue(World& w, std::uint16_t figure, const Order& order, bool queue);
// Places an order without the checks of `issue`.
bool place_order(World& w, std::uint16_t figure, const Order& order, bool queue);
// The job an order becomes; `from` is the figure's cell ((0, 0) without one).
figure::JobRecord order_record(const World& w, const Order& order, Cell from, std::uint16_t figure);
// Gives a figure that has waypoints left a running walk to the next one as
// its next job, and empties its queue and its ordered target.
void start_leg(World& w, std::uint16_t figure);
// Makes the next usable queued job the figure's next job.
bool advance_queued_order(World& w, std::uint16_t figure);
// Cancels the figure's walk to `cell`: the pending or running one, else the
// last queued one.
bool unqueue_walk(World& w, std::uint16_t figure, Cell cell);
// Queues a walk for a group spread around `to`; the members that took it,
// with their cells, in input order.
std::vector<std::pair<std::uint16_t, Cell>> queue_group_walk(World& w, std::span<const std::uint16_t> figures, Cell to,
                                                             bool run);
// Whether the figure walks, or will walk, to `cell`.
bool walk_mark(const World& w, std::uint16_t figure, Cell cell);
// The trail stop of a job, if its job has one.
std::optional<TrailStop> stop_of(const World& w, const figure::JobRecord& job);
// The figure's order trail; empty for a missing figure.
Trail trail_stops(const World& w, std::uint16_t figure);
// The cells of a walking line from `from` toward `to`: `from` first, at most
// 400 cells; [from] when `to` cannot be reached.
std::vector<Cell> walk_cells(const World& w, Cell from, Cell to);

// Short forms of `issue` with `queue` false.
bool order_walk(World& w, std::uint16_t figure, std::uint16_t x, std::uint16_t y, bool run);
bool order_attack(World& w, std::uint16_t figure, std::uint16_t target);
bool order_attack_checked(World& w, std::uint16_t figure, std::uint16_t target, bool force, bool strong);
bool order_attack_building(World& w, std::uint16_t figure, std::uint16_t building);
bool order_attack_monument(World& w, std::uint16_t figure, std::uint16_t monument);
bool order_attack_monument_checked(World& w, std::uint16_t figure, std::uint16_t monument, bool force);
bool order_talk(World& w, std::uint16_t figure, std::uint16_t target);
bool order_cast(World& w, std::uint16_t figure, std::uint16_t spell, std::uint16_t target);
bool order_stop(World& w, std::uint16_t figure);

}  // namespace rw_game::orders

namespace rw_game::formation {

using rw_view::vocab::Cell;

// Walks a group to a cell, in formation when the group forms one; the
// individual orders given as (figure, cell), in order. Owned by the
// formations module.
std::vector<std::pair<std::uint16_t, Cell>> order_group_walk(world::World& w, std::span<const std::uint16_t> figures,
                                                             Cell to, bool run);

}  // namespace rw_game::formation
