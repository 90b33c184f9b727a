#include <gtest/gtest.h>

#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/spells.hpp"
#include "rw/game/spells/table.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace spells = rw_game::spells;
using spells::SpellSlot;
using spells::SpellTable;
using Ids = std::vector<std::uint16_t>;

namespace {

Ids ids(std::span<const std::uint16_t> s) { return Ids(s.begin(), s.end()); }

SpellSlot slot(std::uint16_t spell, std::uint16_t line) {
  SpellSlot s;
  s.spell = spell;
  s.line = line;
  return s;
}

}  // namespace

TEST(SpellTable, LinkUnlinkAndHolders) {
  SpellTable t;
  EXPECT_FALSE(t.link(5, 3));
  EXPECT_FALSE(t.link(5, 1));
  EXPECT_TRUE(t.link(5, 3));  // already there: nothing changes
  EXPECT_FALSE(t.link(2, 3));
  EXPECT_EQ(ids(t.on_figure(5)), (Ids{3, 1}));
  EXPECT_EQ(t.holders(3), (Ids{2, 5}));
  EXPECT_EQ(t.holders(1), (Ids{5}));
  EXPECT_TRUE(t.holders(9).empty());

  EXPECT_FALSE(t.unlink(5, 9));
  EXPECT_FALSE(t.unlink(7, 3));
  EXPECT_TRUE(t.unlink(2, 3));  // its only slot: the figure leaves the lists
  EXPECT_FALSE(t.lists.contains(2));
  EXPECT_TRUE(t.on_figure(2).empty());

  // A slot twice in a list (as a save may hold it) goes in one unlink, the others keep their order.
  t.lists[5] = {3, 1, 3, 4};
  EXPECT_TRUE(t.unlink(5, 3));
  EXPECT_EQ(ids(t.on_figure(5)), (Ids{1, 4}));
}

TEST(SpellTable, SlotLookupsAndExtraData) {
  SpellTable t;
  t.slots[4] = slot(12, 148);
  t.slots[4].xdata[49] = 300;
  ASSERT_NE(t.get(4), nullptr);
  EXPECT_EQ(t.get(4)->get(49), 300u);
  EXPECT_EQ(t.get(4)->get(50), 0u);
  EXPECT_EQ(t.get(5), nullptr);
  t.get_mut(4)->to_do = 7;
  EXPECT_EQ(t.slots[4].to_do, 7);
  EXPECT_EQ(t.get_mut(0), nullptr);
}

TEST(SpellTable, SlotsOfALineOnAFigure) {
  auto w = rw_game::testkit::WorldBuilder({"..", ".."}).build();
  SpellTable& t = w.handlers.spell_table;
  t.slots[1] = slot(10, 148);
  t.slots[2] = slot(0, 148);  // no spell
  t.slots[3] = slot(11, 148);
  t.slots[4] = slot(12, 150);
  t.lists[9] = {6, 2, 1, 3, 4};  // slot 6 does not exist
  EXPECT_EQ(spells::slot_of_line(w, 9, 148), (std::pair<std::uint16_t, std::uint16_t>{2, 0}));
  EXPECT_EQ(spells::slot_of_line(w, 9, 150), (std::pair<std::uint16_t, std::uint16_t>{4, 12}));
  EXPECT_EQ(spells::slot_of_line(w, 9, 151), std::nullopt);
  EXPECT_EQ(spells::slot_of_line(w, 8, 148), std::nullopt);

  EXPECT_EQ(spells::older_spells_of(t, t.lists[9], 3, 148), (Ids{1}));
  EXPECT_EQ(spells::older_spells_of(t, t.lists[9], 5, 148), (Ids{1, 3}));
  const std::uint16_t lines[] = {150, 151};
  EXPECT_TRUE(spells::other_spell_of(t, 9, 1, lines));
  EXPECT_FALSE(spells::other_spell_of(t, 9, 4, lines));
  const std::uint16_t none_of_them[] = {149};
  EXPECT_FALSE(spells::other_spell_of(t, 9, 1, none_of_them));
}

TEST(SpellTable, LandingSplitsAtTheLimit) {
  SpellTable t;
  for (const std::uint64_t due : {12, 9, 10, 11, 3}) {
    spells::Delivery d;
    d.due = due;
    d.spell = static_cast<std::uint16_t>(due);
    t.deliveries.push_back(d);
    t.building_hits.push_back(spells::BuildingHit{due + 1, 0, static_cast<std::uint16_t>(due), 0});
  }
  const spells::Landing landing = t.take_landing(10);
  const auto spells_of = [](const std::vector<spells::Delivery>& v) {
    Ids out;
    for (const auto& d : v) out.push_back(d.spell);
    return out;
  };
  const auto buildings_of = [](const std::vector<spells::BuildingHit>& v) {
    Ids out;
    for (const auto& h : v) out.push_back(h.building);
    return out;
  };
  EXPECT_EQ(spells_of(landing.deliveries), (Ids{9, 3}));      // due exactly 10 stays
  EXPECT_EQ(spells_of(t.deliveries), (Ids{12, 10, 11}));
  EXPECT_EQ(buildings_of(landing.building_hits), (Ids{3}));  // due 4
  EXPECT_EQ(buildings_of(t.building_hits), (Ids{12, 9, 10, 11}));
}

TEST(SpellTable, RestoreSlots) {
  SpellTable t;
  t.slots[3] = slot(1, 1);
  t.lists[1] = {3};
  t.max_used = 500;
  const std::vector<spells::SlotImage> images = {
      {0, slot(1, 1)}, {799, slot(2, 2)}, {798, slot(3, 3)}, {5, slot(4, 4)}, {5, slot(5, 5)}, {0xFFFF, slot(6, 6)}};
  const std::vector<spells::ListImage> lists = {
      {7, {5, 799, 798, 0}}, {8, {799, 0, 3}}, {9, {5}}, {9, {798, 5}}, {10, {}},
      {7, {799}}};  // emptied, so it does not replace the figure's earlier list
  t.restore_slots(20, images, lists);
  EXPECT_EQ(t.slots.size(), 2u);
  EXPECT_EQ(t.slots.at(5).spell, 5);  // the later entry
  EXPECT_EQ(t.slots.at(798).spell, 3);
  EXPECT_EQ(t.max_used, 798);
  using Lists = std::map<std::uint16_t, Ids>;
  EXPECT_EQ(t.lists, (Lists{{7, {5, 798}}, {9, {798, 5}}}));

  t.restore_slots(900, std::vector<spells::SlotImage>{{4, slot(1, 1)}}, {});
  EXPECT_EQ(t.max_used, 900);
  EXPECT_TRUE(t.lists.empty());
  t.restore_slots(0, {}, std::vector<spells::ListImage>{{1, {4}}});
  EXPECT_EQ(t.max_used, 0);
  EXPECT_TRUE(t.slots.empty());
  EXPECT_TRUE(t.lists.empty());
}

TEST(SpellTable, DebugTextKeepsTheFieldOrder) {
  SpellTable t;
  EXPECT_EQ(rw_core::debug::to_debug(t),
            "SpellTable { slots: {}, max_used: 0, lists: {}, deliveries: [], building_hits: [], notes_on: false, "
            "notes: [], raised: {}, chains: {}, detections: [] }");
  SpellSlot s = slot(14, 18);
  s.index = 2;
  s.source = spells::SpellTarget{1, 9, 3, 4};
  s.xdata[5] = 1;
  t.slots[2] = s;
  spells::Delivery d;
  d.payload = spells::payload::Physical{30};
  d.follow_up = 4;
  t.deliveries.push_back(d);
  EXPECT_EQ(rw_core::debug::to_debug(t.slots),
            "{2: SpellSlot { index: 2, to_do: 0, spell: 14, line: 18, job: 0, source: SpellTarget { kind: 1, figure: 9, "
            "x: 3, y: 4 }, target: SpellTarget { kind: 0, figure: 0, x: 0, y: 0 }, xdata: {5: 1}, flags: 0 }}");
  EXPECT_EQ(rw_core::debug::to_debug(t.deliveries),
            "[Delivery { due: 0, source: 0, target: 0, at: Cell { x: 0, y: 0 }, spell: 0, payload: Physical(30), "
            "direct: false, follow_up: Some(4), spell_damage: false }]");
}
