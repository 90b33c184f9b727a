// The precompiled 4.0 executor on a loop-heavy chunk: instructions per
// second, and its processor time against the same loop as classic text in
// the tree interpreter ("vs_tree") and in lua5.1 ("vs_lua51"), both
// measured beside it (below 1 means faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "../tests/support/chunk40_writer.hpp"
#include "reference_timing.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;
namespace c40 = rw_lua::test_support::chunk40;

namespace {

constexpr const char* kLoopText =
    "local s = 0 for i = 1, 1000000 do local x = i * 2 if x > 10 then s = s + x else s = s - 1 end end";

// The same loop as the chunk a 4.0 compiler makes of kLoopText.
std::vector<std::uint8_t> loop_chunk() {
  using namespace c40;
  Function f;
  f.numbers = {1000000};
  f.code = {
      is(PUSHINT, 0),       // 0  s
      is(PUSHINT, 1),       // 1  for i = 1,
      iu(PUSHNUM, 0),       // 2    1000000
      is(PUSHINT, 1),       // 3    step 1
      is(FORPREP, 16),      // 4  -> 21
      iu(GETLOCAL, 1),      // 5  x = i * 2
      is(PUSHINT, 2),       // 6
      iu(MULT),             // 7
      iu(GETLOCAL, 4),      // 8  if x > 10
      is(PUSHINT, 10),      // 9
      is(JMPLE, 5),         // 10 -> 16
      iu(GETLOCAL, 0),      // 11 s = s + x
      iu(GETLOCAL, 4),      // 12
      iu(ADD),              // 13
      iu(SETLOCAL, 0),      // 14
      is(JMP, 3),           // 15 -> 19
      iu(GETLOCAL, 0),      // 16 s = s - 1
      is(ADDI, -1),         // 17
      iu(SETLOCAL, 0),      // 18
      iu(POP, 1),           // 19 end of body: drop x
      is(FORLOOP, -16),     // 20 -> 5
      iu(END),              // 21
  };
  return write(f);
}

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
