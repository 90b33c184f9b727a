// Runs our code and a reference in the same iteration; "vs_ref" is our time
// over the reference's and "ms_per_call" our time per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace sound_bench {

using Clock = std::chrono::steady_clock;

inline double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class Ours, class Ref>
inline void paired(benchmark::State& state, Ours ours, Ref ref) {
  double ours_s = 0, ref_s = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ours();
    const auto b = Clock::now();
    ref();
    const auto c = Clock::now();
    ours_s += seconds_of(b - a);
    ref_s += seconds_of(c - b);
    state.SetIterationTime(seconds_of(c - a));
  }
  state.counters["vs_ref"] = ours_s / ref_s;
  state.counters["ms_per_call"] = ours_s * 1000.0 / static_cast<double>(state.iterations());
}

}  // namespace sound_bench
