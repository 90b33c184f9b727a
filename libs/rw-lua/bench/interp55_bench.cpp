// The 5.5 dialect: statements and calls per second on the heavy cases of
// the differential programs (loops, recursion, table building, string
// operations). When a `lua5.4` program is on the PATH, each program is also
// timed in it (the script times itself with os.clock) and the ratio is
// reported as the counter "vs_lua54" (our processor time / its processor
// time; below 1 means faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "reference_timing.hpp"
#include "rw/lua/lua55/parse.hpp"
#include "rw/lua/run.hpp"

using namespace rw_lua;

namespace {

struct Program {
  const char* name;
  const char* text;
  double calls;  // Lua function calls the program makes
};

const Program kPrograms[] = {
    {"loops",
     "local s = 0\n"
     "for i = 1, 200000 do local x = i * 2; if x > 10 then s = s + x % 7 else s = s - 1 end end\n"
     "local n, t = 0, 0 while n < 100000 do n = n + 1 t = t + (n & 3) end\n",
     0},
    {"recursion",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(22)\n",
     57313},
    {"tables",
     "local t = {}\n"
     "for i = 1, 50000 do t[i] = {id = i, sq = i * i} end\n"
     "local s = 0 for i = 1, #t do s = s + t[i].sq % 1000 end\n"
     "local h = {} for i = 1, 20000 do h[i .. 'k'] = i end\n",
     0},
    {"strings",
     "local parts = {}\n"
     "for i = 1, 20000 do parts[#parts + 1] = 'item' .. i .. ':' .. (i * 2) end\n"
     "local s = table.concat(parts, ',')\n"
     "local r = string.reverse(s)\n"
     "local acc = '' for i = 1, 2000 do acc = acc .. tostring(i % 10) end\n",
     0},
    {"fib30",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(30)\n",
     2692537},
    {"methods",
     "local Point = {} Point.__index = Point\n"
     "function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end\n"
     "function Point:move(dx, dy) self.x = self.x + dx self.y = self.y + dy end\n"
     "function Point:norm1() return self.x + self.y end\n"
     "local p, s = Point.new(0, 0), 0\n"
     "for i = 1, 200000 do p:move(1, 2) s = s + p:norm1() end\n",
     400001},
    {"closures",
     "local function counter() local n = 0 return function(k) n = n + k return n end end\n"
     "local s = 0\n"
     "for i = 1, 50000 do local c = counter() s = s + c(i) + c(1) end\n"
     "local add = function(a) return function(b) return a + b end end\n"
     "for i = 1, 100000 do s = s + add(i)(i) end\n",
     350000},
};

void BM_Lua55(benchmark::State& st, const Program* p) {
  const std::string text = std::string("--!lua55\n") + p->text;
  std::uint64_t steps = 0;
  double total = 0;
  for (auto _ : st) {
    State state;
    const std::clock_t t0 = std::clock();
    auto r = run(state, p->name, text);
    total += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    if (!r.ok()) st.SkipWithError(r.error().message().c_str());
    steps += state.steps_used;
  }
  bench::report_run(st, steps, p->calls, total, "vs_lua54", bench::reference_seconds("lua5.4", p->name, "", p->text));
}

const bool kRegistered = [] {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("BM_Lua55/") + p.name).c_str(), BM_Lua55, &p)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
