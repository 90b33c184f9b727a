// The campaign side of the world: portals, bind points, respawns and map
// changes (data only).
#pragma once

#include <cstdint>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::campaign {

using rw_view::vocab::Cell;

// One portal of the current map.
struct PortalObject {
  Cell cell;
  std::uint16_t angle = 0;
  std::uint16_t portal_id = 0;
  bool operator==(const PortalObject&) const = default;
};
RW_DEBUG_RECORD(PortalObject, cell, angle, portal_id)

// A bind stone's platform and cell.
struct BindPoint {
  std::uint32_t platform = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const BindPoint&) const = default;
};
RW_DEBUG_RECORD(BindPoint, platform, x, y)

// A player waiting to respawn.
struct PendingRespawn {
  std::uint16_t player = 0;
  std::uint64_t due = 0;
  bool requested = false;
  bool operator==(const PendingRespawn&) const = default;
};
RW_DEBUG_RECORD(PendingRespawn, player, due, requested)

// A map change requested in the last tick.
struct MapChange {
  std::uint16_t portal_id = 0;
  std::uint16_t player = 0;
  bool operator==(const MapChange&) const = default;
};
RW_DEBUG_RECORD(MapChange, portal_id, player)

}  // namespace rw_game::campaign
