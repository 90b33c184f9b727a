// Iterating over the matches of a pattern in a long text: 300,000 matches
// over 4.2 MB with the 5.5 string.gmatch and the 5.0 string.gfind. Each
// step must cost the same whatever the text's length (the iterator shares
// the text), so the whole walk stays linear. Each case reports "matches/s"
// and its processor time over that of the same walk in the reference
// interpreter measured beside it ("vs_lua54" for gmatch, "vs_lua51" for
// gfind; below 1 means faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "reference_timing.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;

namespace {

constexpr double kMatches = 300000;
// 14 bytes a match: 4.2 MB.
constexpr const char* kSetup = "text = string.rep('runewarden42, ', 300000)\n";

struct Case {
  const char* name;
  const char* header;  // our dialect
  const char* body;
  const char* reference;
  const char* ratio;
};

const Case kCases[] = {
    {"gmatch55", "--!lua55\n",
     "local n = 0 for w in string.gmatch(text, '%a+%d+') do n = n + 1 end assert(n == 300000)", "lua5.4",
     "vs_lua54"},
    {"gfind50", "--!lua50\n",
     "local n = 0 for w in string.gfind(text, '%a+%d+') do n = n + 1 end assert(n == 300000)", "lua5.1",
     "vs_lua51"},
};

void BM_MatchIter(benchmark::State& st, const Case* c) {
  State state;
  stdlib::install(state);
  const std::string header = c->header;
  if (!run(state, "setup", header + kSetup).ok()) st.SkipWithError("setup failed");
  const std::string body = header + c->body;
  double total = 0;
  for (auto _ : st) {
    const std::clock_t t0 = std::clock();
    auto r = run(state, "bench", body);
    total += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    if (!r.ok()) st.SkipWithError(r.error().message().c_str());
  }
  st.counters["matches/s"] =
      benchmark::Counter(kMatches * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  const double ref = bench::reference_seconds(c->reference, c->name, kSetup, c->body);
  if (ref > 0) st.counters[c->ratio] = total / static_cast<double>(st.iterations()) / ref;
}

const bool kRegistered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_MatchIter/") + c.name).c_str(), BM_MatchIter, &c)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
