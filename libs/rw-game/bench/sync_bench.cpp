// The sync report of a world with 8,191 figures, and the debug texts it
// hashes streamed into the hasher against formatted into a string first.
#include <benchmark/benchmark.h>

#include "rw/core/debug.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace {

namespace wsync = rw_game::world::sync;
using rw_game::world::World;

constexpr std::uint16_t kFigures = 8191;

World& busy_world() {
  static World w = [] {
    std::vector<std::string> rows(128, std::string(128, '.'));
    std::vector<std::string_view> art(rows.begin(), rows.end());
    World world = rw_game::testkit::WorldBuilder(art).build();
    for (std::uint16_t id = 1; id <= kFigures; ++id) {
      rw_game::figure::Figure f;
      f.cell = {static_cast<std::uint16_t>(id % 128), static_cast<std::uint16_t>(id / 64)};
      f.owner = id % 5;
      f.race = static_cast<std::uint8_t>(1 + id % 6);
      f.job.job = 42;
      f.queued_jobs.resize(id % 3);
      f.route = rw_game::figure::Route{{{1, 2}, {3, 4}, {id, 9}}, 1, id % 2 == 0};
      if (id % 4 == 0) f.corpse = rw_game::figure::CorpsePose{};
      world.figures.emplace(id, std::move(f));
      rw_game::objects::MapObject o;
      o.id = id;
      o.kind = 700;
      o.cell = {static_cast<std::uint16_t>(id % 128), static_cast<std::uint16_t>(id / 128)};
      o.xdata[31] = id;
      world.objects.by_id.emplace(id, o);
      world.objects.at.emplace(o.cell, id);
      world.objects.used.insert(id);
      world.effects.records[id] = rw_game::effects::VisualEffect{7, 3, 2, 1, rw_game::effects::effect_end::Figure{id},
                                                                 rw_game::effects::effect_end::Nothing{}, 5, 0, {}};
    }
    return world;
  }();
  return w;
}

void BM_SyncReport(benchmark::State& state) {
  const World& w = busy_world();
  for (auto _ : state) benchmark::DoNotOptimize(wsync::sync_report(w));
  state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(BM_SyncReport)->Unit(benchmark::kMillisecond);

// The report's debug texts of the world above: map objects, effects and each
// figure's waypoints and corpse pose.
template <class Feed>
void feed_texts(const World& w, Feed&& feed) {
  feed(w.objects);
  feed(w.effects);
  for (const auto& [id, f] : w.figures) {
    if (f.route) feed(*f.route);
    if (f.corpse) feed(*f.corpse);
  }
}

void BM_TextsStreamed(benchmark::State& state) {
  const World& w = busy_world();
  for (auto _ : state) {
    wsync::SyncHasher h;
    feed_texts(w, [&](const auto& v) { h.text(v); });
    benchmark::DoNotOptimize(h.finish());
  }
}
BENCHMARK(BM_TextsStreamed)->Unit(benchmark::kMillisecond);

// Reference: the same texts formatted into a std::string, then hashed.
void BM_TextsViaString(benchmark::State& state) {
  const World& w = busy_world();
  for (auto _ : state) {
    wsync::SyncHasher h;
    feed_texts(w, [&](const auto& v) {
      h.write_str(rw_core::debug::to_debug(v));
      h.flush();
    });
    benchmark::DoNotOptimize(h.finish());
  }
}
BENCHMARK(BM_TextsViaString)->Unit(benchmark::kMillisecond);

}  // namespace
