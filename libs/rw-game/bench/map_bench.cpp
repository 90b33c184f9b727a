#include <benchmark/benchmark.h>

#include <random>

#include "../tests/grid_fixtures.hpp"
#include "bench_grids.hpp"
#include "rw/game/map.hpp"

namespace {

// A 1024-cell map with two ground groups in bands, hills and basins, water
// seeds, closed cells and patches.
rw_map::MapDocument big_map() {
  constexpr std::uint16_t kEdge = 1024;
  gridfix::MapFixture f = gridfix::MapFixture::open(kEdge);
  f.table = {gridfix::Entry{}, gridfix::tile_entry(1, 3), gridfix::tile_entry(2, 4), gridfix::tile_entry(1, 3),
             gridfix::tile_entry(2, 4, 14)};
  f.heights.assign(std::size_t{kEdge} * kEdge, 300);
  for (std::uint16_t y = 0; y < kEdge; ++y) {
    for (std::uint16_t x = 0; x < kEdge; ++x) {
      if ((x / 64 + y / 96) % 3 == 0) f.tile(x, y) = 2;
      if (x % 128 > 40 && x % 128 < 60 && y % 128 > 40 && y % 128 < 60) f.heights[std::size_t{y} * kEdge + x] = 20;
    }
  }
  for (std::uint16_t y = 50; y < kEdge; y += 128)
    for (std::uint16_t x = 50; x < kEdge; x += 128) f.seeds.push_back({{x, y}, 100});
  f.seeds.resize(std::min<std::size_t>(f.seeds.size(), 255));
  for (std::uint16_t i = 10; i < 1000; i += 7) f.closed.push_back({i, static_cast<std::uint16_t>(1023 - i)});
  for (std::uint16_t i = 10; i < 1000; i += 13) f.patches.push_back({1, {i, i}});
  return f.document();
}

void BM_GridFromMap1024(benchmark::State& state) {
  const rw_map::MapDocument doc = big_map();
  for (auto _ : state) {
    auto grid = rw_game::map::MapGrid::from_map_with(doc, nullptr);
    benchmark::DoNotOptimize(grid);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_GridFromMap1024)->Unit(benchmark::kMillisecond);

// Sector repair against a full relabel of the same 1024-cell grid, closed
// rectangles over a fifth of it.
using rw_game::map::BLOCKED;
using rw_game::map::MapGrid;

const MapGrid& repair_grid() {
  static const MapGrid g = benchgrid::blobs(1024, 20, 3);
  return g;
}

// The reference: every sector labelled again by flood fill.
void BM_SectorRelabel1024(benchmark::State& state) {
  MapGrid g = repair_grid();
  for (auto _ : state) {
    g.label_sectors();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SectorRelabel1024)->Unit(benchmark::kMicrosecond);

// One random cell toggled per iteration, then its refresh.
void BM_SectorRepairRandomCell1024(benchmark::State& state) {
  MapGrid g = repair_grid();
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> pos(0, 1023);
  for (auto _ : state) {
    state.PauseTiming();
    const auto x = static_cast<std::uint16_t>(pos(rng));
    const auto y = static_cast<std::uint16_t>(pos(rng));
    g.cells[std::size_t{y} * 1024 + x].flags ^= BLOCKED;
    state.ResumeTiming();
    benchmark::DoNotOptimize(g.refresh_region_changed(x, y, x, y));
  }
}
BENCHMARK(BM_SectorRepairRandomCell1024)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The gap of a walled pocket of 16 x 16 cells closed and opened in turn: each
// change splits off or joins a region, and a split looks for a free label.
void BM_SectorRepairPocketGap1024(benchmark::State& state) {
  MapGrid g = repair_grid();
  constexpr std::uint16_t kLow = 500;
  constexpr std::uint16_t kHigh = 517;
  for (std::uint16_t y = kLow - 1; y <= kHigh + 1; ++y)
    for (std::uint16_t x = kLow - 1; x <= kHigh + 1; ++x) {
      const bool wall = x == kLow || x == kHigh || y == kLow || y == kHigh;
      auto& f = g.cells[std::size_t{y} * 1024 + x].flags;
      f = wall ? static_cast<std::uint16_t>(f | BLOCKED) : static_cast<std::uint16_t>(f & ~BLOCKED);
    }
  g.recompute_path_bits();
  g.label_sectors();
  const std::uint16_t gx = kLow;
  const std::uint16_t gy = (kLow + kHigh) / 2;
  for (auto _ : state) {
    g.cells[std::size_t{gy} * 1024 + gx].flags ^= BLOCKED;
    benchmark::DoNotOptimize(g.refresh_region_changed(gx, gy, gx, gy));
  }
}
BENCHMARK(BM_SectorRepairPocketGap1024)->Unit(benchmark::kMicrosecond);

}  // namespace
