// Route planning of walking figures: the region routes kept for long walks and
// the picture of the other figures that a route search sees.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "rw/game/path_goals.hpp"

namespace rw_game::world {

struct World;
using rw_view::vocab::Cell;

// What a planner answers for one figure: the first step and the turns after
// it, already at the goal, no route, or no result (the figure is missing).
struct PlanResult {
  enum class Kind : std::uint8_t { Route, AtGoal, NoRoute, NoResult };
  Kind kind = Kind::NoResult;
  rw_view::vocab::Direction first = 0;  // Route: the first direction
  path::PathCode code;                  // Route: the turns after it
  bool operator==(const PlanResult&) const = default;
};

// Plans a figure's route from one cell to another. The world step is handed
// one planner and passes it to every walking figure.
class Planner {
 public:
  virtual ~Planner() = default;
  virtual PlanResult plan(const World& w, std::uint16_t id, Cell from, Cell to) = 0;
};

// The grid planner: a search over the walk grid that walks around the other
// figures (see `occupancy`), toward a ring or approach goal when the figure's
// job asks for one. It keeps no state.
class GridPlanner final : public Planner {
 public:
  PlanResult plan(const World& w, std::uint16_t id, Cell from, Cell to) override;
};

// What route planning tells a walking figure this tick.
struct WalkVerdict {
  enum Status : std::uint8_t {
    kStep = 0,     // take `direction`; `code` holds the turns after it
    kArrived = 1,  // the figure stands on its goal
    kNoRoute = 2,  // no route (also a missing figure or a goal in another sector)
    kWait = 3,     // queued for a first plan and this tick's allowance is spent
  };
  std::uint8_t status = kNoRoute;
  rw_view::vocab::Direction direction = 0;
  path::PathCode code;
  bool operator==(const WalkVerdict&) const = default;
};

// The next step of figure `id` toward its job's goal. Far goals go through
// region waypoints; a stored route word is followed turn by turn and the
// planner is asked only when it is spent. Nothing of the figure's route word
// is written here: the step test stores the answer.
WalkVerdict plan_walk(World& w, std::uint16_t id, Planner& planner);

// The cell to head for on the way to `target` when that is far: a waypoint
// two regions ahead along the figure's region route, which is made, followed
// or dropped as the figure moves. (false, target) when no waypoint can be had.
std::pair<bool, Cell> steer(World& w, std::uint16_t id, Cell from, Cell target);
// Takes `regions` as the figure's region route and picks the waypoint two
// regions ahead; the route is dropped when three regions or fewer are left
// (the figure then heads for `target` itself).
std::pair<bool, Cell> waypoint(World& w, std::uint16_t id, std::vector<std::uint32_t> regions, Cell target);

// Stores `regions` as the figure's region route; an empty list removes it.
// The figure's region-route job flag is left as it is.
void set_route(World& w, std::uint16_t id, std::vector<std::uint32_t> regions);
// Removes the figure's region route and clears its region-route job flag.
void clear_route(World& w, std::uint16_t id);

// The other figures' cells as one planning figure sees them. The square of
// cells is a per-thread buffer that is all zero at rest: building a picture
// takes it, and dropping the picture clears only the cells it marked and
// gives it back, so a plan costs neither an allocation nor a pass over the map.
class Occupancy {
 public:
  Occupancy(Occupancy&& other) noexcept;
  Occupancy& operator=(Occupancy&&) = delete;
  Occupancy(const Occupancy&) = delete;
  Occupancy& operator=(const Occupancy&) = delete;
  ~Occupancy();

  // Who stands on the cell, if anyone.
  std::optional<path::Occupant> at(Cell c) const;
  // Whether anyone stands on the cell.
  bool occupied(Cell c) const { return at(c).has_value(); }

 private:
  friend Occupancy occupancy(const World& w, std::uint16_t planner);
  explicit Occupancy(std::uint16_t side, std::size_t figures);
  void mark(Cell c, path::Occupant who);

  std::vector<std::uint8_t> dense_;  // per cell: 0 nobody, 1 fixed, 2 mover
  std::vector<std::uint32_t> touched_;
  std::uint16_t side_ = 0;
  std::map<Cell, path::Occupant> outside_;
};

// The occupancy seen by figure `planner`: every other figure in play, fixed
// when it works on its spot or is held in place, else a mover. The avatar
// plans through idle friendly figures that would step aside.
Occupancy occupancy(const World& w, std::uint16_t planner);

}  // namespace rw_game::world
