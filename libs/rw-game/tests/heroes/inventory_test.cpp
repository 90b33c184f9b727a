#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/heroes/inventory.hpp"

namespace loot = rw_game::loot;
using loot::Inventory;
using loot::InventoryEntry;

namespace {

// A catalogue with item 7 of page 16 (type 2), item 8 of page 1 (type 1) and
// item 9 of no page (type 3).
loot::LootCatalog paged() {
  loot::LootCatalog c;
  c.infos[7] = {2, 0, 0, 0};
  c.infos[8] = {1, 0, 1, 0};
  c.infos[9] = {3, 0, 0, 0};
  return c;
}

Inventory of(std::vector<InventoryEntry> entries) { return Inventory{std::move(entries)}; }

std::vector<std::uint16_t> slots(const Inventory& inv) {
  std::vector<std::uint16_t> out;
  for (const InventoryEntry& e : inv.entries) out.push_back(e.slot);
  return out;
}

// The placement searches as written: the smallest slot that no entry (of the
// page) uses, looked for afresh for every new entry.
std::uint16_t naive_free_any(const Inventory& inv) {
  for (std::uint32_t s = 0;; ++s) {
    if (std::none_of(inv.entries.begin(), inv.entries.end(), [&](const InventoryEntry& e) { return e.slot == s; })) {
      return static_cast<std::uint16_t>(s);
    }
  }
}
std::optional<std::uint16_t> naive_free_on(const Inventory& inv, std::uint8_t page, const loot::LootCatalog* c) {
  for (std::uint32_t s = 0; s < loot::page_capacity(page); ++s) {
    if (std::none_of(inv.entries.begin(), inv.entries.end(), [&](const InventoryEntry& e) {
          return e.slot == s && loot::effective_page(e, [&](std::uint16_t i) { return loot::catalog_page(c, i); }) == page;
        })) {
      return static_cast<std::uint16_t>(s);
    }
  }
  return std::nullopt;
}
void naive_add(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable) {
  while (n > 0) {
    auto it = std::find_if(inv.entries.begin(), inv.entries.end(),
                           [&](const InventoryEntry& e) { return stackable && e.item == item && e.count < 50; });
    if (it != inv.entries.end()) {
      const auto k = std::min<std::uint16_t>(static_cast<std::uint16_t>(50 - it->count), n);
      it->count = static_cast<std::uint16_t>(it->count + k);
      n = static_cast<std::uint16_t>(n - k);
      continue;
    }
    const std::uint16_t k = stackable ? std::min<std::uint16_t>(n, 50) : 1;
    inv.entries.push_back({naive_free_any(inv), item, k, 0});
    n = static_cast<std::uint16_t>(n - k);
  }
}
bool naive_add_on_page(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable, std::uint8_t page,
                       const loot::LootCatalog* c) {
  while (n > 0) {
    auto it = std::find_if(inv.entries.begin(), inv.entries.end(),
                           [&](const InventoryEntry& e) { return stackable && e.item == item && e.count < 50; });
    if (it != inv.entries.end()) {
      const auto k = std::min<std::uint16_t>(static_cast<std::uint16_t>(50 - it->count), n);
      it->count = static_cast<std::uint16_t>(it->count + k);
      n = static_cast<std::uint16_t>(n - k);
      continue;
    }
    if (loot::page_capacity(page) == 0) return false;
    const auto slot = naive_free_on(inv, page, c);
    if (!slot) return false;
    const std::uint16_t k = stackable ? std::min<std::uint16_t>(n, 50) : 1;
    inv.entries.push_back({*slot, item, k, page});
    n = static_cast<std::uint16_t>(n - k);
  }
  return true;
}

}  // namespace

TEST(Inventory, PageCapacities) {
  struct Row {
    std::uint8_t page;
    std::uint16_t capacity;
  };
  for (const Row r : std::vector<Row>{{0, 0}, {1, 2000}, {2, 0}, {7, 0}, {8, 1000}, {9, 1000}, {10, 0}, {15, 0},
                                      {16, 400}, {17, 0}, {24, 0}, {25, 400}, {31, 400}, {37, 400}, {38, 2000},
                                      {39, 0}, {255, 0}}) {
    EXPECT_EQ(loot::page_capacity(r.page), r.capacity) << int{r.page};
  }
}

TEST(Inventory, EdgeTable) {
  // 120 stackable pieces: three stacks on slots 0 to 2, page 0.
  Inventory a;
  loot::add(a, 5, 120, true);
  EXPECT_EQ(a, of({{0, 5, 50, 0}, {1, 5, 50, 0}, {2, 5, 20, 0}}));
  // A stack of 45 fills up to 50 first.
  Inventory b = of({{4, 5, 45, 1}});
  loot::add(b, 5, 8, true);
  EXPECT_EQ(b, of({{4, 5, 50, 1}, {0, 5, 3, 0}}));
  // Three single pieces beside slots 0 and 2 take 1, 3 and 4.
  Inventory c = of({{0, 1, 1, 1}, {2, 1, 1, 16}});
  loot::add(c, 6, 3, false);
  EXPECT_EQ(slots(c), (std::vector<std::uint16_t>{0, 2, 1, 3, 4}));
  loot::add(c, 6, 0, false);
  EXPECT_EQ(c.entries.size(), 5u);
  // 60 stackable beside a stack of 45: room 5, two new stacks need two free slots.
  std::vector<InventoryEntry> nearly(399);
  for (std::uint16_t s = 0; s < 399; ++s) nearly[s] = {s, 1, 1, 16};
  nearly.push_back({0, 5, 45, 1});
  EXPECT_FALSE(loot::room_for(of(nearly), 5, 60, true, 16, nullptr));
  nearly.erase(nearly.begin() + 398);
  EXPECT_TRUE(loot::room_for(of(nearly), 5, 60, true, 16, nullptr));
  EXPECT_FALSE(loot::room_for(of(nearly), 5, 5, true, 2, nullptr));  // a page without slots, whatever the stacks
  EXPECT_TRUE(loot::room_for(of(nearly), 5, 0, true, 2, nullptr));
  // A full page 16 refuses; page 2 refuses at once.
  std::vector<InventoryEntry> full(400);
  for (std::uint16_t s = 0; s < 400; ++s) full[s] = {s, 1, 1, 16};
  Inventory d = of(full);
  EXPECT_FALSE(loot::room_for(d, 3, 1, false, 16, nullptr));
  EXPECT_FALSE(loot::add_on_page(d, 3, 1, false, 16, nullptr));
  EXPECT_EQ(d, of(full));
  EXPECT_FALSE(loot::add_on_page(d, 3, 1, false, 2, nullptr));
  EXPECT_EQ(d, of(full));
  // With the catalogue, an entry of page 0 whose item belongs on page 16 takes its slot there.
  const loot::LootCatalog cat = paged();
  Inventory e = of({{0, 7, 1, 0}, {1, 8, 1, 0}});
  EXPECT_TRUE(loot::add_on_page(e, 3, 1, false, 16, &cat));
  EXPECT_EQ(e.entries.back(), (InventoryEntry{1, 3, 1, 16}));
  Inventory e2 = of({{0, 7, 1, 0}});
  EXPECT_TRUE(loot::add_on_page(e2, 3, 1, false, 16, nullptr));  // without it the slot is free
  EXPECT_EQ(e2.entries.back().slot, 0);
  // put: slot 0 in an empty inventory, one entry of 60.
  Inventory f;
  EXPECT_EQ(loot::put(f, 5, 60, 25, [](std::uint16_t) { return std::uint8_t{0}; }), 0);
  EXPECT_EQ(f, of({{0, 5, 60, 25}}));
  EXPECT_EQ(loot::put(f, 5, 1, 25, [](std::uint16_t) { return std::uint8_t{0}; }), 1);
  EXPECT_EQ(loot::put(f, 5, 1, 2, [](std::uint16_t) { return std::uint8_t{0}; }), std::nullopt);
  Inventory g = of({{0, 9, 1, 0}});
  EXPECT_EQ(loot::put(g, 5, 1, 16, [](std::uint16_t) { return std::uint8_t{16}; }), 1);  // the rule's page
  EXPECT_EQ(loot::put(d, 5, 1, 16, [](std::uint16_t) { return std::uint8_t{16}; }), std::nullopt);
  // canonicalise keeps each page's order.
  Inventory h = of({{0, 1, 1, 16}, {0, 2, 1, 1}, {1, 3, 1, 16}, {1, 4, 1, 1}});
  loot::canonicalise(h, nullptr);
  EXPECT_EQ(h, of({{0, 2, 1, 1}, {1, 4, 1, 1}, {0, 1, 1, 16}, {1, 3, 1, 16}}));
  Inventory i = of({{3, 7, 1, 0}, {4, 9, 1, 0}, {5, 99, 1, 0}, {6, 8, 1, 1}});
  loot::canonicalise(i, &cat);
  EXPECT_EQ(i, of({{4, 9, 1, 0}, {5, 99, 1, 0}, {6, 8, 1, 1}, {3, 7, 1, 16}}));
  Inventory j = of({{3, 7, 1, 0}});
  loot::canonicalise(j, nullptr);  // without a catalogue pages stay
  EXPECT_EQ(j.entries[0].page, 0);
  // count adds across pages and entries.
  EXPECT_EQ(loot::count(of({{0, 5, 50, 1}, {1, 5, 7, 16}, {2, 6, 3, 16}}), 5), 57u);
  EXPECT_EQ(loot::count(Inventory{}, 5), 0u);
}

TEST(Inventory, AddOnPageStacksAndStopsWhereThePageIsFull) {
  std::vector<InventoryEntry> entries(398);
  for (std::uint16_t s = 0; s < 398; ++s) entries[s] = {s, 1, 1, 16};
  entries.push_back({0, 5, 45, 1});
  Inventory inv = of(entries);
  EXPECT_TRUE(loot::room_for(inv, 5, 105, true, 16, nullptr));
  EXPECT_FALSE(loot::room_for(inv, 5, 106, true, 16, nullptr));
  Inventory copy = inv;
  EXPECT_FALSE(loot::add_on_page(copy, 5, 106, true, 16, nullptr));
  EXPECT_EQ(loot::count(copy, 5), 150u);  // 105 of the 106 fitted, and stay
  EXPECT_TRUE(loot::add_on_page(inv, 5, 105, true, 16, nullptr));
  EXPECT_EQ(inv.entries[398].count, 50);
  EXPECT_EQ(inv.entries[399], (InventoryEntry{398, 5, 50, 16}));
  EXPECT_EQ(inv.entries[400], (InventoryEntry{399, 5, 50, 16}));
}

// The free-slot index gives the slots the plain search gives, also with
// duplicated slot numbers, entries of other pages and catalogue pages.
TEST(Inventory, FreeSlotIndexAgreesWithThePlainSearch) {
  const loot::LootCatalog cat = paged();
  std::mt19937 gen(43);
  for (int round = 0; round < 200; ++round) {
    Inventory inv;
    const int start = static_cast<int>(gen() % 60);
    for (int k = 0; k < start; ++k) {
      const std::uint8_t pages[] = {0, 1, 16, 25};
      inv.entries.push_back({static_cast<std::uint16_t>(gen() % 30), static_cast<std::uint16_t>(5 + gen() % 5),
                             static_cast<std::uint16_t>(1 + gen() % 50), pages[gen() % 4]});
    }
    const auto item = static_cast<std::uint16_t>(5 + gen() % 5);
    const auto n = static_cast<std::uint16_t>(gen() % 200);
    const bool stackable = gen() % 2 == 0;
    const std::uint8_t page = round % 3 == 0 ? 16 : 25;
    const loot::LootCatalog* c = round % 2 == 0 ? &cat : nullptr;

    Inventory fast = inv, plain = inv;
    loot::add(fast, item, n, stackable);
    naive_add(plain, item, n, stackable);
    ASSERT_EQ(fast, plain) << round;

    fast = inv;
    plain = inv;
    const bool room = loot::room_for(inv, item, n, stackable, page, c);
    EXPECT_EQ(loot::add_on_page(fast, item, n, stackable, page, c), naive_add_on_page(plain, item, n, stackable, page, c));
    ASSERT_EQ(fast, plain) << round;
    EXPECT_EQ(room, naive_add_on_page(inv, item, n, stackable, page, c)) << round;
  }
}

TEST(Inventory, AddsTheLargestScriptGiftInOneCall) {
  Inventory inv;
  loot::add(inv, 5, 65535, false);
  ASSERT_EQ(inv.entries.size(), 65535u);
  EXPECT_EQ(inv.entries.back().slot, 65534);
  loot::add(inv, 6, 3, false);  // one slot number left
  EXPECT_EQ(inv.entries.size(), 65536u);
  EXPECT_EQ(inv.entries.back(), (InventoryEntry{65535, 6, 1, 0}));
}
