// Parsing and project round trips of a large synthetic map: a 1024-side tile
// layer with all its height rows and a 4096 x 4096 light map, whose prefix
// search runs over the whole payload. The plain copy of the map's bytes into
// one reused buffer is the reference the other figures are read against:
// "vs_copy" is the ratio of the processor times, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rw/core/le.hpp"
#include "rw/core/testkit/timing.hpp"
#include "rw/map/project.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

using rw_core::le::put16;
using rw_core::le::put32;

void chunk(Bytes& o, std::uint32_t id, std::uint16_t version, const Bytes& payload) {
  put32(o, id);
  put16(o, 0);
  put32(o, static_cast<std::uint32_t>(payload.size()));
  put16(o, version);
  put32(o, static_cast<std::uint32_t>(payload.size()));
  o.insert(o.end(), payload.begin(), payload.end());
}

const Bytes& big_map() {
  static const Bytes map = [] {
    constexpr std::uint16_t kSide = 1024;
    Bytes o;
    for (std::uint32_t w : {0xDD72DD12u, 3u, 1u, 0u, 0u}) put32(o, w);
    Bytes tiles;
    put16(tiles, kSide);
    tiles.push_back(0);
    for (std::size_t i = 0; i < std::size_t{kSide} * kSide; ++i) tiles.push_back(static_cast<std::uint8_t>(i * 31));
    chunk(o, 2, 1, tiles);
    Bytes row;
    for (std::uint16_t x = 0; x < kSide; ++x) put16(row, x);
    for (std::uint16_t y = 0; y < kSide; ++y) chunk(o, (std::uint32_t{y} << 16) | 6, 1, row);
    Bytes units;
    for (int i = 0; i < 2000; ++i)
      for (int b = 0; b < 14; ++b) units.push_back(static_cast<std::uint8_t>(i + b));
    chunk(o, 0x0C, 5, units);
    Bytes light;
    for (int i = 0; i < 4; ++i) put32(light, 0);  // four empty marker groups
    put32(light, 4096);
    put32(light, 4096);
    light.resize(light.size() + std::size_t{3} * 4096 * 4096, 0x40);
    chunk(o, 0x35, 3, light);
    return o;
  }();
  return map;
}

// The reference on its own: copies into one buffer, touched before timing.
void BM_CopyReference(benchmark::State& state) {
  const Bytes& map = big_map();
  Bytes copy(map);
  for (auto _ : state) {
    std::memcpy(copy.data(), map.data(), map.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.size()));
}
BENCHMARK(BM_CopyReference)->Unit(benchmark::kMillisecond);

// Our processor seconds per iteration over the copy's, as "vs_copy".
void report_vs_copy(benchmark::State& state, double seconds, const Bytes& map) {
  state.counters["vs_copy"] = seconds / static_cast<double>(state.iterations()) / rw_core::testkit::copy_seconds(map);
}

void BM_Parse(benchmark::State& state) {
  const Bytes& map = big_map();
  double seconds = 0;
  for (auto _ : state) {
    const double start = rw_core::testkit::thread_cpu_seconds();
    auto doc = rw_map::MapDocument::parse(map);
    seconds += rw_core::testkit::thread_cpu_seconds() - start;
    if (!doc.ok() || !doc->views.lightmap) state.SkipWithError("the map did not parse");
    benchmark::DoNotOptimize(doc);
  }
  report_vs_copy(state, seconds, map);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_SplitJoin(benchmark::State& state) {
  const Bytes& map = big_map();
  auto doc = rw_map::MapDocument::parse(map);
  if (!doc.ok()) {
    state.SkipWithError("the map did not parse");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const double start = rw_core::testkit::thread_cpu_seconds();
    auto project = rw_map::project::split(*doc, map);
    if (!project.ok()) state.SkipWithError("split failed");
    auto joined = rw_map::project::join(*project);
    seconds += rw_core::testkit::thread_cpu_seconds() - start;
    if (!joined.ok() || joined->size() != map.size()) state.SkipWithError("join failed");
    benchmark::DoNotOptimize(joined);
  }
  report_vs_copy(state, seconds, map);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.size()));
}
BENCHMARK(BM_SplitJoin)->Unit(benchmark::kMillisecond);

}  // namespace
