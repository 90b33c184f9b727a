#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "heroes/hero_db.hpp"
#include "rw/game/heroes/items.hpp"

namespace items = rw_game::items;
using items::ItemCatalog;

namespace {

// Items: 10 any-of with (1, 2, 5) and (2, 1, 3); 11 the same, all-of; 12 a
// level requirement of 10; 13 a level requirement of 0 and one of major 0,
// minor 4; 14 without requirements. Equipment of sets 2 (items 20-22) and 5
// (items 30-32), set 7 with no effect row (items 40-42); 50 sub-type 8, 51
// sub-type 10, 52 a weapon of sub-type 7, 53 not equipment.
ItemCatalog catalog() {
  using namespace hero_db;
  std::vector<cff::Bytes> rows = {item({10, 1, 1}),        item({11, 1, 1, 0x10}), item({12, 1, 1}),
                                  item({13, 1, 1}),        item({14, 1, 1}),       item({50, 1, 8}),
                                  item({51, 1, 10}),       item({52, 1, 7}),       item({53, 4, 7}),
                                  item({60, 1, 1, 0, 7, 9}), item({60, 1, 2, 0, 70, 90})};
  for (std::uint16_t i = 0; i < 3; ++i) {
    rows.push_back(item({static_cast<std::uint16_t>(20 + i), 1, 1, 0, 0, 0, 2}));
    rows.push_back(item({static_cast<std::uint16_t>(30 + i), 1, 1, 0, 0, 0, 5}));
    rows.push_back(item({static_cast<std::uint16_t>(40 + i), 1, 1, 0, 0, 0, 7}));
  }
  const cff::Bytes reqs = join({requirement(10, 0, 1, 2, 5), requirement(10, 1, 2, 1, 3), requirement(11, 0, 1, 2, 5),
                                requirement(11, 1, 2, 1, 3), requirement(12, 0, 0, 0, 10), requirement(13, 0, 0, 0, 0),
                                requirement(13, 1, 0, 4, 1)});
  const cff::Bytes sets = join({item_set(2, 8), item_set(5, 3), item_set(5, 4)});
  const cff::Bytes changes = join({pair16(60, 61), pair16(60, 62)});
  return ItemCatalog::from_database(
      database({{2003, join(rows)}, {2017, reqs}, {2072, sets}, {2013, changes}}));
}

using Skills = std::vector<std::array<std::uint8_t, 3>>;

}  // namespace

TEST(ItemCatalog, ReadsTheItemTablesLaterRowsReplacing) {
  const ItemCatalog c = catalog();
  EXPECT_EQ(*items::row(c, 60), (items::ItemRow{70, 90, 1, 2, 0, 0}));
  EXPECT_EQ(items::row(c, 99), nullptr);
  EXPECT_EQ(items::requirements(c, 10).size(), 2u);
  EXPECT_EQ(items::requirements(c, 10)[1], (items::Requirement{2, 1, 3}));
  EXPECT_TRUE(items::requirements(c, 14).empty());
  EXPECT_EQ(c.sets.at(5), 4);  // a duplicate set row keeps the last effect
  EXPECT_EQ(items::changed(c, 60), 62);
  EXPECT_EQ(items::changed(c, 61), std::nullopt);
  EXPECT_EQ(ItemCatalog::from_database(hero_db::database({})), ItemCatalog{});
}

TEST(ItemCatalog, RequirementsAllOfAndAnyOf) {
  const ItemCatalog c = catalog();
  struct Case {
    std::uint16_t item;
    std::uint8_t level;
    Skills skills;
    bool met;
  };
  const std::vector<Case> cases = {
      {10, 1, {{2, 1, 3}}, true},                // any of: the second alone
      {10, 1, {{2, 1, 2}}, false},               // too low
      {10, 1, {{2, 2, 9}}, false},               // another minor
      {11, 1, {{2, 1, 3}}, false},               // all of: the first is missing
      {11, 1, {{2, 1, 3}, {1, 2, 5}}, true},
      {11, 1, {{2, 1, 9}, {1, 2, 7}}, true},     // or better
      {11, 1, {}, false},
      {12, 10, {}, true},                        // a level requirement of 10 at level 10
      {12, 9, {}, false},
      {13, 255, {{0, 4, 9}}, false},             // level 0 is never met; minor 4 is skipped
      {14, 0, {}, true},                         // nothing required
      {99, 0, {}, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(items::requirements_met(c, k.item, k.level, k.skills), k.met) << k.item << " at " << int{k.level};
  }
  // Only the first ten abilities are consulted.
  Skills late(10, {9, 9, 9});
  late.push_back({2, 1, 3});
  EXPECT_FALSE(items::requirements_met(c, 10, 1, late));
  // All-of mode ignores level requirements; with no abilities it holds exactly
  // when every requirement is one.
  ItemCatalog levels_only = c;
  levels_only.rows[12].flags = 0x10;
  EXPECT_TRUE(items::requirements_met(levels_only, 12, 0, {}));
}

TEST(ItemCatalog, EquipSlotsAndKnockOn) {
  const ItemCatalog c = catalog();
  EXPECT_TRUE(items::equip_slot_accepts(c, 999, 9));  // no row: every slot
  EXPECT_FALSE(items::equip_slot_accepts(c, 53, 1));  // not equipment
  EXPECT_TRUE(items::equip_slot_accepts(c, 52, 1));
  EXPECT_TRUE(items::equip_slot_accepts(c, 52, 3));
  EXPECT_FALSE(items::equip_slot_accepts(c, 52, 0));
  EXPECT_TRUE(items::equip_slot_accepts(c, 50, 1));
  EXPECT_TRUE(items::equip_slot_accepts(c, 51, 2));
  EXPECT_TRUE(items::equip_slot_accepts(c, 10, 0));
  EXPECT_FALSE(items::equip_slot_accepts(c, 10, 7));

  std::array<std::uint16_t, items::kEquipSlots> worn{};
  EXPECT_EQ(items::equip_knock_on(c, 50, 1, worn), std::nullopt);  // slot 3 is empty
  worn[3] = 52;
  worn[5] = 10;
  EXPECT_EQ(items::equip_knock_on(c, 50, 1, worn), (std::pair<std::uint8_t, std::uint16_t>{3, 52}));
  EXPECT_EQ(items::equip_knock_on(c, 51, 2, worn), (std::pair<std::uint8_t, std::uint16_t>{5, 10}));
  EXPECT_EQ(items::equip_knock_on(c, 52, 1, worn), std::nullopt);
  worn[1] = 50;
  worn[2] = 51;
  EXPECT_EQ(items::equip_knock_on(c, 52, 3, worn), (std::pair<std::uint8_t, std::uint16_t>{1, 50}));
  EXPECT_EQ(items::equip_knock_on(c, 10, 5, worn), (std::pair<std::uint8_t, std::uint16_t>{2, 51}));
  EXPECT_EQ(items::equip_knock_on(c, 50, 4, worn), std::nullopt);
  EXPECT_EQ(items::equip_knock_on(c, 999, 1, worn), std::nullopt);
}

TEST(ItemCatalog, SetBonusOfTheHighestFullSet) {
  const ItemCatalog c = catalog();
  const auto bonus = [&](std::vector<std::uint16_t> worn) { return items::set_bonus(c, worn); };
  EXPECT_EQ(bonus({20, 21, 22}), 8);
  EXPECT_EQ(bonus({20, 21, 30, 31}), 0);               // two pieces each
  EXPECT_EQ(bonus({30, 31, 32, 20, 21, 22}), 4);       // the higher set id wins
  EXPECT_EQ(bonus({30, 31, 32, 40, 41, 42}), 0);       // set 7 has no effect row and comes last
  EXPECT_EQ(bonus({20, 21, 22, 999, 14}), 8);          // items without a row or set do not count
  std::vector<std::uint16_t> late(16, 14);
  late.insert(late.end(), {30, 31, 32});
  EXPECT_EQ(bonus(late), 0);  // only the first 16 count
  EXPECT_EQ(items::set_bonus(ItemCatalog{}, std::vector<std::uint16_t>{20, 21, 22}), 0);
}
