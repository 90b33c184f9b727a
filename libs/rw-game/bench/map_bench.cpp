#include <benchmark/benchmark.h>

#include "../tests/grid_fixtures.hpp"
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

}  // namespace
