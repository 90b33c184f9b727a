#include <string>

#include "rw/lua/vm.hpp"
#include "support/chunk50_writer.hpp"
#include "support/lua50_library.hpp"

using namespace rw_lua;

namespace {

using Base50 = test_support::Lib50;

TEST_F(Base50, OverlayHoldsTheBaseFunctionsAndShadowsTheGlobals) {
  Rc<Table> g = overlay();
  EXPECT_EQ(g.get(), stdlib50::overlay50(state).get());
  EXPECT_EQ(g->raw_get_str("_VERSION").str_ptr()->view(), "Lua 5.0");
  std::vector<std::string> keys;
  for (const auto& [k, v] : g->pairs()) keys.emplace_back(k.str_ptr()->view());
  const std::vector<std::string> base = {
      "assert",   "collectgarbage", "gcinfo",  "dofile",   "loadfile", "loadstring", "error",  "dostring",
      "getfenv",  "setfenv",        "getmetatable", "setmetatable", "next", "pairs", "ipairs", "pcall",
      "print",    "rawequal",       "rawget",  "rawset",   "tonumber", "tostring", "type",   "unpack",
      "getn",     "_VERSION",       "_G",      "string", "table",    "math",     "os",     "io"};
  EXPECT_EQ(keys, base);

  expect_rows({
      {"print(_G.print == print, rawget(_G, 'io'), getfenv() == _G, _G == getfenv(print))", "false\tnil\ttrue\ttrue\n"},
      {"print(_VERSION, type(strlen), strlen('abc'))", "Lua 5.0\tfunction\t3\n"},
      {"print(rawget(_G, 'string'), string.len('abc'), getmetatable('abc').__index == string)", "nil\t3\ttrue\n"},
      {"print(getn ~= nil, getn({1, 2, n = 5}))", "true\t5\n"},
  });
}

TEST_F(Base50, NumbersPrintWithFourteenDigits) {
  state.output.clear();
  ASSERT_TRUE(rw_lua::run(state, "t", "--!lua50\nprint(1/3)").ok());
  EXPECT_EQ(state.output, "0.33333333333333\n");
  expect_rows({
      {"print(1/3)", "0.33333333333333\n"},
      {"print()", "\n"},
      {"print(1, 'a', nil, true, 1e300 * 1e10)", "1\ta\tnil\ttrue\tinf\n"},
      {"print(tostring(2/3), tostring(10))", "0.66666666666667\t10\n"},
      {"print(setmetatable({}, {__tostring = function() return 'T' end}))", "T\n"},
      {"print('a', setmetatable({}, {__tostring = function() return {} end}))",
       "error: '__tostring' must return a string"},
  });
}

TEST_F(Base50, AssertErrorAndTypeMessages) {
  expect_rows({
      {"assert(false)", "error: assertion failed!"},
      {"assert(nil, 'boom')", "error: boom"},
      {"assert(false, {})", "error: "},
      {"assert()", "error: assertion failed!"},
      {"print(assert(1, 2, 3))", "1\t2\t3\n"},
      {"error()", "error: nil"},
      {"error(nil)", "error: nil"},
      {"error('x', 2)", "error: x"},
      {"error({})", "error: table"},
      {"error(12)", "error: 12"},
      {"type()", "error: bad argument #1 to 'type' (value expected)"},
      {"print(type(nil), type(1), type('s'), type({}), type(print))", "nil\tnumber\tstring\ttable\tfunction\n"},
      {"print(gcinfo())", "0\t0\n"},
      {"print(collectgarbage('collect'))", "\n"},
  });
}

TEST_F(Base50, EnvironmentFunctions) {
  expect_rows({
      {"local f = function() end print(setfenv(f, _G) == f)", "true\n"},
      {"setfenv(print, {})", "error: setfenv: only the global environment exists in this host"},
      {"setfenv(print)", "error: setfenv: only the global environment exists in this host"},
  });
}

TEST_F(Base50, PcallCatchesScriptErrorsButNotBudgets) {
  expect_rows({
      {"print(pcall(error, 'x'))", "false\tx\n"},
      {"print(pcall(nil))", "false\tattempt to call a nil value\n"},
      {"print(pcall(function(a, b) return a + b, 'r' end, 1, 2))", "true\t3\tr\n"},
      {"print(pcall(setmetatable({}, {__call = function(self, x) return x end}), 7))", "true\t7\n"},
  });

  state.memory_limit = state.memory_used + 1000;
  const std::string memory = run("print(pcall(function() local t = {} for i = 1, 1000 do t[i] = i end end))");
  EXPECT_EQ(memory, "error: memory budget of " + std::to_string(state.memory_limit) + " bytes exhausted");
  EXPECT_EQ(run("print(dostring('local t = {} for i = 1, 1000 do t[i] = i end'))"),
            "error: memory budget of " + std::to_string(state.memory_limit) + " bytes exhausted");

  state.memory_limit = UINT64_MAX;
  state.step_limit = state.steps_used + 200;
  const std::string steps = run("print(pcall(function() while true do end end))");
  EXPECT_TRUE(steps.starts_with("error: step budget of")) << steps;
}

TEST_F(Base50, LoadingText) {
  expect_rows({
      {"print(dostring('return 1, 2'))", "1\t2\n"},
      {"print(dostring('return +'))", "nil\tsyntax error\n"},
      {"print(dostring('error(1)'))", "nil\trun-time error\n"},
      {"print(dostring(12))", "nil\tsyntax error\n"},
      {"dostring({})", "error: bad argument #1 to 'dostring' (string expected)"},
      {"dostring()", "error: bad argument #1 to 'dostring' (string expected)"},
      {"local f = loadstring('return 1 + arg[1]') print(f(2))", "3\n"},
      {"print(loadstring('error(\"e\")', 'name'))", "function\n"},
      {"print(pcall(loadstring('local x = nil + 1', 'name')))", "false\tline 1: attempt to perform arithmetic on a nil value\n"},
      {"loadstring({})", "error: bad argument #1 to 'loadstring' (string expected)"},
      {"print(loadstring(12))", "nil\tstring:1: unexpected symbol near '12'\n"},
      {"x50 = 1 dostring('x50 = x50 + 1') print(x50, rawget(_G, 'x50'))", "2\t2\n"},
  });
}

TEST_F(Base50, FilesWithoutReader) {
  expect_rows({
      {"dofile('x')", "error: dofile: cannot open x"},
      {"dofile()", "error: dofile: filename expected"},
      {"print(loadfile())", "nil\tcannot open \n"},
      {"print(loadfile('a.lua'))", "nil\tcannot open a.lua\n"},
  });
}

TEST_F(Base50, FilesThroughTheHostReader) {
  std::vector<std::string> asked;
  stdlib50::FileReader reader = [&asked](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    asked.emplace_back(name);
    const auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    if (name == "lib/a.lua") return bytes("return 1 + 1, arg[1]");
    if (name == "bad.lua") return bytes("return +");
    if (name == "fails.lua") return bytes("local t = nil\nreturn t.x");
    if (name == "seven.luac") {
      namespace c50 = test_support::chunk50;
      c50::Function f;
      f.lines = {1, 1};
      f.constants = {c50::Const::number(7)};
      f.code = {c50::abx(c50::LOADK, 0, 0), c50::abc(c50::RETURN, 0, 2)};
      return c50::write(f);
    }
    return std::nullopt;
  };
  stdlib50::setf(*state.registry, "lua50.file_reader", Value(UserData::make(0, reader)));
  expect_rows({
      {"print(dofile('lib/a.lua'))", "2\tnil\n"},
      {"print(loadfile('lib/a.lua')(5))", "2\t5\n"},
      {"print(dofile('seven.luac'), loadfile('seven.luac')())", "7\t7\n"},
      {"dofile('missing.lua')", "error: dofile: cannot open missing.lua"},
      {"dofile('bad.lua')", "error: file `bad.lua':1: unexpected symbol near '+'"},
      {"print(loadfile('bad.lua'))", "nil\tfile `bad.lua':1: unexpected symbol near '+'\n"},
  });
  EXPECT_TRUE(run("dofile('fails.lua')").starts_with("error: ")) << run("dofile('fails.lua')");

  // Names that would leave the reader's folder never reach it.
  asked.clear();
  for (std::string_view name : {"../secret", "lib/../../x", "/etc/passwd", "lib\\\\a.lua", ".."}) {
    const std::string code = "print(loadfile('" + std::string(name) + "'))";
    const std::string got = run(code);
    EXPECT_TRUE(got.starts_with("nil\tcannot open ")) << got;
    EXPECT_NE(got.find("must be relative"), std::string::npos) << got;
    const std::string dofile = run("dofile('" + std::string(name) + "')");
    EXPECT_TRUE(dofile.starts_with("error: dofile: cannot open ")) << dofile;
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(run("print(loadfile('..a/b..'))"), "nil\tcannot open ..a/b..\n");
  EXPECT_EQ(asked, std::vector<std::string>{"..a/b.."});
}

TEST_F(Base50, Tonumber) {
  expect_rows({
      {"print(tonumber(' 12 '), tonumber('12\\v'), tonumber('0x10'), tonumber('1e2'), tonumber('x'))",
       "12\tnil\t16\t100\tnil\n"},
      {"print(tonumber('ff', 16), tonumber('FF', 16), tonumber(' ff', 16), tonumber('-1', 2))", "255\t255\tnil\tnil\n"},
      {"print(tonumber(255, 16), tonumber('12', 10), tonumber('z', 36), tonumber('1', 1), tonumber('', 2))",
       "nil\t12\t35\t1\tnil\n"},
      {"print(tonumber('12', '16'), tonumber('12', {}), tonumber('2', 2), tonumber('11', 2.5))", "18\t12\tnil\t3.5\n"},
      {"print(tonumber({}), tonumber(nil), tonumber())", "nil\tnil\tnil\n"},
  });
}

TEST_F(Base50, Metatables) {
  expect_rows({
      {"print(getmetatable({}), getmetatable(1))", "nil\tnil\n"},
      {"local m = {} local t = setmetatable({}, m) print(getmetatable(t) == m)", "true\n"},
      {"local t = setmetatable({}, {__metatable = false}) print(getmetatable(t))", "false\n"},
      {"local t = setmetatable({}, {__metatable = false}) setmetatable(t, {})",
       "error: cannot change a protected metatable"},
      {"local t = setmetatable({}, {__metatable = 1}) setmetatable(t, 5)",
       "error: bad argument #2 to 'setmetatable' (nil or table expected)"},
      {"setmetatable(1, {})", "error: bad argument #1 to 'setmetatable' (table expected, got number)"},
      {"local t = setmetatable({}, {}) print(getmetatable(setmetatable(t, nil)))", "nil\n"},
  });
  // Strings share the table under "lua50.string", through a new table each time.
  Rc<Table> lib = state.new_table();
  stdlib50::setf(*state.registry, "lua50.string", Value(lib));
  state.set_global("LIB", Value(lib));
  EXPECT_EQ(show("getmetatable('abc').__index == LIB, getmetatable('a') == getmetatable('a')"), "true\tfalse\n");
  // Without the entry, the overlay is built first; still missing, an empty table.
  stdlib50::setf(*state.registry, "lua50.string", Value());
  EXPECT_EQ(show("type(getmetatable('a').__index)"), "table\n");
}

TEST_F(Base50, TraversalAndRawAccess) {
  expect_rows({
      {"print(next({}))", "nil\n"},
      {"next({}, 'missing')", "error: invalid key to 'next'"},
      {"print(next({10}))", "1\t10\n"},
      {"local s = '' for k, v in pairs({a = 1, b = 2}) do s = s .. k .. v end print(s)", "a1b2\n"},
      {"local f, t, k = pairs({}) print(type(f), f == next, k)", "function\tfalse\tnil\n"},
      {"local s = '' for i, v in ipairs({1, 2, nil, 4}) do s = s .. i .. v end print(s)", "1122\n"},
      {"local t = setmetatable({}, {__index = function(t, i) if i < 3 then return i * 10 end end})\n"
       "local s = '' for i, v in ipairs(t) do s = s .. v .. ',' end print(s)",
       "10,20,\n"},
      {"local f, t, i = ipairs({}) print(i, f == ipairs({}))", "0\tfalse\n"},
      {"local f = ipairs({}) print(f({5, 6}, '1'))", "2\t6\n"},
      {"local f = ipairs({}) print(f({5}, 'x'))", "1\t5\n"},
      {"local f = ipairs({}) print(f({5}, {}), f({5}, 1))", "1\tnil\n"},
      {"local f = ipairs({}) f(5, 0)", "error: attempt to index a number value"},
      {"pairs()", "error: bad argument #1 to 'pairs' (table expected, got no value)"},
      {"ipairs(1)", "error: bad argument #1 to 'ipairs' (table expected, got number)"},
      {"rawget('s')", "error: bad argument #1 to 'rawget' (table expected, got string)"},
      {"print(rawequal(1, 1), rawequal('a', 'a'), rawequal({}, {}), rawequal(), rawequal(nil, false))",
       "true\ttrue\tfalse\ttrue\tfalse\n"},
      {"local t = setmetatable({}, {__index = function() return 1 end, __newindex = function() end})\n"
       "print(rawget(t, 'k'), rawset(t, 'k', 2) == t, rawget(t, 'k'), t.k)",
       "nil\ttrue\t2\t2\n"},
      {"rawset({}, nil, 1)", "error: table index is nil"},
  });
}

TEST_F(Base50, RawsetChargesANewSlotAndKeepsItOnExhaustion) {
  const Value rawset = overlay()->raw_get_str("rawset");
  const Value t(state.new_table());
  const auto call = [&](const char* key, double v) {
    return rawset.fn_ptr()->call(state, std::vector<Value>{t, Value::str(key), Value::number(v)});
  };
  state.memory_limit = state.memory_used + 47;
  auto r = call("k", 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), "memory budget of " + std::to_string(state.memory_limit) + " bytes exhausted");
  EXPECT_EQ(t.table_ptr()->raw_get_str("k").number_value(), 1.0);

  state.memory_limit = state.memory_used + 48;
  ASSERT_TRUE(call("k", 2).ok());  // an existing key costs nothing
  ASSERT_TRUE(call("j", 3).ok());
  EXPECT_EQ(state.memory_used, state.memory_limit);
}

TEST_F(Base50, Unpack) {
  expect_rows({
      {"print(unpack({1, nil, 3}))", "1\tnil\t3\n"},
      {"local function n(...) return arg.n end print(n(unpack({})))", "0\n"},
      {"print(unpack(setmetatable({n = 2}, {__index = function(t, i) return i * 2 end})))", "2\t4\n"},
      {"print(unpack({n = 1000000}))", "error: too many results to unpack"},
      {"local function n(...) return arg.n end print(n(unpack({n = 999999})))", "999999\n"},
      {"unpack()", "error: bad argument #1 to 'unpack' (table expected, got no value)"},
      {"getn(1)", "error: bad argument #1 to 'getn' (table expected, got number)"},
      {"local t = {} for i = 1, 2000 do t[i] = i end\n"
       "local function f(...) return arg.n, arg[2000] end print(f(unpack(t)))",
       "2000\t2000\n"},
  });
}

TEST(Lib50Helpers, NumAndText) {
  const std::vector<Value> args = {Value::str(" 1.5\t"), Value::integer(7), Value::str("1\v"), Value::boolean(true)};
  EXPECT_EQ(*stdlib50::num(args, 0, "f"), 1.5);
  EXPECT_EQ(*stdlib50::num(args, 1, "f"), 7.0);
  EXPECT_EQ(stdlib50::num(args, 2, "f").error().message(), "bad argument #3 to 'f' (number expected, got string)");
  EXPECT_EQ(stdlib50::num(args, 3, "f").error().message(), "bad argument #4 to 'f' (number expected, got boolean)");
  EXPECT_EQ(stdlib50::num(args, 4, "f").error().message(), "bad argument #5 to 'f' (number expected, got no value)");
  EXPECT_EQ(stdlib50::text(Value::str("a\xff")), "a\xEF\xBF\xBD");
  EXPECT_EQ(stdlib50::text(Value::number(2)), "2");
  EXPECT_EQ(stdlib50::text(Value::boolean(true)), "");
  EXPECT_EQ(stdlib50::text(Value()), "");
}

TEST(Lib50Helpers, RebuildsTheOverlayWhenTheRegistryEntryIsReplaced) {
  State state;
  stdlib::install(state);
  Rc<Table> first = stdlib50::overlay50(state);
  stdlib50::setf(*state.registry, "lua50.G", Value::str("not a table"));
  EXPECT_FALSE(stdlib50::registry_table(*state.registry, "lua50.G"));
  Rc<Table> second = stdlib50::overlay50(state);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(stdlib50::registry_table(*state.registry, "lua50.G").get(), second.get());
}

}  // namespace
