// The classic library on large inputs: gsub and strfind over a 1 MB text,
// sort of 100,000 numbers, and tinsert of up to 100,000 items (its time per
// item must stay flat: appending is linear in the list length, never
// quadratic). Each reports "vs_lua51", our processor time over the time of
// the same work in lua5.1 measured beside it (below 1 means faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "reference_timing.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;

namespace {

// A 1 MB text of words and numbers, built the same way in both interpreters.
constexpr const char* kSetupText = "text = strrep('alpha beta42 gamma, delta 7 ', 40000)\n";
constexpr const char* kSetupText51 = "local strrep = string.rep\ntext = strrep('alpha beta42 gamma, delta 7 ', 40000)\n";
constexpr const char* kSetupNumbers =
    "numbers = {} local x = 12345 for i = 1, 100000 do x = mod(x * 1103515245 + 12345, 2147483648) numbers[i] = x end\n";
constexpr const char* kSetupNumbers51 =
    "numbers = {} local x = 12345 for i = 1, 100000 do x = math.fmod(x * 1103515245 + 12345, 2147483648) "
    "numbers[i] = x end\n";

struct Case {
  const char* name;
  const char* setup;
  const char* body;
  const char* setup51;
  const char* body51;
};

const Case kCases[] = {
    {"gsub_words", kSetupText, "local r, n = gsub(text, '(%a+)(%d*)', '<%1:%2>')", kSetupText51,
     "local r, n = string.gsub(text, '(%a+)(%d*)', '<%1:%2>')"},
    {"strfind_absent", kSetupText, "local a = strfind(text, 'a%d+x')", kSetupText51,
     "local a = string.find(text, 'a%d+x')"},
    {"strfind_plain", kSetupText, "local a = strfind(text, 'omega', 1, 1)", kSetupText51,
     "local a = string.find(text, 'omega', 1, true)"},
    {"sort_100k", kSetupNumbers, "local t = {} for i = 1, 100000 do t[i] = numbers[i] end sort(t)", kSetupNumbers51,
     "local t = {} for i = 1, 100000 do t[i] = numbers[i] end table.sort(t)"},
};

double seconds_of(State& state, const std::string& code) {
  const std::clock_t t0 = std::clock();
  auto r = run(state, "bench", code);
  const double secs = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
  return r.ok() ? secs : -1;
}

void BM_Stdlib(benchmark::State& st, const Case* c) {
  State state;
  stdlib::install(state);
  if (!run(state, "setup", c->setup).ok()) st.SkipWithError("setup failed");
  double total = 0;
  for (auto _ : st) {
    const double secs = seconds_of(state, c->body);
    if (secs < 0) st.SkipWithError("run failed");
    total += secs;
  }
  const double ref = bench::lua51_seconds(c->name, c->setup51, c->body51);
  if (ref > 0) st.counters["vs_lua51"] = total / static_cast<double>(st.iterations()) / ref;
}

const bool kRegistered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_Stdlib/") + c.name).c_str(), BM_Stdlib, &c)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// tinsert of n items; the fitted complexity shows linear growth.
void BM_Tinsert(benchmark::State& st) {
  const std::string n = std::to_string(st.range(0));
  const std::string body = "local t = {} for i = 1, " + n + " do tinsert(t, i) end";
  State state;
  stdlib::install(state);
  double total = 0;
  for (auto _ : st) {
    const double secs = seconds_of(state, body);
    if (secs < 0) st.SkipWithError("run failed");
    total += secs;
  }
  st.SetComplexityN(st.range(0));
  st.counters["ns/item"] = total / static_cast<double>(st.iterations()) / static_cast<double>(st.range(0)) * 1e9;
  const double ref = bench::lua51_seconds("tinsert_" + n, "",
                                          "local t = {} for i = 1, " + n + " do table.insert(t, i) end");
  if (ref > 0) st.counters["vs_lua51"] = total / static_cast<double>(st.iterations()) / ref;
}
BENCHMARK(BM_Tinsert)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
