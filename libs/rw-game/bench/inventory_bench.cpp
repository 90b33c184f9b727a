// Inventory placement and the canonical order: one add of 65,535 single
// items (what a script may give to a bag at once), beside pushing the same
// entries onto a vector; and canonicalising 5,000 entries, beside a stable
// sort of the same entries by page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "rw/game/heroes/inventory.hpp"

namespace {

namespace loot = rw_game::loot;

constexpr std::uint16_t kGift = 65535;
constexpr std::size_t kEntries = 5000;

void BM_InventoryAddLargestGift(benchmark::State& state) {
  for (auto _ : state) {
    loot::Inventory inv;
    loot::add(inv, 7, kGift, false);
    benchmark::DoNotOptimize(inv.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kGift);
}
BENCHMARK(BM_InventoryAddLargestGift)->Unit(benchmark::kMicrosecond);

void BM_ReferencePushBackEntries(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<loot::InventoryEntry> entries;
    for (std::uint16_t s = 0; s < kGift; ++s) entries.push_back({s, 7, 1, 0});
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kGift);
}
BENCHMARK(BM_ReferencePushBackEntries)->Unit(benchmark::kMicrosecond);

// Entries of the item pages in a fixed scattered order; half carry no page
// of their own, so the catalogue gives theirs.
struct Mixed {
  loot::LootCatalog catalog;
  loot::Inventory inv;
};

const Mixed& mixed() {
  static const Mixed m = [] {
    Mixed out;
    const std::uint8_t types[] = {1, 2, 4, 5, 6, 8, 9, 10};
    for (std::uint16_t item = 0; item < 64; ++item) out.catalog.infos[item] = {types[item % 8], 1, 0, 0};
    for (std::size_t i = 0; i < kEntries; ++i) {
      const auto item = static_cast<std::uint16_t>((i * 37) % 64);
      const auto page = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : loot::catalog_page(&out.catalog, item));
      out.inv.entries.push_back({static_cast<std::uint16_t>(i), item, 1, page});
    }
    return out;
  }();
  return m;
}

void BM_InventoryCanonicalise(benchmark::State& state) {
  const Mixed& m = mixed();
  for (auto _ : state) {
    state.PauseTiming();
    loot::Inventory inv = m.inv;
    state.ResumeTiming();
    loot::canonicalise(inv, &m.catalog);
    benchmark::DoNotOptimize(inv.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_InventoryCanonicalise)->Unit(benchmark::kMicrosecond);

void BM_ReferenceStableSortEntries(benchmark::State& state) {
  const Mixed& m = mixed();
  loot::Inventory paged = m.inv;
  for (auto& e : paged.entries) e.page = loot::catalog_page(&m.catalog, e.item);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<loot::InventoryEntry> entries = paged.entries;
    state.ResumeTiming();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const loot::InventoryEntry& a, const loot::InventoryEntry& b) { return a.page < b.page; });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReferenceStableSortEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
