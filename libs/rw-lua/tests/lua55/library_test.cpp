#include <gtest/gtest.h>

#include <string>

#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using test_support::fn;

namespace {

using Results = LuaResult<std::vector<Value>>;

class Lib55 : public ::testing::Test {
 protected:
  Lib55() {
    state.set_global("error", fn([](State&, std::span<const Value> args) -> Results {
                       auto b = args.empty() ? std::nullopt : args[0].to_bytes();
                       return LuaError::runtime(b ? std::string((*b)->view()) : "nil");
                     }));
  }

  std::string run(const std::string& body) {
    state.output.clear();
    auto r = rw_lua::run(state, "t", "--!lua55\n" + body);
    std::string out = state.output;
    if (!r.ok()) out += "error: " + r.error().message();
    return out;
  }
  // What print shows for a list of expressions.
  std::string show(const std::string& exprs) { return run("print(" + exprs + ")"); }

  State state;
};

TEST_F(Lib55, OverlayEntries) {
  state.set_global("select", Value::str("host"));
  ASSERT_EQ(run("print(select('#', 1))"), "1\n");
  Rc<Table> g = stdlib55::registry_table(*state.registry, "lua55.G");
  ASSERT_TRUE(g);
  std::vector<std::string> keys;
  for (const auto& [k, v] : g->pairs()) keys.emplace_back(k.str_ptr()->view());
  const std::vector<std::string> want = {"next", "pairs", "ipairs", "select", "pcall", "xpcall",
                                         "setmetatable", "getmetatable", "rawequal", "rawlen", "type",
                                         "tostring", "tonumber", "print", "unpack", "string", "table", "math"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(g->raw_get_str("string").identity(), state.registry->raw_get_str("lua55.string").identity());
  EXPECT_EQ(show("unpack == table.unpack, rawget == nil, error ~= nil"), "true\ttrue\ttrue\n");
  std::vector<std::string> math_keys;
  for (const auto& [k, v] : g->raw_get_str("math").table_ptr()->pairs()) math_keys.emplace_back(k.str_ptr()->view());
  EXPECT_EQ(math_keys.size(), 24u);
  EXPECT_EQ(math_keys.front(), "pi");
  EXPECT_EQ(math_keys.back(), "randomseed");
}

TEST_F(Lib55, ClassicStringFunctionsAreTakenAtFirstUse) {
  state.set_global("strlen", fn([](State&, std::span<const Value> args) -> Results {
                     return std::vector<Value>{Value::str(rw_core::cat("len:", args[0].type_name()))};
                   }));
  EXPECT_EQ(show("string.len(3), ('ab'):len()"), "len:number\tlen:string\n");
  state.set_global("strlen", Value());
  EXPECT_EQ(show("string.len ~= nil"), "true\n");
}

TEST_F(Lib55, Base) {
  const std::pair<const char*, const char*> cases[] = {
      {"select('#'), select('#', nil, nil), select(2, 'a', 'b', 'c')", "0\t2\tb\tc"},
      {"select(-1, 'a', 'b'), select(5, 'a')", "b"},
      {"pcall(select, '##', 1)", "false\tbad argument #1 to 'select' (number has no integer representation)"},
      {"pcall(select, 0, 'a')", "false\tbad argument #1 to 'select' (index out of range)"},
      {"pcall(select, -3, 'a', 'b')", "false\tbad argument #1 to 'select' (index out of range)"},
      {"pcall(error, 'x')", "false\tx"},
      {"pcall()", "false\tattempt to call a nil value"},
      {"xpcall(error, function(m) return 'h:' .. m, 2 end, 'boom')", "false\th:boom\t2"},
      {"pcall(setmetatable, {}, 5)", "false\tbad argument #2 to 'setmetatable' (nil or table expected)"},
      {"getmetatable('abc').__index == string, getmetatable('a') == getmetatable('a'), getmetatable(1)",
       "true\tfalse\tnil"},
      {"rawequal(1, 1.0), rawequal('a', 'a'), rawequal({}, {}), rawequal()", "true\ttrue\tfalse\ttrue"},
      {"rawlen('h\\xC3\\xA9llo'), rawlen(setmetatable({1, 2}, {__len = function() return 9 end}))", "6\t2"},
      {"pcall(rawlen, 5)", "false\ttable or string expected"},
      {"pcall(type)", "false\tbad argument #1 to 'type' (value expected)"},
      {"type(nil), type(3), type(3.5), type(print)", "nil\tnumber\tnumber\tfunction"},
      {"math.type(tonumber('10')), tonumber('10.0'), math.type(tonumber('1e1')), tonumber(' 0x1F ')",
       "integer\t10\tfloat\t31"},
      {"tonumber('0x'), tonumber('12a'), tonumber('9223372036854775808')", "nil\tnil\t9223372036854775807"},
      {"tonumber('ff', 16), tonumber('FF', 16), tonumber('-ff', 16), tonumber('z', 36)", "255\t255\t-255\t35"},
      {"tonumber('8', 8), tonumber('10', 1), tonumber('10', 37), tonumber('0x10', nil), tonumber(10, 16)",
       "nil\tnil\tnil\tnil\tnil"},
      {"tonumber('1.5', 10), tonumber(' 11 ', 2), tonumber(), tonumber({})", "nil\t3\tnil\tnil"},
      {"select('#', unpack({1, 2, 3})), unpack({1, 2, 3}, 2)", "3\t2\t3"},
      {"select('#', unpack({}, 1, 0)), select('#', unpack({}, 1, 1000000))", "0\t1000000"},
      {"pcall(unpack, {}, 1, 1000001)", "false\ttoo many results to unpack"},
      {"pcall(unpack, {}, math.mininteger, math.maxinteger)", "false\ttoo many results to unpack"},
      {"next({}), pcall(next, {}, 'absent')", "nil\tfalse\tinvalid key to 'next'"},
      {"pcall(pairs, 5)", "false\tbad argument #1 to 'pairs' (table expected, got number)"},
      {"select('#', pairs(setmetatable({}, {__pairs = function() return 1 end})))", "3"},
      {"select('#', pairs(setmetatable({}, {__pairs = function() return 1, 2, 3, 4 end})))", "3"},
      {"1, 1.5, nil, true", "1\t1.5\tnil\ttrue"},
  };
  for (const auto& [exprs, want] : cases) EXPECT_EQ(show(exprs), rw_core::cat(want, "\n")) << exprs;
  EXPECT_EQ(run("local t = setmetatable({}, {__metatable = 'locked'})\nprint(getmetatable(t))\n"
                "print(pcall(setmetatable, t, {}))"),
            "locked\nfalse\tcannot change a protected metatable\n");
  EXPECT_EQ(run("print()"), "\n");
}

TEST_F(Lib55, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"local t = {1, 2}; table.insert(t, 'x'); table.insert(t, 1, 'y'); return table.concat(t, ',')", "y,1,2,x"},
      {"return pcall(table.insert, {1}, 0, 'x')", "false\tbad argument #2 to 'insert' (position out of bounds)"},
      {"return pcall(table.insert, {1}, 3, 'x')", "false\tbad argument #2 to 'insert' (position out of bounds)"},
      {"return pcall(table.insert, {1})", "false\twrong number of arguments to 'insert'"},
      {"return pcall(table.insert, {1}, 1, 2, 3)", "false\twrong number of arguments to 'insert'"},
      {"return pcall(table.insert, {1}, 1.5, 'x')",
       "false\tbad argument #2 to 'insert' (number has no integer representation)"},
      {"return pcall(table.insert, nil, 1)", "false\tbad argument #1 to 'insert' (table expected, got nil)"},
      {"local t = {1, 2, 3}; return table.remove(t), #t", "3\t2"},
      {"local t = {1, 2, 3}; return table.remove(t, 1), table.concat(t, ',')", "1\t2,3"},
      {"return table.remove({}), table.remove({}, 0), table.remove({1, 2, 3}, 4)", "nil\tnil\tnil"},
      {"return pcall(table.remove, {1, 2, 3}, 5)", "false\tbad argument #2 to 'remove' (position out of bounds)"},
      {"return table.concat({1, 2.5, 'x'}, ', '), table.concat({}), table.concat({1, 2, 3}, '-', 2)",
       "1, 2.5, x\t\t2-3"},
      {"return pcall(table.concat, {1, {}, 3})", "false\tinvalid value (at index 2) in table for 'concat' (table)"},
      {"return table.concat({'a', 'b'}, {})", "ab"},
      {"local p = table.pack(1, nil, 3); return p[1], p[2], p[3], p.n, math.type(p.n)", "1\tnil\t3\t3\tinteger"},
      {"local p = table.pack(); return p.n, next(p)", "0\tn\t0"},
      {"return table.concat(table.move({1, 2, 3}, 1, 3, 2), ',')", "1,1,2,3"},
      {"return table.concat(table.move({1, 2, 3}, 2, 3, 1), ',')", "2,3,3"},
      {"local a = {1}; return table.move(a, 1, 0, 5) == a, #a", "true\t1"},
      {"local a, b = {1, 2}, {}; return table.move(a, 1, 2, 1, b) == b, b[2]", "true\t2"},
      {"return pcall(table.move, {}, 1, 2)", "false\tbad argument #4 to 'move' (number expected, got no value)"},
      {"return pcall(table.move, {}, 1, 2, 3, 5)", "false\tbad argument #5 to 'move' (table expected, got number)"},
      {"local t = {3, 1, 2}; table.sort(t); return table.concat(t, ',')", "1,2,3"},
      {"local t = {3, 1, 2}; table.sort(t, function(a, b) return a > b end); return table.concat(t, ',')", "3,2,1"},
      {"local t = {1, 'x'}; local ok, e = pcall(table.sort, t); return ok, e, t[1], t[2]",
       "false\tattempt to compare string with number\t1\tx"},
      {"local t = {3, 2, 1}; local ok = pcall(table.sort, t, function() error('no') end); return ok, "
       "table.concat(t, ',')",
       "false\t3,2,1"},
      {"local t = setmetatable({5, 4, 3, 2, 1}, {__len = function() return 2 end}); table.insert(t, 'x'); "
       "table.sort(t, function(a, b) return tostring(a) < tostring(b) end); return table.concat(t, ',', 1, 5)",
       "4,5,x,2,1"},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(run(rw_core::cat("print((function() ", body, " end)())")),
                                                   rw_core::cat(want, "\n"))
      << body;
  // Stable: records with equal keys keep their order.
  EXPECT_EQ(run("local t = {}\nfor i = 1, 20 do t[i] = {k = i % 3, i = i} end\n"
                "table.sort(t, function(a, b) return a.k < b.k end)\nlocal s = ''\n"
                "for _, r in ipairs(t) do s = s .. r.i .. ' ' end\nprint(s)"),
            "3 6 9 12 15 18 1 4 7 10 13 16 19 2 5 8 11 14 17 20 \n");
  state.memory_limit = state.memory_used + 100;
  EXPECT_EQ(run("table.pack(1, 2, 3)"), "error: memory budget of " + std::to_string(state.memory_limit) +
                                            " bytes exhausted");
}

TEST_F(Lib55, Math) {
  const std::pair<const char*, const char*> cases[] = {
      {"math.type(math.maxinteger), math.type(math.pi), math.pi, math.huge > 1e308",
       "integer\tfloat\t3.141592653589793\ttrue"},
      {"math.floor(3.7), math.floor(-3.5), math.ceil(3.2), math.floor(5), math.floor('2.5')", "3\t-4\t4\t5\t2"},
      {"math.type(math.floor(3.7)), math.type(math.floor(1e300)), math.floor(2^63), math.floor(0/0)",
       "integer\tfloat\t9223372036854775807\tnan"},
      {"pcall(math.floor, 'x')", "false\tbad argument #1 to 'floor' (number expected, got string)"},
      {"math.abs(-3), math.abs(-2.5), math.abs(math.mininteger), math.abs(-0.0)",
       "3\t2.5\t-9223372036854775808\t0"},
      {"math.fmod(7, 3), math.fmod(-7, 3), math.fmod(math.mininteger, -1), math.fmod(7.5, 2), math.fmod(1, 0.0)",
       "1\t-1\t0\t1.5\tnan"},
      {"pcall(math.fmod, 7, 0)", "false\tbad argument #2 to 'fmod' (zero)"},
      {"math.modf(-3.5)", "-3\t-0.5"},
      {"math.modf(math.huge)", "inf\t0"},
      {"math.type(math.modf(3))", "float"},
      {"math.tointeger(3.0), math.tointeger(3.5), math.tointeger('8'), math.tointeger()", "3\tnil\tnil\tnil"},
      {"math.type(1), math.type(1.0), math.type('1'), math.type()", "integer\tfloat\tnil\tnil"},
      {"math.max(1, 2.5, 2), math.type(math.max(3, 3.0)), math.min('10', 9), type(math.max('10', 9))",
       "2.5\tinteger\t9\tstring"},
      {"pcall(math.max)", "false\tbad argument #1 to 'max' (number expected, got no value)"},
      {"pcall(math.max, 1, 'x')", "false\tbad argument #2 to 'max' (number expected, got string)"},
      {"math.log(8, 2), math.log(100, 10), math.log(1), math.atan(1, nil) == math.atan(1), math.atan(0, -1)",
       "3\t2\t0\ttrue\t3.141592653589793"},
      {"math.sqrt(-1), math.log(0), math.asin(2)", "nan\t-inf\tnan"},
      {"pcall(math.sqrt)", "false\tbad argument #1 to 'sqrt' (number expected, got no value)"},
  };
  for (const auto& [exprs, want] : cases) EXPECT_EQ(show(exprs), rw_core::cat(want, "\n")) << exprs;
}

TEST_F(Lib55, RandomWrapsTheClassicGenerator) {
  // A stand-in classic generator: returns its arguments' sum plus a half.
  state.set_global("random", fn([](State&, std::span<const Value> args) -> Results {
                     double s = 0.5;
                     for (const Value& v : args) s += v.number_value();
                     return std::vector<Value>{Value::number(s)};
                   }));
  EXPECT_EQ(show("math.random(6), math.type(math.random(6)), math.random(1, 10.5), math.random()"),
            "6\tinteger\t12\t0.5\n");
}

TEST_F(Lib55, StringFunctionsOverStrfind) {
  // A plain-text stand-in for the classic finder: start, end, no captures,
  // or the captures "(x)" when the pattern is "capture".
  state.set_global("strfind", fn([](State&, std::span<const Value> args) -> Results {
                     if (args.size() < 2 || !args[0].is_str() || !args[1].is_str()) {
                       return LuaError::runtime("bad argument #1 to `strfind' (string expected, got no value)");
                     }
                     const std::string_view s = args[0].str_ptr()->view();
                     const std::string_view p = args[1].str_ptr()->view();
                     const auto init = args.size() > 2 && args[2].is_number() ? args[2].number_value() : 1.0;
                     if (p == "capture") {
                       return std::vector<Value>{Value::number(1), Value::number(1), Value::str("c1"), Value::str("c2")};
                     }
                     const auto at = s.find(p, static_cast<std::size_t>(init) - 1);
                     if (at == std::string_view::npos) return std::vector<Value>{Value()};
                     return std::vector<Value>{Value::number(static_cast<double>(at + 1)),
                                               Value::number(static_cast<double>(at + p.size()))};
                   }));
  state.set_global("format", fn([](State&, std::span<const Value> args) -> Results {
                     std::string out;
                     for (const Value& v : args) out += rw_core::cat(v.type_name(), ":", value::short_describe(v), " ");
                     return std::vector<Value>{Value::str(out)};
                   }));
  EXPECT_EQ(show("string.match('hello world', 'o w'), string.match('abc', 'x'), string.match('abc', 'b', 3)"),
            "o w\tnil\tnil\n");
  EXPECT_EQ(show("string.match('key=val', 'capture')"), "c1\tc2\n");
  EXPECT_EQ(run("for w in string.gmatch('aXbXc', 'X') do print(w) end"), "X\nX\n");
  EXPECT_EQ(run("local it = string.gmatch('abc', '')\nprint(it(), it(), it(), it(), it())"), "\t\t\t\tnil\n");
  EXPECT_EQ(show("pcall(string.gmatch({}, 'x'))"), "false\tbad argument #1 to `strfind' (string expected, got no value)\n");
  EXPECT_EQ(show("string.reverse('abc'), string.reverse(123), string.reverse(), string.reverse({})"), "cba\t321\t\t\n");
  EXPECT_EQ(show("string.format('%d', 42, false, setmetatable({}, {__tostring = function() return 'T' end}))"),
            "string:%d number:42 string:false string:T \n");
}

TEST(Lib55Classic, StringTableOverTheClassicLibrary) {
  State state;
  stdlib::install(state);
  const auto show = [&](const std::string& exprs) {
    state.output.clear();
    auto r = rw_lua::run(state, "t", "--!lua55\nprint(" + exprs + ")");
    return r.ok() ? state.output : "error: " + r.error().message();
  };
  EXPECT_EQ(show("('abc'):len(), string.len('abc'), math.type(string.len('abc'))"), "3\t3\tfloat\n");
  EXPECT_EQ(show("pcall(string.len)"), "false\tbad argument #1 to `strlen' (string expected, got no value)\n");
  EXPECT_EQ(show("(string.find('a.b', '.')), string.find('a.b', '.', 1, true)"), "1\t2\t2\n");
  EXPECT_EQ(show("string.format('%d', 42), string.format('%s', false)"), "42\tfalse\n");
  EXPECT_EQ(show("string.match('abc', '.', 1, true), string.match('key=val', '(%w+)=(%w+)')"), "a\tkey\tval\n");
  EXPECT_EQ(show("string.match('abc', 'b', 3), string.match('hello world', 'o w')"), "nil\to w\n");
  state.output.clear();
  ASSERT_TRUE(rw_lua::run(state, "t",
                          "--!lua55\nlocal it = string.gmatch('one two', '%a+')\n"
                          "for w in it do print(w) end\nfor w in it do print('again', w) end\n"
                          "for d in string.gmatch(5, '%d') do print(d) end")
                  .ok());
  EXPECT_EQ(state.output, "one\ntwo\n5\n");
  EXPECT_EQ(show("pcall(string.gmatch({}, 'x'))"),
            "false\tbad argument #1 to `strfind' (string expected, got table)\n");
}

TEST(Native55Edges, TimeFieldAndNilResult) {
  State state;
  Rc<Table> t = state.new_table();
  (void)t->raw_set(Value::str("hour"), Value::str(" 7 "));
  (void)t->raw_set(Value::str("min"), Value::str("7h"));
  (void)t->raw_set(Value::str("sec"), Value::integer(9));
  EXPECT_EQ(stdlib55::time_field(*t, "hour", 12), 7);
  EXPECT_EQ(stdlib55::time_field(*t, "min", 0), 0);
  EXPECT_EQ(stdlib55::time_field(*t, "sec", 0), 9);
  EXPECT_EQ(stdlib55::time_field(*t, "year", 1970), 1970);
  Value lines = stdlib55::native(stdlib55::nil_result);
  auto r = lines.fn_ptr()->call(state, {});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_TRUE((*r)[0].is_nil());
  EXPECT_EQ(lines.fn_ptr()->describe(), "function");
  EXPECT_TRUE(lines.fn_ptr()->raw_values());
}

}  // namespace
