#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/lua/classic/closure.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/classic/parse.hpp"
#include "rw/lua/run.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;

namespace {

// Steps one chunk charges, the chunk's own frame included.
std::uint64_t steps_of(std::string_view text) {
  State s;
  auto r = run(s, "t", text);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return s.steps_used;
}

TEST(ClassicInterp, StepCounts) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 0},
      {"local a local b local c", 3},
      {"while nil do end", 2},
      {"for i = 1, 3 do end", 5},
      {"for i = 1, 3 do local x end", 8},
      {"repeat local x until 1", 3},
      {"for k, v in {1, 2} do end", 4},
      {"if nil then local a elseif 1 then local b end", 2},
      {"function f() local x end f() f()", 5},
  };
  for (auto [text, want] : cases) EXPECT_EQ(steps_of(text), want) << text;
}

TEST(ClassicInterp, StepBudgetFailsAndStaysExhausted) {
  State s;
  s.step_limit = 10;
  auto r = run(s, "t", "while 1 do end");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), "step budget of 10 statements exhausted");
  EXPECT_EQ(s.steps_used, 10u);
  auto again = run(s, "t", "x = 1");
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(s.get_global("x").is_nil());
  EXPECT_EQ(s.call_depth, 0u);
  EXPECT_TRUE(s.call_stack.empty());
}

TEST(ClassicInterp, MemoryBudgetOfConcatenationAndTables) {
  State s;
  s.memory_limit = 10;
  auto r = run(s, "t", "x = 'abcdef' .. 'ghijk'");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "memory budget of 10 bytes exhausted");
  EXPECT_EQ(s.memory_used, 0u);
  EXPECT_TRUE(run(s, "t", "x = 'abc' .. 'def'").ok());
  EXPECT_EQ(s.memory_used, 6u);

  State t;
  t.memory_limit = 100;
  auto table = run(t, "t", "x = {1, 2, 3}");
  ASSERT_FALSE(table.ok());
  EXPECT_EQ(table.error().message(), "memory budget of 100 bytes exhausted");
  // A vararg call charges its arg table: (extras + 1) slots.
  State v;
  v.memory_limit = 48 * 3;
  EXPECT_TRUE(run(v, "t", "function f(...) end f(1, 2)").ok());
  EXPECT_EQ(v.memory_used, 48u * 3);
  EXPECT_FALSE(run(v, "t", "f()").ok());
}

TEST(ClassicInterp, DepthIsRestoredAfterOverflowAndErrors) {
  State s;
  auto r = run(s, "t", "function f() return f() end f()");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(r.error().message(), "stack overflow (call depth 64)");
  EXPECT_EQ(r.error().traceback().size(), 64u);
  EXPECT_EQ(s.call_depth, 0u);
  EXPECT_TRUE(s.call_stack.empty());
  // The state stays usable.
  auto ok = run(s, "t", "return 1, 2");
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].number_value(), 2);
}

TEST(ClassicInterp, ClosureCallsFromTheHost) {
  State s;
  ASSERT_TRUE(run(s, "t", "function add(a, b) return a + b end").ok());
  auto r = interp::call_value(s, s.get_global("add"), {Value::number(2), Value::str("3")});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0].number_value(), 5);
  auto bad = interp::call_value(s, s.get_global("add"), {Value::number(2)});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "attempt to perform arithmetic on a nil value (arithmetic)");
  ASSERT_EQ(bad.error().traceback().size(), 1u);
  EXPECT_EQ(bad.error().traceback()[0].describe(), "add at t:1");
}

TEST(ClassicInterp, DialectHeaders) {
  EXPECT_EQ(dialect_of("   \n--!lua55\nx"), TextDialect::Lua55);
  EXPECT_EQ(dialect_of("--!lua50"), TextDialect::Lua50);
  EXPECT_EQ(dialect_of("--!lua5"), TextDialect::Classic);
  EXPECT_EQ(dialect_of("\xEF\xBB\xBF--!lua55"), TextDialect::Classic);
  EXPECT_EQ(dialect_of("\v--!lua55"), TextDialect::Classic);
  EXPECT_EQ(dialect_of("x = 1\n--!lua55"), TextDialect::Classic);
  EXPECT_EQ(dialect_of("--!Lua55"), TextDialect::Classic);
  State s;
  // Classic text with the first seven header bytes is a comment.
  EXPECT_TRUE(run(s, "t", "--!lua5").ok());
}

TEST(ClassicInterp, OrderingErrorsAndIndexing) {
  State s;
  auto msg = [](const LuaResult<Value>& r) { return r.ok() ? std::string("<ok>") : r.error().message(); };
  Value t1(s.new_table()), t2(s.new_table());
  EXPECT_EQ(msg(interp::binary(s, ast::BinOp::Lt, t1, t2)), "attempt to compare two table values");
  EXPECT_EQ(msg(interp::binary(s, ast::BinOp::Ge, Value::number(1), Value::str("2"))),
            "attempt to compare number with string");
  EXPECT_EQ(msg(interp::binary(s, ast::BinOp::Lt, Value::integer(1), Value::integer(2))),
            "attempt to compare two number values");
  EXPECT_EQ(msg(interp::index_get(s, Value::str("x"), Value::number(1), std::nullopt)),
            "attempt to index a string value");
  EXPECT_FALSE(interp::index_set(s, Value::str("x"), Value::number(1), Value()).ok());
  auto nil_key = interp::index_set(s, t1, Value(), Value::number(1));
  ASSERT_FALSE(nil_key.ok());
  EXPECT_EQ(nil_key.error().message(), "table index is nil");
  // A false value is returned without consulting a gettable method.
  s.tag_methods(0)->raw_set(Value::str("gettable"), test_support::fn([](State&, std::span<const Value>) {
    return LuaResult<std::vector<Value>>(std::vector<Value>{Value::str("method")});
  })).value();
  ASSERT_TRUE(t1.table_ptr()->raw_set(Value::str("f"), Value::boolean(false)).ok());
  auto f = interp::index_get(s, t1, Value::str("f"), std::nullopt);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->is_bool());
  EXPECT_EQ(interp::index_get(s, t1, Value::str("g"), std::nullopt)->str_ptr()->view(), "method");
}

TEST(ClassicInterp, IndexChainsAreBounded) {
  State s;
  Rc<Table> t = s.new_table();
  t->set_tag(5);
  s.tag_methods(5)->raw_set(Value::str("index"), Value(t)).value();
  auto r = interp::index_get(s, Value(t), Value::str("k"), std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "`index' tag method chain too long; possible loop");
}

// The deepest expressions the parser accepts, evaluated at the deepest call
// depth, either fit the native stack or fail with a memory error (large
// frames of instrumented builds); they never crash.
TEST(ClassicInterp, DeepestExpressionsAtTheDeepestCallDepth) {
  std::string neg;
  for (int i = 0; i < 190; ++i) neg += "- ";
  const std::string text = "function f(n) if n == 0 then return 0 end return " + neg + "f(n - 1) end return f(62)";
  State s;
  auto r = run(s, "t", text);
  if (r.ok()) {
    EXPECT_EQ((*r)[0].number_value(), 0);
  } else {
    EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
    EXPECT_EQ(r.error().message(), "stack overflow (native stack exhausted)");
  }
  EXPECT_EQ(s.call_depth, 0u);
  EXPECT_TRUE(s.call_stack.empty());
}

}  // namespace
