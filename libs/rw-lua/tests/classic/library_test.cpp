#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rw/lua/core/call.hpp"
#include "support/classic_library.hpp"

using namespace rw_lua;
using test_support::expect_rows;
using test_support::LibState;

namespace {

TEST(StdlibBase, InstallMakesExactlyTheGlobals) {
  State s;
  stdlib::install(s);
  std::set<std::string> names;
  for (const auto& [k, v] : s.globals->pairs()) {
    ASSERT_TRUE(k.is_str());
    names.emplace(k.str_ptr()->view());
    if (k.str_ptr()->view() != "PI") {
      EXPECT_TRUE(v.is_function()) << k.str_ptr()->view();
    }
  }
  const std::set<std::string> want = {
      "assert", "call", "collectgarbage", "date", "dostring", "error", "exit", "foreach", "foreachi", "format",
      "getenv", "getglobal", "getn", "gsub", "next", "print", "rawget", "rawset", "setglobal", "sort",
      "strbyte", "strchar", "strfind", "strlen", "strlower", "strrep", "strsub", "strupper", "tinsert",
      "tonumber", "tostring", "tremove", "type", "abs", "ceil", "cos", "exp", "floor", "log", "max",
      "min", "mod", "random", "randomseed", "sin", "sqrt", "PI"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(names.size(), 47u);
  EXPECT_EQ(s.get_global("PI").number_value(), 3.141592653589793);
  EXPECT_EQ(s.get_global("print").fn_ptr()->describe(), "function `print'");
}

TEST(StdlibBase, PrintAndTostring) {
  LibState s;
  ASSERT_TRUE(s.run("print() print(1, nil, 'a', tostring) print('\\255')").ok());
  EXPECT_EQ(s.state.output, "\n1\tnil\ta\tfunction\n\xEF\xBF\xBD\n");
  expect_rows({
      {"tostring('\\255')", "\xFF"},
      {"tostring()", "nil"},
      {"type()", "nil"},
      {"tostring({})", "table"},
      {"tostring(1/0)", "inf"},
      {"type(print), type(1), type('x'), type({})", "function, number, string, table"},
  });
}

TEST(StdlibBase, Tonumber) {
  expect_rows({
      {"tonumber()", "nil"},
      {"tonumber(' 12 ')", "12"},
      {"tonumber('12a')", "nil"},
      {"tonumber({})", "nil"},
      {"tonumber('')", "nil"},
      {"tonumber('\\v1')", "nil"},
      {"tonumber('10', 2)", "2"},
      {"tonumber('777', 8)", "511"},
      {"tonumber('ff', 16), tonumber('FF', 16)", "255, 255"},
      {"tonumber('zz', 36)", "1295"},
      {"tonumber('19', 8)", "nil"},
      {"tonumber('1:', 16)", "nil"},
      {"tonumber('', 16)", "0"},
      {"tonumber(' 1', 10), tonumber(' 1', 16)", "1, nil"},
      {"tonumber('1', 1), tonumber('1', 37)", "nil, nil"},
      {"tonumber(255, 16)", "597"},
      {"tonumber(-5, 16)", "0"},
      {"tonumber('11', 16.9)", "17"},
      {"tonumber('11', '16')", "11"},
      {"tonumber(1/0, 16)", "nil"},
  });
}

TEST(StdlibBase, ErrorAndAssert) {
  expect_rows({
      {"error()", "error: bad argument #1 to `error' (string expected, got no value)"},
      {"error(12)", "error: 12"},
      {"error({})", "error: bad argument #1 to `error' (string expected, got table)"},
      {"assert(1, 2, 3)", "1, 2, 3"},
      {"assert(nil)", "error: assertion failed!"},
      {"assert(nil, 'why')", "error: why"},
      {"assert(nil, {})", "error: assertion failed!"},
      {"assert(0), assert('')", "0, "},
  });
}

TEST(StdlibBase, RawsetChargesNewSlots) {
  LibState s;
  ASSERT_TRUE(s.run("t = {}").ok());
  s.state.memory_limit = s.state.memory_used + 47;
  auto r = s.run("rawset(t, 'k', 1)");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(s.eval("rawget(t, 'k')"), "1");
  EXPECT_EQ(s.eval("rawset(t, 'k', 2) == t"), "1");
  expect_rows({
      {"rawset({}, nil, 1)", "error: table index is nil"},
      {"rawget({}, 'x'), rawget({5})", "nil, nil"},
      {"rawset(1)", "error: bad argument #1 to `rawset' (table expected, got number)"},
  });
}

TEST(StdlibBase, NextCallAndGlobals) {
  expect_rows({
      {"next({})", "nil"},
      {"next({10})", "1, 10"},
      {"next({}, 'x')", "error: invalid key for `next'"},
      {"call(function(...) return arg.n end, {})", "0"},
      {"call(function(a, b) return b, a end, {1, 2})", "2, 1"},
      {"call(print, 1)", "error: bad argument #2 to `call' (table expected, got number)"},
      {"call(print, {n = 1e9})", "error: list of 1000000000 items is too long (at most 16777216)"},
      {"getglobal('nothing')", "nil"},
      {"setglobal('x') or getglobal('x')", "nil"},
      {"setglobal(5, 'five') or getglobal(5)", "five"},
      {"collectgarbage()", ""},
  });
}

TEST(StdlibBase, Dostring) {
  LibState s;
  auto empty = s.run("return dostring('x = 1')");
  ASSERT_TRUE(empty.ok());
  ASSERT_EQ(empty->size(), 1u);
  EXPECT_TRUE((*empty)[0].is_userdata());
  EXPECT_EQ(s.eval("dostring('return 1, 2')"), "1, 2");
  EXPECT_EQ(s.eval("dostring('return +')"), "nil, syntax error");
  ASSERT_TRUE(s.run("function _ERRORMESSAGE(m) seen = m end").ok());
  EXPECT_EQ(s.eval("dostring('error(\"boom\")')"), "nil, run-time error");
  EXPECT_EQ(s.eval("seen"), "boom");
  ASSERT_TRUE(s.run("function _ERRORMESSAGE(m) error('again') end").ok());
  EXPECT_EQ(s.eval("dostring('error(1)')"), "nil, run-time error");
  EXPECT_EQ(s.eval("dostring('\\27Lua')"), "error: `dostring' cannot run pre-compiled code");
  EXPECT_EQ(s.eval("dostring('x', {})"), "error: bad argument #2 to `dostring' (string expected, got table)");
  // Budget failures pass through.
  s.state.step_limit = s.state.steps_used + 5;
  auto r = s.run("return dostring('while 1 do end')");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
}

TEST(StdlibBase, NativesKeepTheirNameInMessages) {
  LibState s;
  ASSERT_TRUE(s.run("f = strlen").ok());
  EXPECT_EQ(s.eval("f({})"), "error: bad argument #1 to `strlen' (string expected, got table)");
  EXPECT_EQ(s.eval("f()"), "error: bad argument #1 to `strlen' (string expected, got no value)");
}

}  // namespace
