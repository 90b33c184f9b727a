#include <algorithm>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/data/database.hpp"
#include "rw/game/figure.hpp"
#include "rw/game/spells.hpp"
#include "util/records.hpp"

namespace rw_game::spells {
namespace {

using util::each_record;
namespace table = util::table;

// Little-endian words of a record whose size the caller checked.
namespace le = rw_core::le;

}  // namespace

std::optional<SpellRow> SpellRow::from_bytes(std::span<const std::uint8_t> record) {
  if (record.size() < kRecordSize) return std::nullopt;
  SpellRow r;
  r.spell = le::u16(record, 0);
  r.line = le::u16(record, 2);
  std::copy_n(record.begin() + 4, r.skill_req.size(), r.skill_req.begin());
  r.mana = le::u16(record, 16);
  r.cast_time = le::u32(record, 18);
  r.recast_time = le::u32(record, 22);
  r.min_range = le::u16(record, 26);
  r.max_range = le::u16(record, 28);
  r.cast_type1 = record[30];
  r.cast_type2 = record[31];
  for (std::size_t i = 0; i < r.params.size(); ++i) r.params[i] = le::u32(record, 32 + 4 * i);
  r.effect_power = le::u16(record, 72);
  r.effect_range = le::u16(record, 74);
  return r;
}

namespace {

// The line's name sits at bytes 9 to 72, cut at its first zero byte.
constexpr std::size_t kNameAt = 9;
constexpr std::size_t kNameMax = 64;

LineRow line_row(std::uint16_t id, std::span<const std::uint8_t> raw) {
  LineRow l;
  l.id = id;
  if (raw.size() >= 4) l.word = le::u16(raw, 2);
  if (raw.size() >= 5) {
    l.discount = (raw[4] & 0x04) != 0;
    l.portrait = (raw[4] & 0x10) != 0;
  }
  if (raw.size() >= 6) l.school = raw[5];
  if (raw.size() > kNameAt + kNameMax - 1) {
    const std::size_t end = std::min(raw.size(), kNameAt + kNameMax);
    for (std::size_t i = kNameAt; i < end && raw[i] != 0; ++i) rw_core::append_utf8(l.name, raw[i]);
  }
  return l;
}

}  // namespace

SpellCatalog SpellCatalog::from_database(const rw_data::Database& db) {
  SpellCatalog c;
  each_record(db, table::kSpells, [&](const rw_data::Record& r) {
    if (auto row = SpellRow::from_bytes(r.raw)) c.rows.insert_or_assign(row->spell, *row);
  });
  each_record(db, table::kSpellLines, [&](const rw_data::Record& r) {
    if (auto id = r.u16("SpellLineID")) c.lines.insert_or_assign(*id, line_row(*id, r.raw));
  });
  each_record(db, table::kItemSpells, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto spell = r.u16("SpellID");
    if (item && spell) c.item_spells.insert_or_assign(*item, *spell);
  });
  // An item that turns into another inherits that one's spell, unless it
  // carries one of its own.
  each_record(db, table::kItemChanges, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto becomes = r.u16("NewItemID");
    if (!item || !becomes || c.item_spells.contains(*item)) return;
    auto it = c.item_spells.find(*becomes);
    if (it != c.item_spells.end()) c.inherited_item_spells.insert_or_assign(*item, it->second);
  });
  each_record(db, table::kItemEffects, [&](const rw_data::Record& r) {
    if (r.raw.size() < 5) return;
    const std::uint8_t slot = r.raw[2];
    if (slot == 0 || slot > 3) return;
    c.triples[le::u16(r.raw, 0)][slot - 1] = le::u16(r.raw, 3);
  });
  each_record(db, table::kUnitSpells, [&](const rw_data::Record& r) {
    const auto unit = r.u16("UnitID");
    const auto spell = r.u16("SpellID");
    if (unit && spell) c.units[*unit].push_back(*spell);
  });
  each_record(db, table::kRaces, [&](const rw_data::Record& r) {
    const auto race = r.u8("CreoID");
    if (!race) return;
    c.races.insert_or_assign(*race, r.u8("Flags").value_or(0));
    c.sensitivities.insert_or_assign(
        *race, Sensitivity{r.u8("SensitivityVSBlunt").value_or(100), r.u8("SensitivityVSSlash").value_or(100)});
  });
  return c;
}

SpellCatalog SpellCatalog::builtin() {
  SpellRow row;
  row.spell = 14;
  row.line = 18;
  row.skill_req = {7, 1, 1};
  row.mana = 15;
  row.cast_time = 1000;
  row.recast_time = 2000;
  row.min_range = 1;
  row.max_range = 15;
  row.cast_type1 = 1;
  row.cast_type2 = 1;
  row.params[0] = 10;
  row.effect_power = 100;
  row.effect_range = 0;
  LineRow line;
  line.id = 18;
  line.school = 3;
  SpellCatalog c;
  c.rows.emplace(row.spell, row);
  c.lines.emplace(line.id, std::move(line));
  return c;
}

const SpellRow* SpellCatalog::row(std::uint16_t spell) const {
  auto it = rows.find(spell);
  return it == rows.end() ? nullptr : &it->second;
}

const LineRow* SpellCatalog::line(std::uint16_t id) const {
  auto it = lines.find(id);
  return it == lines.end() ? nullptr : &it->second;
}

std::optional<std::uint16_t> SpellCatalog::spell_of_item(std::uint16_t item) const {
  if (auto it = item_spells.find(item); it != item_spells.end()) return it->second;
  if (auto it = inherited_item_spells.find(item); it != inherited_item_spells.end()) return it->second;
  return std::nullopt;
}

std::span<const std::uint16_t> SpellCatalog::unit_spells(std::uint16_t unit) const {
  auto it = units.find(unit);
  if (it == units.end()) return {};
  return it->second;
}

std::uint8_t SpellCatalog::race_flags(std::uint8_t race) const {
  auto it = races.find(race);
  return it == races.end() ? 0 : it->second;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> SpellCatalog::spell_items() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  out.reserve(item_spells.size() + inherited_item_spells.size());
  out.insert(out.end(), item_spells.begin(), item_spells.end());
  out.insert(out.end(), inherited_item_spells.begin(), inherited_item_spells.end());
  return out;
}

namespace {
// Units whose casters pay three quarters while flag bit 27 is set.
constexpr std::uint16_t kThriftyUnits[] = {546, 547, 548, 1239, 1240, 1435};
constexpr std::uint32_t kThriftyFlag = 0x08000000;
}  // namespace

std::uint32_t SpellCatalog::mana_cost(const figure::Figure& caster, const SpellRow& row) const {
  const LineRow* l = line(row.line);
  const bool discount = l != nullptr && l->discount;
  std::uint32_t cost = row.mana;
  std::uint32_t rebate = 0;
  if (caster.set_bonus == 7 && discount) rebate = cost * 33 / 100;
  if (caster.set_bonus == 6 && !discount) rebate = cost / 5;
  if ((caster.flags & kThriftyFlag) != 0 &&
      std::find(std::begin(kThriftyUnits), std::end(kThriftyUnits), caster.unit) != std::end(kThriftyUnits)) {
    cost = cost * 75 / 100;
  }
  return cost > rebate ? cost - rebate : 1;
}

}  // namespace rw_game::spells
