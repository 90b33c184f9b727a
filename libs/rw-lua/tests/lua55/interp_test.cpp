#include <gtest/gtest.h>

#include <string>

#include "rw/core/text.hpp"
#include "rw/lua/lua.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using test_support::fn;

namespace {

class Interp55 : public ::testing::Test {
 protected:
  Interp55() {
    // A minimal classic "error" for the scripts below.
    state.set_global("error", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
                       auto b = args.empty() ? std::nullopt : args[0].to_bytes();
                       return LuaError::runtime(b ? std::string((*b)->view()) : "nil");
                     }));
  }

  // The printed text of a 5.5 chunk, then "error: MESSAGE" when it failed.
  std::string run(const std::string& body) {
    state.output.clear();
    auto r = rw_lua::run(state, "t", "--!lua55\n" + body);
    last = r.ok() ? std::nullopt : std::optional<LuaError>(r.error());
    std::string out = state.output;
    if (!r.ok()) out += "error: " + r.error().message();
    return out;
  }

  State state;
  std::optional<LuaError> last;
};

TEST_F(Interp55, Arithmetic) {
  const std::pair<const char*, const char*> cases[] = {
      {"7 // 2, -7 // 2, 7 // -2, 7.0 // 2, 1 // 0.0", "3\t-4\t-4\t3\tinf"},
      {"math.mininteger // -1, math.mininteger % -1", "-9223372036854775808\t0"},
      {"-7 % 3, 7 % -3, 5 % -1, 5.5 % 2, -5.5 % 2, 5 % 0.0", "2\t-2\t0\t1.5\t0.5\tnan"},
      {"math.maxinteger + 1 == math.mininteger, -math.mininteger", "true\t-9223372036854775808"},
      {"math.type(4 / 2), 4 / 2, math.type(2^2)", "float\t2\tfloat"},
      {"'10' + 1, math.type('10' + 1), '0x10' + 0, ' 5 ' * 2", "11\tfloat\t16\t10"},
      {"3.0 & 1, '3' & 1, 2^63 | 0, -(2^63) | 0", "1\t1\t9223372036854775807\t-9223372036854775808"},
      {"1 << 63, 1 << 64, -1 >> 1, 1 << -1, 2 >> -1, 5 << -64, 5 >> 64",
       "-9223372036854775808\t0\t9223372036854775807\t0\t4\t0\t0"},
      {"1 == 1.0, '1' == 1, 2^53 + 1 < 2^53, math.tointeger(2^53) + 1 < 2^53", "true\tfalse\tfalse\tfalse"},
      {"'a' < 'b', 'ab' < 'abc', '' < 'a', 'b' < 'a'", "true\ttrue\ttrue\tfalse"},
      {"1 .. 2, 1.5 .. '', (1/3) .. ''", "12\t1.5\t0.3333333333333333"},
      {"tostring(10), tostring(10.0), tostring(1e100), tostring(0/0), tostring({})", "10\t10\t1e+100\tnan\ttable"},
      {"#'abc', -'2', -true, ~5", "3\t-2\t-1\t-6"},
  };
  for (const auto& [expr, want] : cases) EXPECT_EQ(run(rw_core::cat("print(", expr, ")")), rw_core::cat(want, "\n")) << expr;
}

TEST_F(Interp55, OperatorErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 // 0", "attempt to perform 'n//0'"},
      {"5 % 0", "attempt to perform 'n%%0'"},
      {"3.5 & 1", "number has no integer representation"},
      {"2^64 | 0", "number has no integer representation"},
      {"~'3'", "attempt to perform bitwise operation on a string value"},
      {"~1.5", "attempt to perform bitwise operation on a number value"},
      {"'5x' + 1", "attempt to perform arithmetic on a string value"},
      {"1 + nil", "attempt to perform arithmetic on a nil value"},
      {"nil + 1", "attempt to perform arithmetic on a nil value"},
      {"1 < '2'", "attempt to compare number with string"},
      {"1 > '2'", "attempt to compare string with number"},
      {"{} < {}", "attempt to compare two table values"},
      {"nil .. 'x'", "attempt to concatenate a nil value"},
      {"'x' .. nil", "attempt to concatenate a nil value"},
      {"#5", "attempt to get length of a number value"},
      {"-nil", "attempt to perform arithmetic on a nil value"},
  };
  for (const auto& [expr, want] : cases) {
    EXPECT_EQ(run(rw_core::cat("local x = 1\nreturn ", expr)), rw_core::cat("error: line 3: ", want)) << expr;
  }
}

TEST_F(Interp55, Metamethods) {
  EXPECT_EQ(run("local mt = {__add = function(a, b) return 'add' end, __concat = function(a, b) return 'cat' end,\n"
                "  __eq = function() return 1 end, __lt = function() return true end, __len = function() return 'x' end,\n"
                "  __unm = function(a, b) return rawequal(a, b) end, __tostring = function() return 'T' end}\n"
                "local a, b = setmetatable({}, mt), setmetatable({}, mt)\n"
                "print(a + 1, 1 + a, a .. 'x', 'x' .. a, a == b, a < b, #a, -a, tostring(a))"),
            "add\tadd\tcat\tcat\ttrue\ttrue\tx\ttrue\tT\n");
  EXPECT_EQ(run("local t = setmetatable({}, {__tostring = function() return {} end})\nprint(tostring(t))"),
            "error: '__tostring' must return a string");
  // Without a 5.x metamethod, tables fall back to the classic operation.
  EXPECT_EQ(run("return 'x' .. {}"), "error: line 2: attempt to concat a table value");
  // A table whose __call leads back to itself fails cleanly.
  EXPECT_EQ(run("local t = {}\nsetmetatable(t, {__call = t})\nreturn t()"),
            "error: '__call' chain too long; possible loop");
  EXPECT_EQ(run("local t = setmetatable({}, {__call = function(self, a) return rawequal(self, a), a end})\n"
                "print(t(5))"),
            "false\t5\n");
}

TEST_F(Interp55, IndexChains) {
  const auto chain = [](int hops) {
    return rw_core::cat("local t = {v = 'end'}\nfor i = 1, ", hops,
                        " do t = setmetatable({}, {__index = t}) end\nreturn t.v");
  };
  EXPECT_EQ(run("print((function() " + chain(99) + " end)())"), "end\n");
  EXPECT_EQ(run(chain(100)), "error: '__index' chain too long; possible loop");
  EXPECT_EQ(run("local t = {}\nsetmetatable(t, {__index = t})\nreturn t.x"),
            "error: '__index' chain too long; possible loop");
  EXPECT_EQ(run("local t = {}\nsetmetatable(t, {__newindex = t})\nt.x = 1"),
            "error: '__newindex' chain too long; possible loop");
  EXPECT_EQ(run("local log = {}\nlocal t = setmetatable({a = 1}, {__newindex = function(t, k, v) log[#log + 1] = k end})\n"
                "t.a = 2; t.b = 3\nprint(t.a, t.b, log[1], #log)"),
            "2\tnil\tb\t1\n");
  EXPECT_EQ(run("print(('abc').len == string.len, ('x').nope)"), "true\tnil\n");
  EXPECT_EQ(run("local x\nreturn x.y"), "error: attempt to index a nil value");
}

TEST_F(Interp55, CallSites) {
  EXPECT_EQ(run("\n\nf()"), "error: line 4: attempt to call a nil value (global or local 'f')");
  EXPECT_EQ(run("local t = {}\n\nt.g()"), "error: line 4: attempt to call a nil value");
  EXPECT_EQ(run("local obj = {}\nobj:m()"), "error: line 3: attempt to call a nil value (global or local 'm')");
  // An inner function's line prefix survives the way out.
  EXPECT_EQ(run("local function f()\n  return 1 + nil\nend\nlocal t = setmetatable({}, {__add = f})\nreturn t + 1"),
            "error: line 3: attempt to perform arithmetic on a nil value");
}

TEST_F(Interp55, ClassicCallsGetClassicValues) {
  std::string seen;
  state.set_global("probe", fn([&](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
                     for (const Value& v : args) seen += rw_core::cat(v.type_name(), ":", value::short_describe(v), " ");
                     return std::vector<Value>{};
                   }));
  run("probe(3, true, false, 'x')");
  EXPECT_EQ(seen, "number:3 number:1 nil:nil string:x ");
  EXPECT_EQ(run("local function f(...) return math.type(...), select(2, ...) end\nprint(f(3, true, false))"),
            "integer\ttrue\tfalse\n");
  auto c = rw_lua::run(state, "t", "--!lua55\nlocal t = {a = {}}\nfunction t.a:m() end\nreturn function() end, t.a.m");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ((*c)[0].fn_ptr()->describe(), "<lua function anonymous>");
  EXPECT_EQ((*c)[1].fn_ptr()->describe(), "<lua function t.a:m>");
}

TEST_F(Interp55, Closures) {
  EXPECT_EQ(run("local x = 1\nlocal function f() return x end\nx = 2\nlocal x = 3\nprint(f())"), "2\n");
  EXPECT_EQ(run("local fs = {}\nfor i = 1, 3 do fs[i] = function() return i end end\n"
                "print(fs[1](), fs[2](), fs[3]())"),
            "1\t2\t3\n");
  EXPECT_EQ(run("print_ = 5\nlocal print_ = nil\nprint(print_)"), "nil\n");
  EXPECT_EQ(run("local function f(a, b) return a, b, ... end\nprint(f(1, 2, 3))"), "1\t2\n");
  EXPECT_EQ(run("local function f(a, ... rest) return rest.n, rest[2], math.type(rest.n) end\nprint(f(1, 'x', 'y'))"),
            "2\ty\tinteger\n");
}

TEST_F(Interp55, NumericFor) {
  const std::pair<const char*, const char*> cases[] = {
      {"i = 1, 3", "1 2 3 "},
      {"i = 3, 1", ""},
      {"i = 1, 3, -1", ""},
      {"i = 1, 2.5", "1 2 "},
      {"i = 1, 0/0", ""},
      {"i = 1.0, 2", "1.0 2.0 "},
      {"i = math.maxinteger - 2, math.maxinteger", "9223372036854775805 9223372036854775806 9223372036854775807 "},
      {"i = math.maxinteger - 1, 1e30", "9223372036854775806 9223372036854775807 "},
      {"i = math.mininteger, math.mininteger + 2, 2", "-9223372036854775808 -9223372036854775806 "},
      {"i = 3, 1, -1", "3 2 1 "},
  };
  for (const auto& [head, want] : cases) {
    EXPECT_EQ(run(rw_core::cat("local s = ''\nfor ", head,
                               " do s = s .. (math.type(i) == 'float' and string.format and i or tostring(i)) ..",
                               " (math.type(i) == 'float' and '.0' or '') .. ' ' end\nprint(s)")),
              rw_core::cat(want, "\n"))
        << head;
  }
  EXPECT_EQ(run("for i = 1, 2, 0 do end"), "error: 'for' step is zero");
  EXPECT_EQ(run("for i = '1', 2 do end"), "error: 'for' initial value must be a number");
  EXPECT_EQ(run("for i = 1, {} do end"), "error: 'for' limit must be a number");
  EXPECT_EQ(run("for i = 1, 2, nil do end"), "error: 'for' step must be a number");
}

TEST_F(Interp55, GenericForAndIterators) {
  EXPECT_EQ(run("local n = 0\nlocal function it(s, c) n = n + 1; if n < 3 then return false end end\n"
                "for x in it do end\nprint(n)"),
            "3\n");
  EXPECT_EQ(run("local t = {'a', 'b', nil, 'd'}\nfor i, v in ipairs(t) do print(i, v) end"), "1\ta\n2\tb\n");
  EXPECT_EQ(run("local t = setmetatable({}, {__index = function(t, i) if i < 3 then return i * 10 end end})\n"
                "for i, v in ipairs(t) do print(i, v) end"),
            "1\t10\n2\t20\n");
  EXPECT_EQ(run("for i, v in ipairs(nil) do end"), "error: attempt to index a nil value");
  EXPECT_EQ(run("local f = ipairs({})\nprint(pcall(f, {}))\nprint(pcall(f, {}, 1.5))"),
            "false\tbad argument #2 to 'ipairs' (number expected, got no value)\n"
            "false\tbad argument #2 to 'ipairs' (number has no integer representation)\n");
  // The closing value of a generic for is closed when the loop ends.
  EXPECT_EQ(run("local c = setmetatable({}, {__close = function(v, e) print('closed', e) end})\n"
                "for k in next, {1}, nil, c do end\nprint('after')"),
            "closed\tnil\nafter\n");
}

TEST_F(Interp55, ToBeClosed) {
  EXPECT_EQ(run("local function mk(n) return setmetatable({}, {__close = function(v, e) print('close', n, e) end}) end\n"
                "do local a <close> = mk(1); local b <close> = mk(2) end\n"
                "print(pcall(function() local c <close> = mk(3); error('boom') end))"),
            "close\t2\tnil\nclose\t1\tnil\nclose\t3\tboom\nfalse\tboom\n");
  EXPECT_EQ(run("local x <close> = 1"), "error: variable 'x' got a non-closable value");
  EXPECT_EQ(run("local x <close> = nil\nprint('ok')"), "ok\n");
  // A failing __close replaces the outcome.
  EXPECT_EQ(run("local function f() local a <close> = setmetatable({}, {__close = function() error('in close') end})\n"
                "return 1 end\nprint(pcall(f))"),
            "false\tin close\n");
}

TEST_F(Interp55, ControlFlow) {
  EXPECT_EQ(run("local i = 0\nrepeat local j = i; i = i + 1 until j >= 2\nprint(i)"), "3\n");
  EXPECT_EQ(run("local n = 0\n::top:: local x = n\nn = n + 1\nif n < 3 then goto top end\nprint(n, x)"), "3\t2\n");
  EXPECT_EQ(run("for i = 1, 3 do for j = 1, 3 do if j == 2 then goto out end end end\n::out:: print('out')"),
            "out\n");
  EXPECT_EQ(run("local x = 'outer'\ndo goto skip\nlocal x = 'inner'\n::skip:: print(x) end"), "outer\n");
  EXPECT_EQ(run("local function f() goto missing end\nf()"), "error: no visible label 'missing' for goto");
  EXPECT_EQ(run("print(1)\nbreak\nprint(2)"), "1\n");
  EXPECT_EQ(run("local a, b = 1, 2\na, b = b, a\nprint(a, b)"), "2\t1\n");
  EXPECT_EQ(run("local a, i = {}, 1\na[i], i = i + 1, 20\nprint(a[1], a[2], i)"), "2\tnil\t20\n");
  EXPECT_EQ(run("local t = {}\nt.x, t.y = (function() return 1, 2 end)()\nprint(t.x, t.y)"), "1\t2\n");
}

TEST_F(Interp55, Globals) {
  state.set_global("shared", Value::integer(1));
  EXPECT_EQ(run("shared = shared + 1\nprint(shared)"), "2\n");
  EXPECT_EQ(state.get_global("shared").integer_value(), 2);
  // A name the overlay holds is updated in both places; "global" sets only the state's.
  EXPECT_EQ(run("select = 5\nprint(select)"), "5\n");
  EXPECT_EQ(state.get_global("select").integer_value(), 5);
  EXPECT_EQ(run("global type = 7\nprint(math.type(type))"), "nil\n");
  EXPECT_EQ(state.get_global("type").integer_value(), 7);
}

TEST_F(Interp55, Budgets) {
  state.step_limit = 5;
  EXPECT_EQ(run("local a = 1\nlocal b = 2\nlocal c = 3\nlocal d = 4\nlocal e = 5\nlocal f = 6"),
            "error: step budget of 5 statements exhausted");
  EXPECT_EQ(last->kind(), LuaErrorKind::Memory);
  state.step_limit = UINT64_MAX;

  // Table slots and string results are charged; bindings, frames and
  // function values are not.
  const auto used = [&](const std::string& body) {
    state.memory_used = 0;
    EXPECT_EQ(run(body), "") << body;
    return state.memory_used;
  };
  EXPECT_EQ(used("local t = {1, 2, 3}"), 3u * 48);
  EXPECT_EQ(used("local t = {}\nfor i = 1, 10 do t[i] = i; t[i] = -i end"), 10u * 48);
  EXPECT_EQ(used("local f = function() end"), 0u);
  EXPECT_EQ(used("for i = 1, 100 do local x = i; local function g(a, ...) return a end; g(x) end"), 0u);
  EXPECT_EQ(used("local s = 'ab' .. 'cde'"), 5u);
  EXPECT_EQ(used("local s = tostring(12345)"), 5u);
  state.memory_used = 0;
  state.memory_limit = 1000;
  EXPECT_EQ(run("local t = {}\nfor i = 1, 100 do t[i] = i end"), "error: memory budget of 1000 bytes exhausted");
  EXPECT_EQ(run("local s = string.rep and '' or ''\nlocal x = 'x'\nwhile true do x = x .. x end"),
            "error: memory budget of 1000 bytes exhausted");
  state.memory_limit = UINT64_MAX;

  EXPECT_EQ(run("local function f() return f() + 1 end\nreturn f()"), "error: stack overflow (call depth 64)");
  EXPECT_EQ(last->traceback().size(), 64u);
  EXPECT_EQ(state.call_depth, 0u);
  EXPECT_TRUE(state.call_stack.empty());
  // pcall does not catch budget errors.
  EXPECT_EQ(run("local function f() return f() end\nprint(pcall(f))"), "error: stack overflow (call depth 64)");
}

TEST_F(Interp55, Tracebacks) {
  run("local function inner()\n  return nil + 1\nend\nlocal function outer()\n  return inner()\nend\nouter()");
  ASSERT_TRUE(last);
  ASSERT_EQ(last->traceback().size(), 3u);
  EXPECT_EQ(last->traceback()[0].function, "inner");
  EXPECT_EQ(last->traceback()[0].line, 3u);
  EXPECT_EQ(last->traceback()[1].function, "outer");
  EXPECT_EQ(last->traceback()[1].line, 6u);
  EXPECT_EQ(last->traceback()[2].function, "main");
  EXPECT_EQ(last->traceback()[2].line, 8u);
}

TEST_F(Interp55, ChunkEntry) {
  auto r = rw_lua::run(state, "t", "   \n--!lua55\nreturn 1 // 1");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE((*r)[0].is_integer());
  EXPECT_TRUE(rw_lua::run(state, "t", "--!lua55").value().empty());
  // A byte-order mark hides the header: the text is classic.
  auto bom = rw_lua::run(state, "t", "\xEF\xBB\xBF--!lua55\nreturn 1 // 1");
  EXPECT_FALSE(bom.ok());
  EXPECT_EQ(run("return 1\nend"), "error: t:3: '<eof>' expected near 'end'");
}

}  // namespace
