// The buildings placed by the map and the monuments players claimed (data only).
#pragma once

#include <cstdint>
#include <map>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::buildings {

using rw_view::vocab::Cell;

struct Building {
  Cell cell;
  std::uint16_t owner = 0;
  std::uint8_t kind = 0;
  bool operator==(const Building&) const = default;
};
RW_DEBUG_RECORD(Building, cell, owner, kind)

struct Buildings {
  std::map<std::uint16_t, Building> by_index;
  bool operator==(const Buildings&) const = default;
};
RW_DEBUG_RECORD(Buildings, by_index)

struct ClaimedMonument {
  std::uint16_t player = 0;
  Cell cell;
  bool operator==(const ClaimedMonument&) const = default;
};
RW_DEBUG_RECORD(ClaimedMonument, player, cell)

}  // namespace rw_game::buildings
