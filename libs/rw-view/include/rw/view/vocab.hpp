// The small vocabulary every part of the simulation and its readers share:
// cells and their neighbours, directions, standings, fog states and the day
// clock.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "rw/core/debug.hpp"

namespace rw_view::vocab {

// One of the eight neighbours of a cell, 0 to 7 (see `direction_dx`/`_dy`).
// Even directions are straight steps, odd ones diagonal; d and (d + 4) mod 8
// are opposite.
using Direction = std::uint8_t;

// (dx, dy) of a direction; a value above 7 moves by (0, 0).
constexpr int direction_dx(Direction d) noexcept {
  return (d == 0 || d == 1 || d == 7) ? 1 : (d == 3 || d == 4 || d == 5) ? -1 : 0;
}
constexpr int direction_dy(Direction d) noexcept {
  return (d == 5 || d == 6 || d == 7) ? 1 : (d == 1 || d == 2 || d == 3) ? -1 : 0;
}

// A map cell; ordered by x first, then y. Index in a square map of edge e:
// y * e + x.
struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;

  // The neighbour in direction d, or nothing when a coordinate would leave
  // 0..65535. Does not test any map's edge.
  std::optional<Cell> step(Direction d) const noexcept {
    const int nx = int{x} + direction_dx(d);
    const int ny = int{y} + direction_dy(d);
    if (nx < 0 || nx > 0xFFFF || ny < 0 || ny > 0xFFFF) return std::nullopt;
    return Cell{static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny)};
  }

  friend auto operator<=>(const Cell&, const Cell&) = default;
};

// Cell { x: 1, y: 2 }
RW_DEBUG_RECORD(Cell, x, y)

// How one side regards another.
enum class Standing : std::uint8_t { Friendly = 0, Neutral = 1, Hostile = 2 };
void debug_fmt(std::string& out, Standing standing);

// What a player knows of a cell.
enum class FogState : std::uint8_t { Unexplored = 0, Explored = 1, Visible = 2 };
void debug_fmt(std::string& out, FogState state);

// The day clock: a day lasts 14,400 ticks; tick 0 lies 4,200 ticks into a day.
inline constexpr std::uint64_t kTicksPerDay = 14400;
inline constexpr std::uint64_t kDayStartOffset = 4200;

// The time of day in [0, 1) at `tick` plus `fraction` of a tick (clamped to
// [0, 1]; a NaN passes through).
float day_fraction_between(std::uint64_t tick, float fraction) noexcept;

}  // namespace rw_view::vocab
