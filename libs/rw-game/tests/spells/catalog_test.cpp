#include <gtest/gtest.h>

#include <memory>

#include "rw/game/figure.hpp"
#include "rw/game/spells.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "spells/spell_db.hpp"

using rw_game::spells::LineRow;
using rw_game::spells::Sensitivity;
using rw_game::spells::SpellCatalog;
using rw_game::spells::SpellRow;

namespace {

spell_db::Spell full_spell() {
  spell_db::Spell s;
  s.id = 501;
  s.line = 77;
  for (std::uint8_t i = 0; i < 12; ++i) s.skill[i] = static_cast<std::uint8_t>(0xA0 + i);
  s.mana = 0x1234;
  s.cast = 0x01020304;
  s.recast = 0xF0E0D0C0;
  s.min_range = 3;
  s.max_range = 0xBEEF;
  s.type1 = 4;
  s.type2 = 5;
  for (std::uint32_t i = 0; i < 10; ++i) s.params[i] = 0x11111111u * (i + 1);
  s.power = 0x7777;
  s.radius = 0x8888;
  return s;
}

// The row the catalogue must read from the record of `s`.
SpellRow row_of(const spell_db::Spell& s) {
  return SpellRow{s.id,        s.line,      s.skill, s.mana,   s.cast,  s.recast, s.min_range,
                  s.max_range, s.type1,     s.type2, s.params, s.power, s.radius};
}

SpellRow full_row() { return row_of(full_spell()); }

// A name of 64 bytes without a zero byte, with bytes above 0x7F.
std::string long_name() {
  std::string n(64, 'x');
  n[0] = static_cast<char>(0xC4);  // Ä
  n[63] = static_cast<char>(0xFF);  // ÿ
  return n;
}

rw_data::Database spell_database() {
  using namespace spell_db;
  spell_db::Spell first;
  first.id = 502;
  first.line = 1;
  spell_db::Spell later = first;
  later.line = 2;
  spell_db::Spell short_one;
  short_one.id = 503;
  spell_db::Spell long_one;
  long_one.id = 504;
  long_one.mana = 9;
  rw_data::Database db = database({
      {2002, join({spell(full_spell()), spell(first), spell(later), spell(short_one), spell(long_one)})},
      {2054, join({line(77, 0x14, 4, 1, "Fire\xE9storm"), line(78, 0x00, 5, 1, long_name(), 0xABCD),
                   line(79, 0x10, 1, 1, "cut")})},
      {2018, join({pair16(10, 100), pair16(11, 110), pair16(30, 300)})},
      // 20 becomes 10 (inherits 100); 11 has its own spell; 21 becomes an item without one; 22 becomes 30.
      {2013, join({pair16(20, 10), pair16(11, 30), pair16(21, 99), pair16(22, 30)})},
      {2014, join({indexed(5, 2, 50), indexed(5, 3, 51), indexed(5, 0, 9), indexed(5, 4, 9), indexed(6, 1, 60),
                   indexed(5, 2, 52)})},
      {2026, join({indexed(1000, 0, 7), indexed(1001, 0, 8), indexed(1000, 1, 3), indexed(1000, 2, 7)})},
      {2022, join({race(1, 0x28, 50, 150), race(2, 0x10, 90, 80), race(1, 0x08, 60, 160)})},
  });
  // Records of other lengths than the table's: a 75-byte and an 80-byte spell
  // row, a 72-byte line row, a race row too short for its slash value.
  auto& spells = db.table(2002)->records;
  spells[3].raw.resize(75);
  spells[4].raw.insert(spells[4].raw.end(), {1, 2, 3, 4});
  db.table(2054)->records[2].raw.resize(72);
  db.table(2022)->records[1].raw.resize(13);
  return db;
}

}  // namespace

TEST(SpellCatalog, RowFromBytesCopiesEveryField) {
  const auto bytes = spell_db::spell(full_spell());
  EXPECT_EQ(SpellRow::from_bytes(bytes), full_row());
  EXPECT_EQ(SpellRow::from_bytes(std::span(bytes).first(75)), std::nullopt);
  auto longer = bytes;
  longer.resize(100, 0xEE);
  EXPECT_EQ(SpellRow::from_bytes(longer), full_row());
  EXPECT_EQ(full_row().param(9), 0xAAAAAAAAu);
  EXPECT_EQ(full_row().param(10), 0u);
}

TEST(SpellCatalog, FromDatabaseReadsEveryTable) {
  const SpellCatalog c = SpellCatalog::from_database(spell_database());

  // Rows: the later of two with one id wins; the 75-byte row is skipped; the
  // 80-byte one is read from its first 76 bytes.
  ASSERT_NE(c.row(501), nullptr);
  EXPECT_EQ(*c.row(501), full_row());
  EXPECT_EQ(c.row(502)->line, 2);
  EXPECT_EQ(c.row(503), nullptr);
  ASSERT_NE(c.row(504), nullptr);
  EXPECT_EQ(c.row(504)->mana, 9);
  EXPECT_EQ(c.rows.size(), 3u);

  // Lines: flags, school and word; Latin-1 names; a 64-byte name without a
  // zero byte whole; a record of 72 bytes has no name.
  EXPECT_EQ(*c.line(77), (LineRow{77, 0, true, true, 4, "Fire\u00e9storm"}));
  EXPECT_EQ(*c.line(78), (LineRow{78, 0xABCD, false, false, 5, "\u00c4" + std::string(62, 'x') + "\u00ff"}));
  EXPECT_EQ(*c.line(79), (LineRow{79, 0, false, true, 1, ""}));
  EXPECT_EQ(c.line(80), nullptr);

  // Items: own spells first, inherited ones only for items without one and
  // from items that have one.
  EXPECT_EQ(c.spell_of_item(10), 100);
  EXPECT_EQ(c.spell_of_item(20), 100);
  EXPECT_EQ(c.spell_of_item(11), 110);
  EXPECT_EQ(c.spell_of_item(21), std::nullopt);
  EXPECT_EQ(c.spell_of_item(22), 300);
  EXPECT_FALSE(c.inherited_item_spells.contains(11));
  using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  EXPECT_EQ(c.spell_items(), (Pairs{{10, 100}, {11, 110}, {30, 300}, {20, 100}, {22, 300}}));

  // Triples: slots 1 to 3, a later value replacing, others skipped.
  using Triples = std::map<std::uint16_t, std::array<std::uint16_t, 3>>;
  EXPECT_EQ(c.triples, (Triples{{5, {0, 52, 51}}, {6, {60, 0, 0}}}));

  // Unit spells in table order, repeats kept.
  EXPECT_EQ(std::vector(c.unit_spells(1000).begin(), c.unit_spells(1000).end()), (std::vector<std::uint16_t>{7, 3, 7}));
  EXPECT_TRUE(c.unit_spells(999).empty());

  // Races: the later row wins; a value that does not read is 100.
  EXPECT_EQ(c.race_flags(1), 0x08);
  EXPECT_EQ(c.race_flags(2), 0x10);
  EXPECT_EQ(c.race_flags(3), 0);
  EXPECT_EQ(c.sensitivities.at(1), (Sensitivity{60, 160}));
  EXPECT_EQ(c.sensitivities.at(2), (Sensitivity{90, 100}));
}

TEST(SpellCatalog, MissingTablesLeaveEmptyMaps) {
  const SpellCatalog c = SpellCatalog::from_database(spell_db::database({}));
  EXPECT_TRUE(c.rows.empty() && c.lines.empty() && c.item_spells.empty() && c.inherited_item_spells.empty() &&
              c.triples.empty() && c.units.empty() && c.sensitivities.empty() && c.races.empty());
}

TEST(SpellCatalog, BuiltinIsSpell14OfLine18AndTheFreshWorldsCatalogue) {
  const SpellCatalog c = SpellCatalog::builtin();
  SpellRow want;
  want.spell = 14;
  want.line = 18;
  want.skill_req = {7, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  want.mana = 15;
  want.cast_time = 1000;
  want.recast_time = 2000;
  want.min_range = 1;
  want.max_range = 15;
  want.cast_type1 = 1;
  want.cast_type2 = 1;
  want.params = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  want.effect_power = 100;
  want.effect_range = 0;
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(*c.row(14), want);
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(*c.line(18), (LineRow{18, 0, false, false, 3, ""}));
  EXPECT_TRUE(c.item_spells.empty() && c.inherited_item_spells.empty() && c.triples.empty() && c.units.empty() &&
              c.sensitivities.empty() && c.races.empty());

  const auto w = rw_game::testkit::WorldBuilder({"..", ".."}).build();
  ASSERT_NE(w.handlers.spell_catalog, nullptr);
  EXPECT_EQ(w.handlers.spell_catalog->rows, c.rows);
  EXPECT_EQ(w.handlers.spell_catalog->lines, c.lines);
}

TEST(SpellCatalog, ManaCost) {
  SpellCatalog c;
  c.lines[1] = LineRow{1, 0, true, false, 0, ""};   // discount flag
  c.lines[2] = LineRow{2, 0, false, false, 0, ""};  // none
  struct Case {
    const char* what;
    std::uint16_t mana, line;
    std::uint8_t set_bonus;
    std::uint16_t unit;
    std::uint32_t flags;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"one mana, no rebate", 1, 2, 0, 0, 0, 1},
      {"set 7 on a discount line", 100, 1, 7, 0, 0, 67},
      {"set 7 on a plain line", 100, 2, 7, 0, 0, 100},
      {"set 6 on a plain line", 100, 2, 6, 0, 0, 80},
      {"set 6 on a discount line", 100, 1, 6, 0, 0, 100},
      {"set 6 on a line the catalogue lacks", 100, 9, 6, 0, 0, 80},
      {"a rebate of 0 from 3 mana", 3, 1, 7, 0, 0, 3},
      {"free spell", 0, 2, 0, 0, 0, 1},
      {"unit discount", 100, 2, 0, 1239, 0x08000000, 75},
      {"unit without the flag", 100, 2, 0, 1239, 0x04000000, 100},
      {"flag on another unit", 100, 2, 0, 1238, 0x08000000, 100},
      {"rebate from the undiscounted cost", 100, 1, 7, 546, 0x08000000, 42},
      {"unit discount, rebate 0", 4, 2, 6, 1435, 0x08000000, 3},
      {"both discounts, set 6", 100, 2, 6, 547, 0x08000000, 55},
      {"both discounts, set 7", 10, 1, 7, 548, 0x08000000, 4},
  };
  for (const Case& k : cases) {
    rw_game::figure::Figure f;
    f.set_bonus = k.set_bonus;
    f.unit = k.unit;
    f.flags = k.flags;
    SpellRow row;
    row.mana = k.mana;
    row.line = k.line;
    EXPECT_EQ(c.mana_cost(f, row), k.want) << k.what;
  }
}
