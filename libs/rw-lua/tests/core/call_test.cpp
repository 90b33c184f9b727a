#include <gtest/gtest.h>

#include "rw/lua/core/call.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using rw_lua::test_support::fn;

namespace {

CallStackFrame frame(const char* chunk, const char* name, std::uint32_t line) {
  return CallStackFrame{value::lstr(chunk), value::lstr(name), 1, line};
}

}  // namespace

TEST(CallValue, CallsNativesWithTheirArguments) {
  State s;
  std::size_t seen = 99;
  Value f = fn([&](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    seen = args.size();
    std::vector<Value> out(args.begin(), args.end());
    out.push_back(Value::str("extra"));
    return out;
  });
  auto r = interp::call_value(s, f, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(seen, 0u);  // no nils added
  ASSERT_EQ(r->size(), 1u);

  auto r2 = interp::call_value(s, f, {Value::integer(3), Value::boolean(true)});
  ASSERT_TRUE(r2.ok());
  ASSERT_EQ(r2->size(), 3u);
  EXPECT_TRUE((*r2)[0].is_integer());  // passed as they are
  EXPECT_TRUE((*r2)[1].is_bool());
  EXPECT_EQ(s.native_depth, 0u);
}

TEST(CallValue, NonFunctions) {
  State s;
  s.tag_methods(0)->raw_set(Value::str("function"), fn([](State&, std::span<const Value>) {
    return LuaResult<std::vector<Value>>(std::vector<Value>{});
  })).value();
  const std::pair<Value, const char*> cases[] = {
      {Value(), "attempt to call a nil value"},
      {Value(Table::shared()), "attempt to call a table value"},
      {Value::integer(1), "attempt to call a number value"},
      {Value::boolean(false), "attempt to call a boolean value"},
      {Value::str("f"), "attempt to call a string value"},
      {Value(UserData::make(0, 1)), "attempt to call a userdata value"},
  };
  for (const auto& [v, msg] : cases) {
    auto r = interp::call_value(s, v, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), msg);
    EXPECT_EQ(r.error().kind(), LuaErrorKind::Runtime);
    EXPECT_TRUE(r.error().traceback().empty());
  }
  s.call_stack.push_back(frame("@a.lua", "main", 4));
  auto r = interp::call_value(s, Value(), {});
  ASSERT_EQ(r.error().traceback().size(), 1u);
  EXPECT_EQ(r.error().traceback()[0].describe(), "main at a.lua:4");
}

TEST(CallValue, TracebackTakenAtInnermostCall) {
  State s;
  s.call_stack.push_back(frame("@outer.lua", "outer", 10));
  Value failing = fn([](State&, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return LuaError::runtime("inner failure");
  });
  Value middle = fn([&](State& st, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    st.call_stack.push_back(frame("@inner.lua", "inner", 20));
    auto r = interp::call_value(st, failing, {});
    st.pop_frame();
    return r;
  });
  auto r = interp::call_value(s, middle, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "inner failure");
  ASSERT_EQ(r.error().traceback().size(), 2u);
  EXPECT_EQ(r.error().traceback()[0].describe(), "inner at inner.lua:20");
  EXPECT_EQ(r.error().traceback()[1].describe(), "outer at outer.lua:10");
  EXPECT_EQ(s.call_stack.size(), 1u);
}

TEST(CallValue, NativeRecursionIsBounded) {
  State s;
  int calls = 0;
  Value self;
  self = fn([&](State& st, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    ++calls;
    return interp::call_value(st, st.get_global("f"), {});
  });
  s.set_global("f", self);
  auto r = interp::call_value(s, self, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "stack overflow (native call depth 200)");
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(calls, 200);
  EXPECT_EQ(s.native_depth, 0u);
  // The state stays usable.
  s.set_global("f", Value());
  EXPECT_EQ(interp::call_value(s, Value(), {}).error().message(), "attempt to call a nil value");
}

TEST(CallValue, CalleeMayDropItself) {
  State s;
  int runs = 0;
  s.set_global("f", fn([&](State& st, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    st.set_global("f", Value());  // frees the only reference outside the call
    ++runs;                       // the function object must still be alive here
    return std::vector<Value>{Value::number(1)};
  }));
  // Call through a reference into the globals' own slot, as interpreters do.
  const Value* slot = s.globals->find(Value::str("f"));
  ASSERT_NE(slot, nullptr);
  auto r = interp::call_value(s, *slot, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(s.get_global("f").is_nil());
}
