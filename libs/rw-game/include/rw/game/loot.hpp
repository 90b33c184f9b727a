// Loot of the world (data only): the loot catalogue, inventories, and the loot
// state with every player's copper and inventory, the items on corpses and in
// chests, drops waiting to land, looting orders, loot windows, loot events and
// the loot's own random source. The operations are in rw/game/heroes/.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/items.hpp"
#include "rw/game/rng.hpp"
#include "rw/game/spells/scrolls.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_data {
class Database;
}

namespace rw_game::loot {

// What the loot needs of one item of the items table; a missing field reads as 0.
struct ItemInfo {
  std::uint8_t item_type = 0;
  std::uint8_t sub_type = 0;
  std::uint8_t flags = 0;  // 1: stacks (50 to an entry); 4 or 8: its corpse keeps lying until looted
  std::uint8_t set = 0;
  bool operator==(const ItemInfo&) const = default;
};
RW_DEBUG_RECORD(ItemInfo, item_type, sub_type, flags, set)

// One row of a loot table: the first item by its chance, else the second by
// its chance, else the third.
struct LootSlot {
  std::uint16_t item1 = 0;
  std::uint8_t chance1 = 0;
  std::uint16_t item2 = 0;
  std::uint8_t chance2 = 0;
  std::uint16_t item3 = 0;
  std::uint8_t count = 0;  // the slot's number in the game data; no roll reads it
  bool operator==(const LootSlot&) const = default;
};
RW_DEBUG_RECORD(LootSlot, item1, chance1, item2, chance2, item3, count)

// The coins a unit type drops: an average and a spread in percent.
struct CoinDrop {
  std::uint32_t average = 0;
  std::uint16_t random = 0;
  bool operator==(const CoinDrop&) const = default;
};
RW_DEBUG_RECORD(CoinDrop, average, random)

// The read-only catalogue of what drops and how items sort into inventories;
// it carries the item catalogue and the scroll data built from the same
// database.
struct LootCatalog {
  items::ItemCatalog items;
  scrolls::ScrollData scrolls;
  std::map<std::uint16_t, std::vector<LootSlot>> unit_slots;    // unit type -> slots, in table order
  std::map<std::uint16_t, std::vector<LootSlot>> object_slots;  // map object kind -> slots, in table order
  std::map<std::uint16_t, CoinDrop> coins;                      // unit type
  std::map<std::uint16_t, ItemInfo> infos;                      // item id

  // Built from the database; a missing table leaves its part empty. Never fails.
  static LootCatalog from_database(const rw_data::Database& db);

  bool operator==(const LootCatalog&) const = default;
};

// One entry of an inventory: `count` pieces of an item on a slot of a page.
struct InventoryEntry {
  std::uint16_t slot = 0;
  std::uint16_t item = 0;
  std::uint16_t count = 0;  // 1 for items that do not stack
  std::uint8_t page = 0;    // 0: no page of its own (its item's page counts)
  bool operator==(const InventoryEntry&) const = default;
};
RW_DEBUG_RECORD(InventoryEntry, slot, item, count, page)

// A player's items. The order of the entries is the stored and shown order.
struct Inventory {
  std::vector<InventoryEntry> entries;
  bool operator==(const Inventory&) const = default;
};
RW_DEBUG_RECORD(Inventory, entries)

// A drop rolled at a death that lands on the corpse later.
struct PendingDrop {
  std::vector<std::uint16_t> items;  // in roll order
  std::uint64_t due = 0;             // the tick it lands
  std::uint16_t corpse = 0;
  bool keep = false;  // an item makes the corpse lie until looted
  bool operator==(const PendingDrop&) const = default;
};
RW_DEBUG_RECORD(PendingDrop, due, corpse, items, keep)

namespace loot_event {
// A player received coins from a kill.
struct Coins {
  std::uint16_t owner = 0;
  std::uint32_t copper = 0;
  bool operator==(const Coins&) const = default;
};
RW_DEBUG_RECORD(Coins, owner, copper)
// A drop landed on a corpse.
struct Dropped {
  std::uint16_t corpse = 0;
  std::vector<std::uint16_t> items;
  bool operator==(const Dropped&) const = default;
};
RW_DEBUG_RECORD(Dropped, corpse, items)
// A player took items from a corpse or chest.
struct Taken {
  std::uint16_t owner = 0;
  std::uint16_t corpse = 0;
  std::vector<std::uint16_t> items;
  bool operator==(const Taken&) const = default;
};
RW_DEBUG_RECORD(Taken, owner, corpse, items)
}  // namespace loot_event
using LootEvent = std::variant<loot_event::Coins, loot_event::Dropped, loot_event::Taken>;

// The loot's random source as a new world starts it.
inline constexpr rng::GameRng kLootRngSeed{0, 1000, 2000};

struct LootState {
  // The catalogue, shared read-only; none: nothing drops, chests stay empty
  // and items take no pages from their types.
  std::shared_ptr<const LootCatalog> catalog;
  std::vector<PendingDrop> pending;                                  // in creation order
  std::vector<LootEvent> events;                                     // the tick's output
  std::vector<std::pair<std::uint16_t, std::uint16_t>> opened;       // (looter, target): loot windows to open
  std::map<std::uint16_t, std::vector<std::uint16_t>> corpse_items;  // figure -> items lying on it
  std::map<std::uint16_t, std::vector<std::uint16_t>> chest_items;   // map object -> items in it
  std::map<std::uint16_t, std::uint32_t> copper;                     // player; absent: 0
  std::map<std::uint16_t, Inventory> inventories;                    // player
  std::map<std::uint16_t, std::uint16_t> loot_orders;                // looter -> target
  rng::GameRng rng = kLootRngSeed;  // every loot and coin roll and scroll replacement draws here
  bool manual_loot = false;         // reaching a loot target opens a window instead of taking all
};

// Feeds the loot state into the "loot" section.
void sync_hash(const LootState& loot, world::sync::SyncHasher& h);

}  // namespace rw_game::loot
