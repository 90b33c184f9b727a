// The precompiled 4.0 executor on a loop-heavy chunk: instructions per
// second, and its processor time against the same loop as classic text in
// the tree interpreter ("vs_tree") and in lua5.1 ("vs_lua51"), both
// measured beside it (below 1 means faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "../tests/support/chunk40_loop.hpp"
#include "reference_timing.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;
using rw_lua::test_support::kLoopText;
using rw_lua::test_support::loop_chunk;

namespace {

void BM_BcexecLoop(benchmark::State& st) {
  const std::vector<std::uint8_t> chunk = loop_chunk();
  std::uint64_t steps = 0;
  double total = 0;
  double tree = 0;
  for (auto _ : st) {
    State state;
    std::clock_t t0 = std::clock();
    auto r = run_bytecode(state, "bench", chunk);
    total += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    if (!r.ok()) st.SkipWithError(r.error().message().c_str());
    steps += state.steps_used;
    st.PauseTiming();
    State classic;
    t0 = std::clock();
    benchmark::DoNotOptimize(run(classic, "bench", kLoopText));
    tree += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    st.ResumeTiming();
  }
  st.counters["instructions/s"] = benchmark::Counter(static_cast<double>(steps) / total);
  st.counters["vs_tree"] = total / tree;
  const double ref = bench::lua51_seconds("bcexec_loop", "", kLoopText);
  if (ref > 0) st.counters["vs_lua51"] = total / static_cast<double>(st.iterations()) / ref;
}
BENCHMARK(BM_BcexecLoop)->Unit(benchmark::kMillisecond);

}  // namespace
