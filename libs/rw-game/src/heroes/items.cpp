#include "rw/game/heroes/items.hpp"

#include <algorithm>

#include "util/lookup.hpp"
#include "util/records.hpp"

namespace rw_game::items {
namespace {

using util::each_record;
namespace table = util::table;

constexpr std::uint8_t kEquipment = 1;
constexpr std::uint8_t kAllRequirements = 0x10;
constexpr std::size_t kAbilitiesConsulted = 10;
constexpr std::uint8_t kSetPieces = 3;

// Sub-types that exclude the piece of another slot.
constexpr std::uint8_t kExcludesSlot3 = 8;   // worn in slot 1
constexpr std::uint8_t kExcludesSlot5 = 10;  // worn in slot 2

bool has_skill(Abilities abilities, const Requirement& req) {
  const auto consulted = abilities.first(std::min(abilities.size(), kAbilitiesConsulted));
  return std::any_of(consulted.begin(), consulted.end(), [&](const auto& a) {
    return a[0] == req[0] && a[1] == req[1] && a[2] >= req[2];
  });
}

std::uint8_t sub_type_of(const ItemCatalog& catalog, std::uint16_t item) {
  const ItemRow* r = row(catalog, item);
  return r == nullptr ? 0 : r->sub_type;
}

}  // namespace

ItemCatalog ItemCatalog::from_database(const rw_data::Database& db) {
  ItemCatalog out;
  each_record(db, table::kItems, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    if (!item) return;
    out.rows.insert_or_assign(*item, ItemRow{r.u32("MerchantPurchasePrice").value_or(0),
                                             r.u32("MerchantSalesPrice").value_or(0), r.u8("ItemType1").value_or(0),
                                             r.u8("ItemType2").value_or(0), r.u8("Flags").value_or(0),
                                             r.u8("SetID").value_or(0)});
  });
  each_record(db, table::kItemRequirements, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    if (!item) return;
    out.requirements[*item].push_back(
        {r.u8("SkillMajorID").value_or(0), r.u8("SkillMinorID").value_or(0), r.u8("SkillLevel").value_or(0)});
  });
  each_record(db, table::kItemSets, [&](const rw_data::Record& r) {
    const auto set = r.u8("SetID");
    const auto effect = r.u8("Effect");
    if (set && effect) out.sets.insert_or_assign(*set, *effect);
  });
  each_record(db, table::kItemChanges, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto becomes = r.u16("NewItemID");
    if (item && becomes) out.changed.insert_or_assign(*item, *becomes);
  });
  return out;
}

const ItemRow* row(const ItemCatalog& catalog, std::uint16_t item) { return util::find_ptr(catalog.rows, item); }

std::span<const Requirement> requirements(const ItemCatalog& catalog, std::uint16_t item) {
  if (const auto* reqs = util::find_ptr(catalog.requirements, item)) return *reqs;
  return {};
}

std::optional<std::uint16_t> changed(const ItemCatalog& catalog, std::uint16_t item) {
  return util::find(catalog.changed, item);
}

bool requirements_met(const ItemCatalog& catalog, std::uint16_t item, std::uint8_t character_level,
                      Abilities abilities) {
  const auto reqs = requirements(catalog, item);
  if (reqs.empty()) return true;
  const ItemRow* r = row(catalog, item);
  if (r != nullptr && (r->flags & kAllRequirements) != 0) {
    return std::all_of(reqs.begin(), reqs.end(),
                       [&](const Requirement& req) { return req[0] == 0 || has_skill(abilities, req); });
  }
  return std::any_of(reqs.begin(), reqs.end(), [&](const Requirement& req) {
    if (req[0] != 0) return has_skill(abilities, req);
    if (req[1] != 0) return false;
    // A level requirement: its level less one, as a byte, must lie below the
    // character's level (so a requirement of level 0 is never met).
    return static_cast<std::uint8_t>(req[2] - 1) < character_level;
  });
}

bool equip_slot_accepts(const ItemCatalog& catalog, std::uint16_t item, std::uint8_t slot) {
  const ItemRow* r = row(catalog, item);
  if (r == nullptr) return true;
  if (r->item_type != kEquipment) return false;
  const std::uint8_t s = r->sub_type;
  switch (slot) {
    case 0: return s == 1;
    case 1: return s == 7 || s == 8;
    case 2: return s == 2 || s == 10;
    case 3: return s == 7 || s == 9 || s == 12;
    case 4: return s == 6;
    case 5: return s == 3;
    case 6: return s == 6;
    default: return false;
  }
}

std::optional<std::pair<std::uint8_t, std::uint16_t>> equip_knock_on(
    const ItemCatalog& catalog, std::uint16_t item, std::uint8_t slot,
    const std::array<std::uint16_t, kEquipSlots>& equipped) {
  const ItemRow* r = row(catalog, item);
  if (r == nullptr) return std::nullopt;
  std::optional<std::uint8_t> other;
  switch (slot) {
    case 1:
      if (r->sub_type == kExcludesSlot3) other = 3;
      break;
    case 2:
      if (r->sub_type == kExcludesSlot5) other = 5;
      break;
    case 3:
      if (sub_type_of(catalog, equipped[1]) == kExcludesSlot3) other = 1;
      break;
    case 5:
      if (sub_type_of(catalog, equipped[2]) == kExcludesSlot5) other = 2;
      break;
    default: break;
  }
  if (!other || equipped[*other] == 0) return std::nullopt;
  return std::pair{*other, equipped[*other]};
}

std::uint8_t set_bonus(const ItemCatalog& catalog, std::span<const std::uint16_t> equipped) {
  std::map<std::uint8_t, std::uint8_t> pieces;  // set -> worn pieces
  for (const std::uint16_t item : equipped.first(std::min(equipped.size(), kEquipSlots))) {
    const ItemRow* r = row(catalog, item);
    if (r != nullptr && r->set != 0) ++pieces[r->set];
  }
  std::uint8_t bonus = 0;
  for (const auto& [set, count] : pieces) {
    if (count < kSetPieces) continue;
    const auto it = catalog.sets.find(set);
    bonus = it == catalog.sets.end() ? 0 : it->second;
  }
  return bonus;
}

}  // namespace rw_game::items
