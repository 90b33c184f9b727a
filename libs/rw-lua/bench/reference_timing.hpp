// Times a piece of Lua in a reference interpreter on the PATH (lua5.1,
// lua5.4), so that a benchmark can report its ratio against a reference
// measured right beside its own run (both see the same machine load). The
// script times itself with os.clock, so process start-up is left out.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rw_lua::bench {

// Processor seconds per repetition of `body` after `setup` has run in
// `interpreter`, or a negative value when it cannot be run. `name` names the
// temporary script.
inline double reference_seconds(const std::string& interpreter, const std::string& name, const std::string& setup,
                                const std::string& body, int reps = 5) {
  const std::string path = "/tmp/rw_lua_bench_" + interpreter + "_" + name + ".lua";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    const std::string text = setup + "\nlocal t0 = os.clock()\nfor rep = 1, " + std::to_string(reps) + " do\n" +
                             body + "\nend\nio.write((os.clock() - t0) / " + std::to_string(reps) + ")\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  } else {
    return -1;
  }
  double secs = -1;
  if (FILE* pipe = popen((interpreter + " " + path + " 2>/dev/null").c_str(), "r")) {
    char buf[64] = {};
    if (std::fgets(buf, sizeof buf, pipe)) secs = std::strtod(buf, nullptr);
    if (pclose(pipe) != 0) secs = -1;
  }
  return secs;
}

inline double lua51_seconds(const std::string& name, const std::string& setup, const std::string& body, int reps = 5) {
  return reference_seconds("lua5.1", name, setup, body, reps);
}

// The counters of an interpreter benchmark: statements and calls per second,
// and `ratio_name` = our processor seconds per run over the reference's
// (`reference` <= 0 when it could not be measured).
inline void report_run(benchmark::State& st, std::uint64_t steps, double calls_per_run, double our_seconds,
                       const char* ratio_name, double reference) {
  st.counters["statements/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  if (calls_per_run > 0) {
    st.counters["calls/s"] =
        benchmark::Counter(calls_per_run * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  }
  if (reference > 0) st.counters[ratio_name] = our_seconds / static_cast<double>(st.iterations()) / reference;
}

}  // namespace rw_lua::bench
