// The map objects of the world (data only).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::objects {

using rw_view::vocab::Cell;

struct MapObject {
  std::uint16_t id = 0;
  std::uint16_t kind = 0;
  Cell cell;
  std::uint16_t angle = 0;
  std::uint32_t script_id = 0;  // 0: none
  std::map<std::uint8_t, std::uint32_t> xdata;
  bool dialog = false;
  bool operator==(const MapObject&) const = default;
};
RW_DEBUG_RECORD(MapObject, id, kind, cell, angle, script_id, xdata, dialog)

struct MapObjectTable {
  std::map<std::uint16_t, MapObject> by_id;
  std::map<Cell, std::uint16_t> at;
  std::set<std::uint16_t> used;
  std::uint16_t last_id = 0;
  std::optional<Cell> pending_kill;
  bool operator==(const MapObjectTable&) const = default;
};
RW_DEBUG_RECORD(MapObjectTable, by_id, at, used, last_id, pending_kill)

}  // namespace rw_game::objects
