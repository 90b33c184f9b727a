#include "rw/game/heroes/loot.hpp"
#include "util/lookup.hpp"
#include "util/records.hpp"

namespace rw_game::loot {
namespace {

using util::each_record;
namespace table = util::table;

// Appends the rows of a loot table to the lists of their keys.
void read_slots(const rw_data::Database& db, std::uint16_t id, std::string_view key,
                std::map<std::uint16_t, std::vector<LootSlot>>& out) {
  each_record(db, id, [&](const rw_data::Record& r) {
    const auto k = r.u16(key);
    if (!k) return;
    out[*k].push_back(LootSlot{r.u16("ItemID1").value_or(0), r.u8("Chance1").value_or(0), r.u16("ItemID2").value_or(0),
                               r.u8("Chance2").value_or(0), r.u16("ItemID3").value_or(0), r.u8("Count").value_or(0)});
  });
}

std::span<const LootSlot> slots_of(const std::map<std::uint16_t, std::vector<LootSlot>>& slots, std::uint16_t key) {
  if (const auto* list = util::find_ptr(slots, key)) return *list;
  return {};
}

}  // namespace

LootCatalog LootCatalog::from_database(const rw_data::Database& db) {
  LootCatalog out;
  out.items = items::ItemCatalog::from_database(db);
  out.scrolls = scrolls::ScrollData::from_database(db);
  each_record(db, table::kItems, [&](const rw_data::Record& r) {
    if (const auto id = r.u16("ItemID")) {
      out.infos.insert_or_assign(*id, ItemInfo{r.u8("ItemType1").value_or(0), r.u8("ItemType2").value_or(0),
                                               r.u8("Flags").value_or(0), r.u8("SetID").value_or(0)});
    }
  });
  each_record(db, table::kUnits, [&](const rw_data::Record& r) {
    if (const auto unit = r.u16("UnitID")) {
      out.coins.insert_or_assign(*unit,
                                 CoinDrop{r.u32("CoinDropAverage").value_or(0), r.u16("CoinDropRandom").value_or(0)});
    }
  });
  read_slots(db, table::kUnitLoot, "UnitID", out.unit_slots);
  read_slots(db, table::kObjectLoot, "ObjectID", out.object_slots);
  return out;
}

std::optional<ItemInfo> item(const LootCatalog& catalog, std::uint16_t id) { return util::find(catalog.infos, id); }

std::optional<CoinDrop> coins(const LootCatalog& catalog, std::uint16_t unit) {
  return util::find(catalog.coins, unit);
}

std::span<const LootSlot> unit_slots(const LootCatalog& catalog, std::uint16_t unit) {
  return slots_of(catalog.unit_slots, unit);
}

std::span<const LootSlot> object_slots(const LootCatalog& catalog, std::uint16_t object) {
  return slots_of(catalog.object_slots, object);
}

std::uint8_t item_page(std::uint8_t item_type, std::uint8_t sub_type) noexcept {
  const bool sub_ok = sub_type >= 1 && sub_type <= 6;
  switch (item_type) {
    case 1: return 1;
    case 2: return 16;
    case 4: return 8;
    case 5: return 9;
    case 6:
    case 7: return 25;
    case 8: return sub_ok ? static_cast<std::uint8_t>(32 + sub_type - 1) : 0;
    case 9: return sub_ok ? static_cast<std::uint8_t>(26 + sub_type - 1) : 0;
    case 10:
    case 11: return 38;
    default: return 0;
  }
}

}  // namespace rw_game::loot
