// The unit catalogue the world shares read-only (data only).
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "rw/game/items.hpp"

namespace rw_game::units {

struct UnitRecord {
  std::uint8_t formation_order = 0;  // sort key of a formation's members
};

struct UnitCatalog {
  std::map<std::uint16_t, UnitRecord> units;
  std::set<std::uint16_t> listed_units;  // the database's unit list ("UnitID")
  std::map<std::uint16_t, std::uint8_t> weapon_sharpness;
  items::ItemCatalog items;  // the item tables the catalogue was built with
};

}  // namespace rw_game::units
