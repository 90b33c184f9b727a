// What every dialect must do alike: budgets that hold (and charge only what
// they should), strings capped in every builder, long flat expressions, and
// the table idioms scripts rely on.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/run.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;

namespace {

struct Dialect {
  const char* name;
  const char* header;  // selects the dialect of the text
};
constexpr Dialect kClassic{"classic", ""};
constexpr Dialect k50{"5.0", "--!lua50\n"};
constexpr Dialect k55{"5.5", "--!lua55\n"};
constexpr Dialect kDialects[] = {kClassic, k50, k55};

// A state with the classic library, on which the 5.x libraries build.
struct Script {
  State state;
  std::optional<LuaError> error;

  Script() { stdlib::install(state); }

  // The printed text, then "error: MESSAGE" when the chunk failed.
  std::string run(const Dialect& d, std::string_view body) {
    state.output.clear();
    auto r = rw_lua::run(state, "t", std::string(d.header) + std::string(body));
    error = r.ok() ? std::nullopt : std::optional<LuaError>(r.error());
    std::string out = state.output;
    if (!r.ok()) out += "error: " + r.error().message();
    return out;
  }

  bool balanced() const { return state.call_depth == 0 && state.call_stack.empty() && state.native_depth == 0; }
};

std::string step_error(std::uint64_t limit) {
  return rw_core::cat("error: step budget of ", limit, " statements exhausted");
}

// ---- memory budget ----

// Plain computation runs under a small memory budget in both dialects of
// the tree interpreter: calls, parameters, locals and function values cost
// nothing; table slots are still charged.
TEST(Dialects, RecursionRunsUnderASmallMemoryBudget) {
  // The 5.0 main chunk makes its implicit "arg" table: one slot.
  for (const auto& [d, charged] : {std::pair{k55, 0u}, std::pair{k50, 48u}}) {
    Script s;
    s.state.memory_limit = 1 << 20;
    EXPECT_EQ(s.run(d,
                    "local function fib(n) if n < 2 then return n end local a = fib(n - 1) return a + fib(n - 2) end\n"
                    "print(fib(20))"),
              "6765\n")
        << d.name;
    EXPECT_EQ(s.state.memory_used, charged) << d.name;
    s.state.memory_used = 0;
    EXPECT_EQ(s.run(d, "local t = {}\nfor i = 1, 10 do local f = function() return i end; t[i] = f end"), "")
        << d.name;
    EXPECT_EQ(s.state.memory_used, charged + 10 * 48) << d.name;
  }
}

// ---- expressions ----

// Long chains of operators and suffixes parse and run in every dialect:
// their length is not nesting.
TEST(Dialects, LongFlatExpressionsRun) {
  std::string sum = "1";
  std::string fields = "t";
  std::string either = "nil";
  for (int i = 1; i < 10000; ++i) {
    sum += i % 2 ? " + 1" : " - 1 + 2";
    fields += ".a";
    either += " or nil";
  }
  const std::string body = "t = {}\nt.a = t\nprint(" + sum + ", " + fields + " == t, " + either +
                           " or 7, 'x' .. 1 .. 2)";
  for (const Dialect& d : kDialects) {
    Script s;
    EXPECT_EQ(s.run(d, body), d.header[0] ? "10000\ttrue\t7\tx12\n" : "10000\t1\t7\tx12\n") << d.name;
  }
}

// ---- strings ----

// Concatenation and table.concat refuse a string past the library's string
// limit before they allocate it, in every dialect.
TEST(Dialects, StringsStopAtTheStringLimit) {
  const std::string too_long = rw_core::cat("error: string of ", 2 * ((std::uint64_t{1} << 27) + 1),
                                            " bytes is too long (at most ", stdlib::kMaxStringBytes, ")");
  for (const Dialect& d : kDialects) {
    Script s;
    const std::string rep = d.header[0] ? "string.rep" : "strrep";
    EXPECT_EQ(s.run(d, "local s = " + rep + "('x', 2^27 + 1)\nfor i = 1, 40 do s = s .. s end"), too_long) << d.name;
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->kind(), LuaErrorKind::Memory);
    if (d.header[0]) {
      EXPECT_EQ(s.run(d, "local s = " + rep + "('x', 2^27 + 1)\nlocal t = table.concat({s, s})"), too_long)
          << d.name;
    }
  }
}

// The printed output is one string the state keeps for its host: print
// and io.write refuse, before they build it, a line that would take it past
// the string limit, and what was printed before stays.
TEST(Dialects, PrintedOutputStopsAtTheStringLimit) {
  constexpr std::uint64_t kRoom = 64;
  const std::string too_long = rw_core::cat("error: string of ", stdlib::kMaxStringBytes + 1,
                                            " bytes is too long (at most ", stdlib::kMaxStringBytes, ")");
  struct Row {
    const Dialect* dialect;
    std::string code;
    std::uint64_t short_by;  // how far the output stays below the limit
  };
  // Each first line fills the room exactly or leaves two bytes, which one
  // invalid byte (printed as a 3-byte replacement character) overruns.
  const std::string fill = rw_core::cat("fill = ", kRoom - 3, "\n");
  const Row rows[] = {
      {&kClassic, fill + "print(strrep('x', fill), 1) print('')", 0},
      {&kClassic, fill + "print(strrep('x', fill - 2), 1) print(strchar(255))", 2},
      {&k50, fill + "print(string.rep('x', fill), 1) print('')", 0},
      {&k50, fill + "print(string.rep('x', fill - 2), 1) print(string.char(255))", 2},
      {&k50, fill + "io.write(string.rep('x', fill + 1), 1, '\\n') io.write('y')", 0},
      {&k55, fill + "print(string.rep('x', fill), 1) print('')", 0},
      {&k55, fill + "print(string.rep('x', fill - 2), 1) print(string.char(255))", 2},
  };
  // One state, its output filled once: a quarter of a gigabyte per row
  // would make the test slow.
  Script s;
  s.state.output.reserve(stdlib::kMaxStringBytes + kRoom);
  for (const Row& row : rows) {
    s.state.output.resize(stdlib::kMaxStringBytes - kRoom, '.');
    auto r = rw_lua::run(s.state, "t", std::string(row.dialect->header) + row.code);
    ASSERT_FALSE(r.ok()) << row.dialect->name << ": " << row.code;
    EXPECT_EQ("error: " + r.error().message(), too_long) << row.dialect->name << ": " << row.code;
    EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
    EXPECT_EQ(s.state.output.size(), stdlib::kMaxStringBytes - row.short_by) << row.dialect->name << ": " << row.code;
    EXPECT_EQ(s.state.output.back(), '\n') << row.code;
  }
}

// Running out of host memory inside a script is a memory error, never an
// exception out of the interpreter, and leaves the state usable.
TEST(Dialects, HostMemoryExhaustionIsAMemoryError) {
  for (const Dialect& d : kDialects) {
    Script s;
    s.state.set_global("grab", test_support::fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
                         throw std::bad_alloc();
                       }));
    EXPECT_EQ(s.run(d, "function f() return grab() end\nt = {f()}"), "error: not enough memory")
        << d.name;
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->kind(), LuaErrorKind::Memory);
    EXPECT_TRUE(s.balanced()) << d.name;
    EXPECT_EQ(s.run(d, "print(1 + 1)"), "2\n") << d.name;
  }
}

// ---- step budget inside library functions ----

// Work a script controls inside a library function is charged to the step
// budget; a spent budget ends the call with the budget's error, well before
// the work would end on its own.
TEST(Dialects, LibraryWorkIsChargedToTheStepBudget) {
  std::string stars;
  for (int i = 0; i < 18; ++i) stars += "a*";
  struct Row {
    const Dialect* dialect;
    std::string code;
  };
  const Row rows[] = {
      {&k55, "local x = ('a'):rep(300):find('[^z%d]+.-.-d+')"},
      {&k55, "local x = string.find(string.rep('a', 18), '" + stars + "b')"},
      {&kClassic, "x = strfind(strrep('a', 18), '" + stars + "b')"},
      {&k50, "x = string.find(string.rep('a', 18), '" + stars + "b')"},
      {&kClassic, "x = gsub(strrep('ab', 100000), 'a', 'xyz')"},
      {&kClassic, "x = strfind(strrep('a', 100000), 'b')"},
      {&k55, "for w in string.gmatch(string.rep('a', 100000), '%d') do end"},
      {&k50, "for w in string.gfind(string.rep('a', 100000), 'b') do end"},
      {&kClassic, "x = strrep('x', 10000000)"},
      {&kClassic, "t = {n = 10000000} sort(t)"},
      {&kClassic, "t = {n = 10000000} tinsert(t, 1, 0)"},
      {&kClassic, "t = {n = 10000000} x = tremove(t, 1)"},
      {&kClassic, "t = {n = 10000000} x = call(type, t)"},
      {&kClassic, "t = {n = 10000000} x = foreachi(t, collectgarbage)"},
      {&k50, "t = {n = 999999} x = unpack(t)"},
      {&k55, "local t = setmetatable({}, {__len = function() return 999999 end}) local x = table.unpack(t)"},
      {&k55, "local s = 'x' for i = 1, 17 do s = s .. s end local r = table.concat({s, s, s, s})"},
      {&k50, "local s = 'x' for i = 1, 17 do s = s .. s end local r = table.concat({s, s, s, s})"},
      {&k55, "local t = {string.byte(string.rep('a', 1000), 1, -1)} table.sort(t)"},
      {&k55, "local t = setmetatable({}, {__len = function() return 10000000 end}) table.insert(t, 1, 0)"},
      {&k55, "local t = table.move({}, 1, 10000000, 1)"},
  };
  for (const Row& row : rows) {
    Script s;
    s.state.step_limit = 100;
    EXPECT_EQ(s.run(*row.dialect, row.code), step_error(100)) << row.dialect->name << ": " << row.code;
    EXPECT_EQ(s.state.steps_used, 100u) << row.code;
    EXPECT_TRUE(s.balanced()) << row.code;
  }
  // The same work fits a budget sized for it.
  Script s;
  s.state.step_limit = 1000000;
  EXPECT_EQ(s.run(k55, "local n = 0\nfor w in string.gmatch(string.rep('ab ', 10000), '%a+') do n = n + 1 end\n"
                       "print(n)"),
            "10000\n");
}

// ---- tables ----

// Clearing each key of a walk is how scripts empty a table; the walk goes
// on, in every dialect and through every way of walking. A key the table
// never held is still refused.
TEST(Dialects, ClearingATableDuringAWalkEmptiesIt) {
  const std::string fill = "t = {10, 20, 30, 40; a = 1, b = 2, c = 3}\n";
  struct Row {
    const Dialect* dialect;
    std::string walk;
    std::string count;
    std::string absent;
  };
  const std::string count_classic = "n = 0 for k, v in t do n = n + 1 end print(n)";
  const std::string count_5x = "n = 0 for k, v in pairs(t) do n = n + 1 end print(n)";
  const std::string next_loop = "k = next(t, nil) while k do t[k] = nil k = next(t, k) end";
  const Row rows[] = {
      {&kClassic, "for k, v in t do t[k] = nil end", count_classic, "error: invalid key for `next'"},
      {&kClassic, next_loop, count_classic, "error: invalid key for `next'"},
      {&k50, "for k in pairs(t) do t[k] = nil end", count_5x, "error: invalid key to 'next'"},
      {&k50, "for k, v in t do t[k] = nil end", count_5x, "error: invalid key to 'next'"},
      {&k50, next_loop, count_5x, "error: invalid key to 'next'"},
      {&k55, "for k in pairs(t) do t[k] = nil end", count_5x, "error: invalid key to 'next'"},
      {&k55, next_loop, count_5x, "error: invalid key to 'next'"},
  };
  for (const Row& row : rows) {
    Script s;
    EXPECT_EQ(s.run(*row.dialect, fill + row.walk + "\n" + row.count), "0\n") << row.dialect->name << ": " << row.walk;
    EXPECT_EQ(s.run(*row.dialect, fill + "x = next(t, 'zz')"), row.absent) << row.dialect->name;
  }
}

}  // namespace
