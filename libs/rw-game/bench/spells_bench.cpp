// The spell catalogue built from a synthetic database of retail size, beside
// parsing that database; and one figure selection over 2,000 figures, beside
// a stable sort of the same ids by the same key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "../tests/spells/spell_db.hpp"
#include "rw/game/spells.hpp"
#include "rw/game/spells/selections.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace {

// Row counts of the retail tables, rounded up; the items and texts make the
// file as large as a retail one.
const cff::Bytes& retail_file() {
  static const cff::Bytes bytes = [] {
    using namespace spell_db;
    std::vector<cff::Chunk> chunks;
    cff::Bytes spells, lines, item_spells, changes, effects, units, races, items, texts;
    for (std::uint16_t i = 0; i < 3000; ++i) {
      spell_db::Spell s;
      s.id = static_cast<std::uint16_t>(i + 1);
      s.line = static_cast<std::uint16_t>(1 + i % 250);
      s.mana = static_cast<std::uint16_t>(i % 200);
      s.params[0] = i;
      cff::append(spells, spell(s));
    }
    for (std::uint16_t i = 1; i <= 250; ++i) cff::append(lines, line(i, static_cast<std::uint8_t>(i & 0x14), i % 6, 1, "a spell line name"));
    for (std::uint16_t i = 0; i < 1500; ++i) cff::append(item_spells, pair16(static_cast<std::uint16_t>(4000 + i), static_cast<std::uint16_t>(1 + i)));
    for (std::uint16_t i = 0; i < 800; ++i) cff::append(changes, pair16(static_cast<std::uint16_t>(6000 + i), static_cast<std::uint16_t>(4000 + i)));
    for (std::uint16_t i = 0; i < 3000; ++i) cff::append(effects, indexed(static_cast<std::uint16_t>(4000 + i / 3), static_cast<std::uint8_t>(1 + i % 3), i));
    for (std::uint16_t i = 0; i < 2500; ++i) cff::append(units, indexed(static_cast<std::uint16_t>(i / 4), static_cast<std::uint8_t>(i % 4), static_cast<std::uint16_t>(1 + i)));
    for (std::uint16_t i = 0; i < 200; ++i) cff::append(races, race(static_cast<std::uint8_t>(i), 0x08, 100, 100));
    for (std::uint16_t i = 0; i < 20'000; ++i) cff::append(items, cff::item_row(i, i));
    for (std::uint32_t i = 0; i < 45'000; ++i)
      cff::append(texts, cff::text_row(static_cast<std::uint16_t>(i / 3), static_cast<std::uint8_t>(i % 3), "text number " + std::to_string(i)));
    return cff::container({{2002, spells}, {2003, items}, {2013, changes}, {2014, effects}, {2016, texts},
                           {2018, item_spells}, {2022, races}, {2026, units}, {2054, lines}});
  }();
  return bytes;
}

void BM_ReferenceDatabaseParse(benchmark::State& state) {
  const cff::Bytes& file = retail_file();
  for (auto _ : state) benchmark::DoNotOptimize(rw_data::Database::parse(file));
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReferenceDatabaseParse)->Unit(benchmark::kMillisecond);

void BM_SpellCatalogFromDatabase(benchmark::State& state) {
  const auto db = rw_data::Database::parse(retail_file());
  for (auto _ : state) benchmark::DoNotOptimize(rw_game::spells::SpellCatalog::from_database(*db));
}
BENCHMARK(BM_SpellCatalogFromDatabase)->Unit(benchmark::kMillisecond);

namespace sel = rw_game::spells::selections;
using rw_game::world::World;

constexpr std::uint16_t kFigures = 2000;

World& crowd() {
  static World w = [] {
    std::vector<std::string> rows(128, std::string(128, '.'));
    rw_game::testkit::WorldBuilder b(std::vector<std::string_view>(rows.begin(), rows.end()));
    for (std::uint16_t id = 1; id <= kFigures; ++id) {
      b.figure(id, static_cast<std::uint16_t>((id * 37) % 128), static_cast<std::uint16_t>((id * 11) % 128),
               static_cast<std::uint16_t>(1 + id % 2));
    }
    return b.build();
  }();
  return w;
}

// Friends share an owner; the crowd's owners alternate with the id, so the
// relation costs no lookup and the walk itself is timed.
class SameOwner final : public sel::Relations {
 public:
  bool friends(std::uint16_t a, std::uint16_t b) const override { return a % 2 == b % 2; }
  bool enemies(std::uint16_t a, std::uint16_t b) const override { return !friends(a, b); }
  std::optional<std::uint8_t> hero_slot(std::uint16_t) const override { return std::nullopt; }
};

// The caster's friends within a range that holds about half the map.
void BM_SelectionAiSpellChoice(benchmark::State& state) {
  const World& w = crowd();
  const SameOwner relations;
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto ids = sel::ai_spell_choice(w, 1, 64, relations);
    kept = ids.size();
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(BM_SelectionAiSpellChoice)->Unit(benchmark::kMicrosecond);

// The same 2,000 ids, shuffled, stably sorted by the selection's key (the id).
void BM_ReferenceStableSortIds(benchmark::State& state) {
  std::vector<std::uint16_t> shuffled(kFigures);
  for (std::uint16_t i = 0; i < kFigures; ++i) shuffled[i] = static_cast<std::uint16_t>(i + 1);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (auto _ : state) {
    std::vector<std::uint16_t> ids = shuffled;
    std::stable_sort(ids.begin(), ids.end());
    benchmark::DoNotOptimize(ids.data());
  }
  state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(BM_ReferenceStableSortIds)->Unit(benchmark::kMicrosecond);

}  // namespace
