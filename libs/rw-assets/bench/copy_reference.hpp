// The plain-copy reference of the readers' benchmarks on its own: copies of
// the input into one buffer, touched before timing, so that the figure is
// memory bandwidth and not the page faults of a fresh buffer.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rw_assets::bench {

inline void copy_reference(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> copy(bytes);
  for (auto _ : state) {
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace rw_assets::bench
