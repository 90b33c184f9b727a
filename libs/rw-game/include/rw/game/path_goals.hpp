// The small pure parts around the grid path search: goal sets (a ring of cells
// around a centre, or the cells within a radius), the occupant kinds of
// route planning, and the packing of a route into a PathCode.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "rw/game/direction.hpp"
#include "rw/game/map.hpp"

namespace rw_game::path {

using direction::PathCode;
using rw_view::vocab::Cell;
using rw_view::vocab::Direction;

// Octile estimate between two cells: max(dx, dy) + floor(13 * min(dx, dy) / 32).
std::uint32_t octile(Cell a, Cell b) noexcept;

// What another figure standing on a cell means to route planning.
enum class Occupant : std::uint8_t { Fixed = 0, Mover = 1 };
using OccupantLookup = std::function<std::optional<Occupant>(Cell)>;
using OccupiedTest = std::function<bool(Cell)>;

// A set of goal cells within a square box, one bit per box cell.
struct GoalSet {
  std::vector<std::uint64_t> bits;
  std::vector<std::uint16_t> sectors;  // insertion order, no repeats
  std::uint64_t count = 0;
  Cell origin;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  void insert(Cell cell, std::uint16_t sector);
  bool contains(Cell cell) const noexcept;
  bool has_sector(std::uint16_t sector) const noexcept;
};

GoalSet ring_goals(const map::MapGrid& grid, Cell centre, std::uint32_t inner, std::int32_t radius,
                   const OccupantLookup& occupant);
GoalSet approach_goals(const map::MapGrid& grid, Cell centre, std::uint32_t min_distance, std::int32_t radius,
                       std::uint16_t sector, const OccupiedTest& occupied);

// Packs the route `first` + `second` into its turn code beside the first
// direction; nothing for an empty route. With `stop_after_first` the second
// half is not coded.
std::optional<std::pair<PathCode, Direction>> encode_halves(const std::vector<Direction>& first,
                                                            const std::vector<Direction>& second,
                                                            bool stop_after_first);

// The next step of a route word: the turn at the top of `code` applied to
// `heading`, and the word left after it (0 once only the end mark remains).
// A code of 0 holds no step; callers ask the planner instead.
struct NextStep {
  Direction direction = 0;
  PathCode rest;
  bool operator==(const NextStep&) const = default;
};
NextStep next_step(PathCode code, Direction heading) noexcept;

}  // namespace rw_game::path
