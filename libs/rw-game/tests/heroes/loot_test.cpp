#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "heroes/hero_db.hpp"
#include "rw/core/debug.hpp"
#include "rw/game/heroes/loot.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/sync_hasher.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace loot = rw_game::loot;
using loot::LootCatalog;
using loot::LootSlot;
using rw_game::rng::GameRng;

namespace {

// Items 100 (stacks, page 1), 101 (keeps its corpse, page 16), 102 (page 8);
// unit 40 with coins and two loot rows; object kind 7 with one.
LootCatalog catalog() {
  using namespace hero_db;
  const cff::Bytes items = join({item({100, 1, 0, 1}), item({101, 2, 0, 4}), item({102, 1, 0}), item({102, 4, 0})});
  const cff::Bytes units = join({unit(40, 100, 5, 250, 20), unit(41, 0, 0, 0, 0), unit(40, 100, 5, 300, 10)});
  const cff::Bytes unit_loot = join({loot_row(40, 1, 100, 50, 101, 20, 102), loot_row(40, 2, 102, 0, 0, 0, 0)});
  const cff::Bytes object_loot = join({loot_row(7, 1, 101, 100, 0, 0, 0)});
  return LootCatalog::from_database(
      database({{2003, items}, {2024, units}, {2040, unit_loot}, {2065, object_loot}, {2072, join({item_set(1, 2)})}}));
}

std::string text(const auto& v) { return rw_core::debug::to_debug(v); }

}  // namespace

TEST(LootCatalog, ReadsItemsCoinsAndSlots) {
  const LootCatalog c = catalog();
  EXPECT_EQ(loot::item(c, 102), (loot::ItemInfo{4, 0, 0, 0}));  // the later row wins
  EXPECT_EQ(loot::item(c, 999), std::nullopt);
  EXPECT_EQ(loot::coins(c, 40), (loot::CoinDrop{300, 10}));
  EXPECT_EQ(loot::coins(c, 41), (loot::CoinDrop{0, 0}));
  ASSERT_EQ(loot::unit_slots(c, 40).size(), 2u);
  EXPECT_EQ(loot::unit_slots(c, 40)[0], (LootSlot{100, 50, 101, 20, 102, 1}));
  EXPECT_TRUE(loot::unit_slots(c, 41).empty());
  EXPECT_EQ(loot::object_slots(c, 7).size(), 1u);
  EXPECT_EQ(c.items.sets.at(1), 2);  // the item catalogue of the same database
  EXPECT_EQ(c.items.rows.size(), 3u);
  const LootCatalog copy = c;
  EXPECT_EQ(copy, c);
}

TEST(LootCatalog, PageTable) {
  struct Row {
    std::uint8_t type, sub, page;
  };
  for (const Row r : std::vector<Row>{{0, 0, 0},  {1, 9, 1},   {2, 0, 16},  {3, 1, 0},  {4, 0, 8},   {5, 0, 9},
                                      {6, 0, 25}, {7, 3, 25},  {8, 1, 32},  {8, 6, 37}, {8, 0, 0},   {8, 7, 0},
                                      {9, 1, 26}, {9, 6, 31},  {9, 7, 0},   {10, 0, 38}, {11, 5, 38}, {12, 0, 0},
                                      {255, 1, 0}}) {
    EXPECT_EQ(loot::item_page(r.type, r.sub), r.page) << int{r.type} << "/" << int{r.sub};
    EXPECT_EQ(loot::page(loot::ItemInfo{r.type, r.sub, 0, 0}), r.page);
  }
}

TEST(LootState, AccessorsAndTheFreshGenerator) {
  rw_game::world::World w = rw_game::testkit::WorldBuilder({"...", "...", "..."}).build();
  EXPECT_EQ(text(w.loot.rng), "GameRng { a: 0, b: 1000, c: 2000 }");
  EXPECT_FALSE(w.loot.manual_loot);
  loot::LootState s;
  loot::set_copper(s, 3, 50);
  EXPECT_EQ(loot::copper(s, 3), 50u);
  loot::set_copper(s, 3, 0);
  EXPECT_EQ(loot::copper(s, 3), 0u);
  EXPECT_TRUE(s.copper.empty());
  loot::set_corpse_items(s, 5, {100});
  EXPECT_EQ(loot::corpse_items(s, 5).size(), 1u);
  loot::set_corpse_items(s, 5, {});
  EXPECT_FALSE(s.corpse_items.contains(5));
  loot::set_chest_items(s, 9, {});
  ASSERT_NE(loot::chest_items(s, 9), nullptr);
  EXPECT_EQ(text(s.chest_items), "{9: []}");
  EXPECT_EQ(loot::chest_items(s, 8), nullptr);
  // Stored inventories are canonical: without a catalogue only sorted.
  loot::set_inventory(s, 1, loot::Inventory{{{0, 101, 1, 16}, {0, 100, 1, 1}}});
  EXPECT_EQ(loot::inventory(s, 1)->entries[0].page, 1);
  s.catalog = std::make_shared<const LootCatalog>(catalog());
  loot::set_inventory(s, 2, loot::Inventory{{{0, 101, 1, 0}, {0, 100, 1, 0}}});
  EXPECT_EQ(text(*loot::inventory(s, 2)),
            "Inventory { entries: [InventoryEntry { slot: 0, item: 100, count: 1, page: 1 }, "
            "InventoryEntry { slot: 0, item: 101, count: 1, page: 16 }] }");
  EXPECT_EQ(loot::inventory(s, 3), nullptr);
  loot::restore_loot_orders(s, {{7, 3}, {2, 9}});
  EXPECT_EQ(loot::loot_orders(s), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 9}, {7, 3}}));
  loot::restore_opened_loot(s, {{1, 2}});
  loot::restore_pending_drops(s, {{{100}, 30, 4, false}});
  EXPECT_EQ(text(s.pending), "[PendingDrop { due: 30, corpse: 4, items: [100], keep: false }]");
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(LootState, SlotRolls) {
  LootCatalog c;
  for (std::uint16_t i = 1; i <= 5; ++i) c.infos[i] = {};
  GameRng rng;
  const GameRng start = rng;
  // Chances 0 everywhere: the third item without a draw.
  EXPECT_EQ(loot::roll_drop(std::vector<LootSlot>{{1, 0, 2, 0, 3, 0}}, c, rng, 6), std::vector<std::uint16_t>{3});
  // An unlisted first item: nothing, without a draw.
  EXPECT_TRUE(loot::roll_drop(std::vector<LootSlot>{{9, 100, 2, 100, 3, 0}}, c, rng, 6).empty());
  // An unlisted second item after a missed first chance: nothing.
  EXPECT_TRUE(loot::roll_drop(std::vector<LootSlot>{{1, 0, 9, 0, 3, 0}}, c, rng, 6).empty());
  EXPECT_EQ(rng, start);
  // Chance 100 always hits (a percent draw is 0 to 100).
  EXPECT_EQ(loot::roll_drop(std::vector<LootSlot>{{1, 100, 2, 0, 3, 0}}, c, rng, 6), std::vector<std::uint16_t>{1});
  EXPECT_EQ(rw_game::testkit::count_draws(start, rng), 1u);

  // The limit keeps the first items and leaves the draws alone.
  const std::vector<LootSlot> five(5, LootSlot{1, 100, 0, 0, 0, 0});
  GameRng limited, open;
  EXPECT_EQ(loot::roll_drop(five, c, limited, 2), (std::vector<std::uint16_t>{1, 1}));
  EXPECT_EQ(loot::roll_drop(five, c, open, 6).size(), 5u);
  EXPECT_EQ(limited, open);
  EXPECT_EQ(rw_game::testkit::count_draws(GameRng{}, limited), 5u);
}

TEST(LootState, ChestsRollOnceFromTheLootGenerator) {
  rw_game::world::World w = rw_game::testkit::WorldBuilder({"...", "...", "..."}).build();
  const GameRng world_rng = w.rng;
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> chests = {{3, 7}, {4, 8}};
  loot::roll_chests(w.loot, chests, 6);  // no catalogue: nothing
  EXPECT_TRUE(w.loot.chest_items.empty());
  w.loot.catalog = std::make_shared<const LootCatalog>(catalog());
  loot::roll_chests(w.loot, chests, 6);
  EXPECT_EQ(text(w.loot.chest_items), "{3: [101], 4: []}");
  EXPECT_EQ(rw_game::testkit::count_draws(loot::kLootRngSeed, w.loot.rng), 1u);
  w.loot.chest_items[3] = {100};
  const GameRng after = w.loot.rng;
  loot::roll_chests(w.loot, chests, 6);
  EXPECT_EQ(text(w.loot.chest_items), "{3: [100], 4: []}");
  EXPECT_EQ(w.loot.rng, after);
  EXPECT_EQ(w.rng, world_rng);
}

TEST(LootState, CoinRolls) {
  // Every roll draws twice; random 20 keeps 100 between 80 and 100 unless the
  // second draw is 0.
  GameRng rng = loot::kLootRngSeed;
  for (int i = 0; i < 500; ++i) {
    const GameRng before = rng;
    const std::uint32_t coins = loot::roll_coins(100, 20, rng);
    EXPECT_EQ(rw_game::testkit::count_draws(before, rng), 2u);
    GameRng probe = before;
    probe.draw(1000);
    if (probe.draw(1000) != 0) {
      EXPECT_GE(coins, 80u);
      EXPECT_LE(coins, 100u);
    }
  }
  // A generator whose second draw is 0: random 0 yields 0 from 100.
  GameRng zero;
  for (std::uint16_t seed = 0;; ++seed) {
    zero = GameRng{seed, static_cast<std::uint16_t>(seed * 7), static_cast<std::uint16_t>(seed * 13)};
    GameRng probe = zero;
    probe.draw(1000);
    if (probe.draw(1000) == 0) break;
  }
  GameRng z = zero;
  EXPECT_EQ(loot::roll_coins(100, 0, z), 0u);
  GameRng other = loot::kLootRngSeed;
  other.draw(1000);
  if (other.draw(1000) != 0) {
    GameRng o = loot::kLootRngSeed;
    EXPECT_EQ(loot::roll_coins(100, 0, o), 100u);
  }
  GameRng big = loot::kLootRngSeed;
  EXPECT_LE(loot::roll_coins(4'000'000'000u, 20, big), 4'000'000'000u);  // no overflow on large averages
}

TEST(LootState, CreditedFigure) {
  using rw_game::figure::Figure;
  std::map<std::uint16_t, Figure> figures;
  figures[1].owner = 1;       // a player's unit
  figures[2].owner = 0;       // a creature
  figures[3].owner = 0xFFFF;  // released
  figures[4].owner = 2;
  const auto with_hate = [&](std::vector<rw_game::figure::HateEntry> entries) {
    Figure dead;
    for (std::size_t i = 0; i < entries.size(); ++i) dead.hate[i] = entries[i];
    figures[9] = dead;
    return loot::credited_figure(figures, 9, 2);
  };
  EXPECT_EQ(with_hate({{1, 60}, {2, 540}}), std::nullopt);  // exactly a tenth
  EXPECT_EQ(with_hate({{1, 61}, {2, 540}}), 1);
  EXPECT_EQ(with_hate({{1, 300}, {4, 10}, {2, 10}}), 4);  // the last counting entry
  EXPECT_EQ(with_hate({{3, 500}, {2, 1}}), std::nullopt);  // released figures are no players
  EXPECT_EQ(with_hate({{77, 500}}), std::nullopt);         // nor are missing ones
  EXPECT_EQ(with_hate({}), std::nullopt);                  // no hate: the killer, a creature
  figures[9] = Figure{};
  EXPECT_EQ(loot::credited_figure(figures, 9, 4), 4);
  EXPECT_EQ(loot::credited_figure(figures, 9, 50), std::nullopt);
  EXPECT_EQ(loot::credited_figure(figures, 99, 1), 1);  // a dead figure already gone
}

TEST(LootState, SyncText) {
  const auto hash = [](const loot::LootState& s) {
    rw_game::world::sync::SyncHasher h;
    loot::sync_hash(s, h);
    return h.finish();
  };
  const auto items = [](const std::vector<std::string>& texts) {
    rw_game::world::sync::SyncHasher h;
    for (const std::string& t : texts) {
      h.write_str(t);
      h.flush();
    }
    return h.finish();
  };
  loot::LootState s;
  s.inventories[1].entries.push_back({0, 120, 1, 1});
  s.copper[2] = 7;
  s.events.push_back(loot::loot_event::Coins{2, 7});  // not hashed
  s.catalog = std::make_shared<const LootCatalog>(catalog());  // nor is the catalogue
  EXPECT_EQ(hash(s), items({"GameRng { a: 0, b: 1000, c: 2000 }", "[]", "{}", "{}", "{2: 7}",
                            "{1: Inventory { entries: [InventoryEntry { slot: 0, item: 120, count: 1, page: 1 }] }}",
                            "{}", "[]"}));
  loot::set_copper(s, 2, 0);
  EXPECT_EQ(hash(s), items({"GameRng { a: 0, b: 1000, c: 2000 }", "[]", "{}", "{}", "{}",
                            "{1: Inventory { entries: [InventoryEntry { slot: 0, item: 120, count: 1, page: 1 }] }}",
                            "{}", "[]"}));
}
