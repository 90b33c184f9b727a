#include <benchmark/benchmark.h>

#include <random>

#include "bench_grids.hpp"
#include "rw/game/quad.hpp"

namespace {

using rw_game::quad::QuadTree;
using rw_game::quad::UniformCache;

const rw_game::map::MapGrid& grid_of(std::uint16_t edge) {
  if (edge == 1024) {
    static const auto g = benchgrid::blobs(1024, 10);
    return g;
  }
  static const auto g = benchgrid::blobs(4096, 10);
  return g;
}

void BM_QuadBuild(benchmark::State& state) {
  const auto edge = static_cast<std::uint16_t>(state.range(0));
  const auto& grid = grid_of(edge);
  std::size_t nodes = 0;
  for (auto _ : state) {
    const QuadTree tree = QuadTree::build(grid);
    nodes = tree.nodes.size();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_QuadBuild)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// One update after a 3 x 3 block is closed or reopened somewhere; the grid's
// own sector repair is left out of the timing.
void BM_QuadUpdate(benchmark::State& state) {
  const auto edge = static_cast<std::uint16_t>(state.range(0));
  auto grid = grid_of(edge);
  UniformCache cache;
  QuadTree tree = QuadTree::build_with(grid, cache);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pos(2, edge - 5);
  std::uint32_t stamp = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto x = static_cast<std::uint16_t>(pos(rng));
    const auto y = static_cast<std::uint16_t>(pos(rng));
    for (std::uint16_t dy = 0; dy < 3; ++dy)
      for (std::uint16_t dx = 0; dx < 3; ++dx) grid.cells[(std::size_t{y} + dy) * edge + x + dx].flags ^= rw_game::map::BLOCKED;
    grid.refresh_region_changed(x, y, static_cast<std::uint16_t>(x + 2), static_cast<std::uint16_t>(y + 2));
    state.ResumeTiming();
    tree.update(grid, x, y, static_cast<std::uint16_t>(x + 2), static_cast<std::uint16_t>(y + 2), cache, stamp += 10);
  }
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_QuadUpdate)->Arg(1024)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadUpdate)->Arg(4096)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
