// One world tick with 8,191 idle figures and every pass of the other modules
// a stand-in, against one plain pass over the same figure map calling an empty
// function per figure: the ratio is the tick frame's overhead per figure.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "rw/game/step.hpp"

namespace {

using rw_game::world::World;
constexpr std::uint16_t kFigures = 8191;

World idle_world() {
  World w(rw_game::map::MapGrid::flat(128), rw_game::job::JobTable{});
  for (std::uint16_t id = 1; id <= kFigures; ++id) {
    rw_game::figure::Figure f;
    f.cell = {static_cast<std::uint16_t>(id % 128), static_cast<std::uint16_t>(id / 128)};
    f.job.job = rw_game::figure::kJobIdle;
    rw_game::world::insert(w, id, std::move(f));
  }
  w.visibility.enabled = true;
  return w;
}

[[gnu::noinline]] void visit(World& w, std::uint16_t id) { benchmark::DoNotOptimize(&w); benchmark::DoNotOptimize(id); }

void BM_StepIdleFigures(benchmark::State& state) {
  World w = idle_world();
  for (auto _ : state) {
    rw_game::world::step(w, nullptr);
    auto outputs = rw_game::world::drain_outputs(w);
    benchmark::DoNotOptimize(outputs);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFigures);
}
BENCHMARK(BM_StepIdleFigures)->Unit(benchmark::kMicrosecond);

void BM_PlainFigurePass(benchmark::State& state) {
  World w = idle_world();
  for (auto _ : state)
    for (const auto& entry : w.figures) visit(w, entry.first);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFigures);
}
BENCHMARK(BM_PlainFigurePass)->Unit(benchmark::kMicrosecond);

}  // namespace
