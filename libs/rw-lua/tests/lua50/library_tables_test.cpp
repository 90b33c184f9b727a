// The string, table, math and os tables of the 5.0 library, run from 5.0
// chunks in a state with the classic library installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/run.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using test_support::fn;

namespace {

using Results = LuaResult<std::vector<Value>>;

class Lib50 : public ::testing::Test {
 protected:
  Lib50() { stdlib::install(state); }

  // What the chunk printed, then "error: MESSAGE" when it failed.
  std::string run(const std::string& body) {
    state.output.clear();
    auto r = rw_lua::run(state, "t", "--!lua50\n" + body);
    std::string out = state.output;
    if (!r.ok()) out += "error: " + r.error().message();
    return out;
  }
  std::string show(const std::string& exprs) { return run("print(" + exprs + ")"); }

  void expect_rows(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [exprs, want] : rows) EXPECT_EQ(show(exprs), rw_core::cat(want, "\n")) << exprs;
  }

  Table& library(std::string_view name) {
    return *stdlib50::overlay50(state)->raw_get_str(name).table_ptr();
  }
  // Calls a library function directly, outside any chunk.
  Results call(std::string_view lib, std::string_view name, std::vector<Value> args) {
    return library(lib).raw_get_str(name).fn_ptr()->call(state, args);
  }
  std::vector<std::string> keys(std::string_view name) {
    std::vector<std::string> out;
    for (const auto& [k, v] : library(name).pairs()) out.emplace_back(k.str_ptr()->view());
    return out;
  }

  State state;
};

TEST_F(Lib50, TablesHoldTheirEntriesInOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(keys("string"),
            (V{"len", "sub", "lower", "upper", "rep", "byte", "char", "find", "gsub", "format", "gfind", "dump"}));
  EXPECT_EQ(keys("table"), (V{"getn", "setn", "insert", "remove", "sort", "foreach", "foreachi", "concat"}));
  EXPECT_EQ(keys("math"), (V{"pi",   "huge",   "abs",  "ceil", "cos",   "exp",   "floor", "log",   "max",
                             "min",  "mod",    "random", "randomseed", "sin", "sqrt", "acos", "asin", "atan",
                             "log10", "rad",   "deg",  "atan2", "pow",  "frexp", "ldexp"}));
  EXPECT_EQ(keys("os"), (V{"clock", "date", "difftime", "getenv", "time", "execute", "exit", "remove", "rename",
                           "setlocale", "tmpname"}));
  EXPECT_EQ(state.registry->raw_get_str("lua50.string").table_ptr(), &library("string"));
  expect_rows({
      {"string.len == _G.strlen, string.gsub == _G.gsub, table.insert == _G.tinsert, math.mod == _G.mod",
       "true\ttrue\ttrue\ttrue"},
      {"os.getenv == _G.getenv, math.tan, math.pi, math.huge, -math.huge", "true\tnil\t3.1415926535898\tinf\t-inf"},
      {"getmetatable('abc').__index == string, table.getn == getn", "true\tfalse"},
  });
}

TEST_F(Lib50, CopiesAreTakenWhenTheOverlayIsBuilt) {
  state.set_global("strrep", Value());
  state.set_global("sqrt", Value::str("not a function"));
  EXPECT_EQ(show("string.rep, math.sqrt, string.len('abc')"), "nil\tnot a function\t3\n");
  state.set_global("strlen", Value());
  EXPECT_EQ(show("string.len('abc')"), "3\n");
  // Classic copies keep the classic messages.
  EXPECT_EQ(show("pcall(string.len)"), "false\tbad argument #1 to `strlen' (string expected, got no value)\n");
}

TEST_F(Lib50, GfindWalksTheMatches) {
  const auto all = [](const char* subject, const char* pattern) {
    return rw_core::cat("local out = ''\nfor a, b in string.gfind(", subject, ", ", pattern,
                        ") do out = out .. '[' .. a .. (b and ('|' .. b) or '') .. ']' end\nprint(out)");
  };
  const std::pair<std::string, const char*> cases[] = {
      {all("'abc'", "''"), "[][][][]\n"},
      {all("'a b'", "'%a'"), "[a][b]\n"},
      {all("'k=v, x=y'", "'(%w+)=(%w+)'"), "[k|v][x|y]\n"},
      {all("'a1b22'", "'%a(%d+)'"), "[1][22]\n"},
      {all("1234", "'%d%d'"), "[12][34]\n"},
      {all("'aaa'", "'a*'"), "[aaa][]\n"},
      {all("'abc'", "'x'"), "\n"},
      {all("{}", "'a'"), "error: bad argument #1 to `strfind' (string expected, got table)"},
      {all("nil", "'a'"), "error: bad argument #1 to `strfind' (string expected, got nil)"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(run(code), want) << code;
  // A bad pattern fails on the first step, with the classic kind, not at gfind.
  EXPECT_EQ(run("f = string.gfind('abc', '[a')\nprint('made')\nf()"), "made\nerror: malformed pattern (missing `]')");
  // The iterator asks the global strfind on every step; once ended it stays ended.
  EXPECT_EQ(run("local f = string.gfind('ab ab', 'ab')\nprint(f())\n"
                "local real = strfind\nstrfind = function(s, p, i) return i, i end\nprint(f(), f())\n"
                "strfind = real\nprint(f())\nstrfind = function() return 1, 1 end\nprint(f())"),
            "ab\n \ta\nnil\nnil\n");
  // A step whose strfind answers no position pair ends the iteration.
  EXPECT_EQ(run("local f = string.gfind('abc', 'b')\nstrfind = function() return 'x' end\nprint(f())\n"
                "strfind = function() return 1, 1 end\nprint(f())"),
            "nil\nnil\n");
}

TEST_F(Lib50, StringDumpRefuses) {
  EXPECT_EQ(show("pcall(string.dump, print)"), "false\tstring.dump: this host cannot emit bytecode\n");
}

TEST_F(Lib50, GetnAndSetn) {
  expect_rows({
      {"table.getn({1, 2, 3}), table.getn({n = 7}), table.getn({})", "3\t7\t0"},
      {"pcall(table.getn, 'x')", "false\tbad argument #1 to 'getn' (table expected, got string)"},
      {"pcall(table.setn)", "false\tbad argument #1 to 'setn' (table expected, got no value)"},
      {"pcall(table.setn, {})", "false\tbad argument #2 to 'setn' (number expected, got no value)"},
      {"pcall(table.setn, {}, 'x')", "false\tbad argument #2 to 'setn' (number expected, got string)"},
  });
  EXPECT_EQ(run("local t = {1, 2}\nprint(table.setn(t, 5))\nprint(table.getn(t), t.n, unpack(t))\n"
                "table.setn(t, ' 1 ')\nprint(table.getn(t), table.concat(t, ','))"),
            "\n5\t5\t1\t2\tnil\tnil\tnil\n1\t1\n");
  // table.insert and table.remove move a numeric n with the list.
  EXPECT_EQ(run("local list = {n = 0}\ntable.insert(list, 'x')\ntable.insert(list, 'y')\n"
                "print(table.getn(list), list[1], list[2], list.n)\nprint(table.remove(list), table.getn(list))"),
            "2\tx\ty\t2\ny\t1\n");
  // A new field n is one slot of the memory budget; a second setn adds none.
  Rc<Table> t = state.new_table();
  const std::uint64_t before = state.memory_used;
  ASSERT_TRUE(call("table", "setn", {Value(t), Value::number(1)}).ok());
  EXPECT_EQ(state.memory_used - before, 48u);
  ASSERT_TRUE(call("table", "setn", {Value(t), Value::number(2)}).ok());
  EXPECT_EQ(state.memory_used - before, 48u);
  // Over the budget the store stays and the error is a memory error.
  Rc<Table> u = state.new_table();
  state.memory_limit = state.memory_used + 10;
  auto r = call("table", "setn", {Value(u), Value::number(3)});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(u->raw_get_str("n").number_value(), 3);
}

TEST_F(Lib50, Concat) {
  state.set_global("whole", Value::integer(4));
  expect_rows({
      {"table.concat({1, 2, 3}, ', ')", "1, 2, 3"},
      {"table.concat({1/3, 'x', 2^53}, 7)", "0.333333333333337x79.007199254741e+15"},
      {"table.concat({}, 'x') == '', table.concat({'a'}, 'x', 2, 1) == ''", "true\ttrue"},
      {"table.concat({'a', 'b', 'c'}, '-', '2'), table.concat({'a', 'b', 'c'}, '-', 2.9, 3)", "b-c\tb-c"},
      {"table.concat({'a', 'b'}, '-', {}), table.concat({'a', 'b'}, '-', 'z', 1)", "a-b\ta"},
      {"table.concat({'a', 'b'}, '-', 1, true) == '', table.concat({'a', 'b'}, '-', 1, 'z') == ''", "true\ttrue"},
      {"table.concat({'a', 'b', n = 1}), table.concat({'a', 'b'}, {})", "a\tab"},
      {"pcall(table.concat, {1, {}, 3})", "false\tinvalid value (at index 2) in table for 'concat' (table)"},
      {"pcall(table.concat, {'a'}, '', 1, 2)", "false\tinvalid value (at index 2) in table for 'concat' (nil)"},
      {"pcall(table.concat, {whole})", "false\tinvalid value (at index 1) in table for 'concat' (number)"},
      {"pcall(table.concat, 'abc')", "false\tbad argument #1 to 'concat' (table expected, got string)"},
      {"pcall(table.concat, {'a'}, '', 0/0, 0/0)",
       "false\tinvalid value (at index 0) in table for 'concat' (nil)"},
  });
  // The finished string is charged; over the budget it is a memory error.
  Rc<Table> t = state.new_table();
  for (int i = 1; i <= 40; ++i) (void)t->raw_set(Value::number(i), Value::str("x"));
  const std::uint64_t before = state.memory_used;
  auto joined = call("table", "concat", {Value(t), Value::str("--"), Value::number(1), Value::number(3)});
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ((*joined)[0].str_ptr()->view(), "x--x--x");
  EXPECT_EQ(state.memory_used - before, 7u);
  state.memory_limit = state.memory_used + 100;
  auto r = call("table", "concat", {Value(t), Value::str("0123456789")});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), rw_core::cat("memory budget of ", state.memory_limit, " bytes exhausted"));
}

TEST_F(Lib50, MathNatives) {
  expect_rows({
      {"math.rad(180) == math.pi, math.deg(math.pi) == 180, math.rad('90') * 2 == math.pi", "true\ttrue\ttrue"},
      {"math.frexp(0)", "0\t0"},
      {"math.frexp(8)", "0.5\t4"},
      {"math.frexp(-3)", "-0.75\t2"},
      {"math.frexp(2^-1074)", "0.5\t-1073"},
      {"math.frexp(1/0)", "inf\t0"},
      {"math.ldexp(1, 5000), math.ldexp(1, -5000), math.ldexp(3, 0/0), math.ldexp(1.5, 2.9)", "inf\t0\t3\t6"},
      {"math.ldexp(1, -1074) == 2^-1074, math.ldexp(2^-1074, 1100) == 2^26", "true\ttrue"},
      {"math.ldexp(1, 1/0), math.ldexp(-1, 4300)", "inf\t-inf"},
      {"math.pow(2, 10), math.atan2(0, -1) == math.pi, math.atan(1) * 4 == math.pi", "1024\ttrue\ttrue"},
      {"math.acos(1), math.asin(0), math.log10(1000), math.log10('100')", "0\t0\t3\t2"},
      {"pcall(math.acos)", "false\tbad argument #1 to 'acos' (number expected, got no value)"},
      {"pcall(math.log10, {})", "false\tbad argument #1 to 'log10' (number expected, got table)"},
      {"pcall(math.atan2, 1)", "false\tbad argument #2 to 'atan2' (number expected, got no value)"},
      {"pcall(math.pow, 'x', 1)", "false\tbad argument #1 to 'pow' (number expected, got string)"},
      {"pcall(math.ldexp, 1)", "false\tbad argument #2 to 'ldexp' (number expected, got no value)"},
      {"pcall(math.frexp, nil)", "false\tbad argument #1 to 'frexp' (number expected, got nil)"},
      {"pcall(math.rad, '1\\v')", "false\tbad argument #1 to 'rad' (number expected, got string)"},
  });
}

TEST_F(Lib50, OsTime) {
  expect_rows({
      {"os.clock(), os.clock(1), os.time(), os.time(nil)", "0\t0\t0\t0"},
      {"os.time({year = 2000, month = 1, day = 1, hour = 0})", "946684800"},
      {"os.time({}), os.time({year = '2000', hour = ' 0 '})", "43200\t946684800"},
      {"os.time({year = 2024, month = 2, day = 29, hour = 12, min = 30, sec = 15})", "1709209815"},
      {"os.time({year = 1969, month = 12, day = 31, hour = 0}), os.time({year = -1, month = 3, day = 1, hour = 0})",
       "-86400\t-62193657600"},
      {"os.time({year = 2001, month = 13, day = 1, hour = 0}) == os.time({year = 2002, month = 1, day = 1, hour = 0})",
       "true"},
      {"os.time({year = 2000.9, month = 'x', day = {}, hour = 0, min = 1.5})", "946684890"},
      {"os.time({year = 1e300, hour = 0}) > 0, os.time({year = -1e300, hour = 0}) < 0", "true\ttrue"},
      {"os.time({year = 0/0, hour = 0}) == os.time({year = 0, hour = 0})", "true"},
      {"pcall(os.time, 5)", "false\tbad argument #1 to 'time' (table expected, got number)"},
      {"os.difftime(10, 4), os.difftime('3', 0.5)", "6\t2.5"},
      {"pcall(os.difftime, 5)", "false\tbad argument #2 to 'difftime' (number expected, got no value)"},
  });
  state.fixed_clock = 1234.5;
  EXPECT_EQ(show("os.time()"), "1234.5\n");
}

TEST_F(Lib50, OsDateCallsTheClassicDate) {
  std::vector<std::string> calls;
  state.set_global("date", fn([&calls](State&, std::span<const Value> args) -> Results {
                     std::string seen;
                     for (const Value& v : args) seen += rw_core::cat("[", v.is_str() ? v.str_ptr()->view() : v.type_name(), "]");
                     calls.push_back(seen);
                     return std::vector<Value>{Value::str("d")};
                   }));
  EXPECT_EQ(show("os.date(), os.date(nil, 0), os.date('%Y', 5)"), "d\td\td\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"[%c]", "[%c]", "[%Y][number]"}));
  // Later changes of the global do not reach the copy.
  state.set_global("date", Value());
  EXPECT_EQ(show("os.date()"), "d\n");
}

TEST_F(Lib50, OsDateWithoutAClassicDate) {
  state.set_global("date", Value());
  EXPECT_EQ(show("pcall(os.date)"), "false\tattempt to call a nil value\n");
}

TEST_F(Lib50, OsDateFormatsGivenTimes) {
  EXPECT_EQ(show("os.date('%Y-%m-%d %H:%M:%S', 946684800)"), "2000-01-01 00:00:00\n");
}

TEST_F(Lib50, OsRefusesWhatWouldTouchTheMachine) {
  for (const char* name : {"execute", "exit", "remove", "rename", "setlocale", "tmpname"}) {
    EXPECT_EQ(show(rw_core::cat("pcall(os.", name, ", 0)")),
              rw_core::cat("false\tos.", name, " is not available: this host gives scripts no access to the machine\n"));
  }
}

}  // namespace
