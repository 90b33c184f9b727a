// The classic front end and interpreter: lexing and parsing a 1 MB script,
// and statements and calls per second on small programs. When a `lua5.1`
// program is on the PATH, each small program is also timed in it (the
// script times itself with os.clock) and the ratio is reported as the
// counter "vs_lua51" (our processor time / its processor time; below 1
// means faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

#include "reference_timing.hpp"
#include "rw/lua/classic/parse.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;

namespace {

std::string big_script() {
  std::string s;
  int i = 0;
  while (s.size() < (1u << 20)) {
    const std::string n = std::to_string(i++);
    s += "-- block " + n + "\n";
    s += "local t" + n + " = {1, 2, 3; name = \"entry " + n + "\", [\"k\"] = 4.5e1}\n";
    s += "function obj_" + n + ":method(a, b, ...)\n";
    s += "  if a < b and not self.flag then return a .. \"x\" .. b elseif a == b then return -a ^ 2 end\n";
    s += "  for j = 1, 10, 2 do self.sum = (self.sum or 0) + j * a / b end\n";
    s += "  while self.n > 0 do self.n = self.n - 1 end\n";
    s += "  return function(x) return %a + x end\n";
    s += "end\n";
  }
  return s;
}

void BM_LexParse1MB(benchmark::State& st) {
  const std::string text = big_script();
  // One untimed parse first, so that the heap has its pages: a fresh
  // mapping's page faults would otherwise dominate on virtual machines.
  benchmark::DoNotOptimize(parse::parse("bench", text));
  for (auto _ : st) {
    auto r = parse::parse("bench", text);
    if (!r.ok()) st.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_LexParse1MB)->Unit(benchmark::kMillisecond)->MinTime(2);

// Programs in the common subset of the classic dialect and 5.1.
struct Program {
  const char* name;
  const char* text;
  double calls;  // function calls the program makes
};

const Program kPrograms[] = {
    {"loops",
     "local s = 0\n"
     "for i = 1, 200000 do local x = i * 2; if x > 10 then s = s + x else s = s - 1 end end\n"
     "local n = 0 while n < 100000 do n = n + 1 end\n",
     0},
    {"tables",
     "local t = {}\n"
     "for i = 1, 50000 do t[i] = {x = i, y = i + 1, name = \"p\"} end\n"
     "local s = 0 for i = 1, 50000 do s = s + t[i].x + t[i].y end\n",
     0},
    {"concat",
     "local parts = {}\n"
     "for i = 1, 20000 do local s = \"item\" .. i .. \":\" .. (i * 2) parts[i] = s end\n"
     "local acc = \"\" for i = 1, 2000 do acc = acc .. \"x\" end\n",
     0},
    {"recursion",
     "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(22)\n",
     57313},
    {"fib30",
     "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(30)\n",
     2692537},
};

void BM_Classic(benchmark::State& st, const Program* p) {
  std::uint64_t steps = 0;
  double total = 0;
  for (auto _ : st) {
    State state;
    // Processor time, as the reference's os.clock measures it.
    const std::clock_t t0 = std::clock();
    auto r = run(state, p->name, p->text);
    total += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    if (!r.ok()) st.SkipWithError(r.error().message().c_str());
    steps += state.steps_used;
  }
  // The reference is measured right after our own run, so that both see the same load.
  bench::report_run(st, steps, p->calls, total, "vs_lua51",
                    bench::lua51_seconds(std::string("classic_") + p->name, "", p->text));
}

const bool kRegistered = [] {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("BM_Classic/") + p.name).c_str(), BM_Classic, &p)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
