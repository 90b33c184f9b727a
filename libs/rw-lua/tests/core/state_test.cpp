#include <gtest/gtest.h>

#include <limits>

#include "rw/lua/vm.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;

TEST(State, FreshState) {
  State s;
  EXPECT_TRUE(s.get_global("print").is_nil());
  EXPECT_TRUE(s.call_stack.empty());
  EXPECT_NE(s.globals.get(), s.registry.get());
  EXPECT_EQ(s.random_state, 0x853C49E6748FEA9Bull);
  EXPECT_EQ(s.step_limit, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s.memory_limit, std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(s.fixed_clock.has_value());
  EXPECT_EQ(s.event_names[0].str_ptr()->view(), "gettable");
  EXPECT_EQ(s.event_names[14].str_ptr()->view(), "function");

  EXPECT_FALSE(s.get_event_method(0, 0).has_value());
  EXPECT_TRUE(s.tag_tables.empty());  // the query made nothing
  auto t7 = s.tag_methods(7);
  EXPECT_EQ(s.tag_methods(7).get(), t7.get());
  ASSERT_TRUE(t7->raw_set(Value::str("add"), Value::number(1)).ok());
  ASSERT_TRUE(t7->raw_set(Value::str("function"), Value::number(2)).ok());
  EXPECT_EQ(s.get_event_method(7, 5)->number_value(), 1.0);
  EXPECT_EQ(s.get_event_method(7, 14)->number_value(), 2.0);
  EXPECT_FALSE(s.get_event_method(7, 15).has_value());
  EXPECT_FALSE(s.get_event_method(7, 6).has_value());
}

TEST(State, Globals) {
  State s;
  EXPECT_TRUE(s.set_global("x", Value::number(3)));
  EXPECT_EQ(s.get_global("x").number_value(), 3.0);
  EXPECT_EQ(s.get_global_value(Value::str("x")).number_value(), 3.0);
  EXPECT_TRUE(s.set_global("x", Value()));
  EXPECT_TRUE(s.get_global("x").is_nil());
  EXPECT_EQ(s.globals->size(), 0u);
  EXPECT_TRUE(s.set_global_value(Value::integer(5), Value::boolean(true)));
  EXPECT_TRUE(s.get_global_value(Value::number(5.0)).bool_value());
  EXPECT_FALSE(s.set_global_value(Value(), Value::number(1)));
  EXPECT_EQ(s.memory_used, 0u);
}

TEST(State, MemoryBudget) {
  State s;
  s.memory_limit = 100;
  s.memory_used = 60;
  EXPECT_TRUE(s.charge_alloc(40).ok());
  EXPECT_EQ(s.memory_used, 100u);
  auto r = s.charge_alloc(1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "memory budget of 100 bytes exhausted");
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_TRUE(r.error().traceback().empty());
  EXPECT_EQ(s.memory_used, 100u);

  // The largest charge saturates instead of wrapping.
  const auto max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_FALSE(s.charge_alloc(max).ok());
  EXPECT_EQ(s.memory_used, 100u);
  State unlimited;
  unlimited.memory_used = 5;
  EXPECT_TRUE(unlimited.charge_alloc(max).ok());
  EXPECT_EQ(unlimited.memory_used, max);
}

TEST(State, StepBudget) {
  State s;
  s.step_limit = 3;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.charge_step().ok());
  auto r = s.charge_step();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "step budget of 3 statements exhausted");
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(s.charge_step("instructions").error().message(), "step budget of 3 instructions exhausted");
  EXPECT_EQ(s.steps_used, 3u);
  s.step_limit = 4;  // a host may raise the limit and go on
  EXPECT_TRUE(s.charge_step().ok());
}

TEST(State, CallDepth) {
  State s;
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(s.enter_call().ok());
  auto r = s.enter_call();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "stack overflow (call depth 64)");
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(s.call_depth, 64u);
  for (int i = 0; i < 64; ++i) s.leave_call();
  EXPECT_EQ(s.call_depth, 0u);
}

TEST(State, FrameReport) {
  struct Case {
    const char* chunk;
    const char* name;
    const char* source;
    const char* function;
  };
  const Case cases[] = {
      {"  @x.lua  ", nullptr, "x.lua", "function@5"},
      {"@", nullptr, "", "function@5"},
      {"@maps/a.lua", "update", "maps/a.lua", "update"},
      {"file `maps/a.lua'", nullptr, "maps/a.lua", "function@5"},
      {"plain.lua''", nullptr, "plain.lua'", "function@5"},
  };
  for (const Case& c : cases) {
    CallStackFrame f{value::lstr(c.chunk), std::nullopt, 5, 17};
    if (c.name) f.name = value::lstr(c.name);
    error::Frame r = f.report();
    EXPECT_EQ(r.source, c.source) << c.chunk;
    EXPECT_EQ(r.function, c.function) << c.chunk;
    EXPECT_EQ(r.line, 17u);
  }
  State s;
  s.pop_frame();  // nothing to pop
  EXPECT_TRUE(s.call_stack.empty());
}
