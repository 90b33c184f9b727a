// The item catalogue: the game database's item tables that equipment, trade,
// loot and the unit catalogue share (data only; its questions are in
// rw/game/heroes/items.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_data {
class Database;
}

namespace rw_game::items {

// One item of the items table; a missing field reads as 0.
struct ItemRow {
  std::uint32_t purchase_price = 0;  // what a merchant pays
  std::uint32_t sale_price = 0;      // what a merchant asks
  std::uint8_t item_type = 0;        // 1: equipment
  std::uint8_t sub_type = 0;         // for equipment, the kind of piece
  std::uint8_t flags = 0;            // 0x10: every skill requirement must be met
  std::uint8_t set = 0;              // 0: no set
  bool operator==(const ItemRow&) const = default;
};
RW_DEBUG_RECORD(ItemRow, purchase_price, sale_price, item_type, sub_type, flags, set)

// [major, minor, level] of a skill an item needs; major and minor 0: a
// character level.
using Requirement = std::array<std::uint8_t, 3>;

struct ItemCatalog {
  std::map<std::uint16_t, ItemRow> rows;
  std::map<std::uint16_t, std::vector<Requirement>> requirements;  // in table order
  std::map<std::uint8_t, std::uint8_t> sets;                       // set id -> set effect
  std::map<std::uint16_t, std::uint16_t> changed;                  // item id -> new item id

  // The catalogue of the database's item, requirement, set and change
  // tables; a missing table leaves its map empty. Never fails.
  static ItemCatalog from_database(const rw_data::Database& db);

  bool operator==(const ItemCatalog&) const = default;
};
RW_DEBUG_RECORD(ItemCatalog, rows, requirements, sets, changed)

}  // namespace rw_game::items
