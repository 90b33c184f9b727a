#include <gtest/gtest.h>

#include "rw/lua/error.hpp"
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/objects.hpp"
#include "rw/scriptapi/runtime.hpp"

namespace rw_scriptapi {
namespace {

using rw_lua::Value;

HostResults call(const Value& f, rw_lua::State& state, std::vector<Value> args = {}) {
  return f.function()->call(state, args);
}

TEST(Runtime, CountedNoOpWritesOneGapLinePerPlace) {
  auto shared = std::make_shared<SharedCell>();
  rw_lua::State state;
  Value read = noop(shared, "read");
  shared->borrow_mut()->current_file = "script/p1/a.lua";
  ASSERT_TRUE(call(read, state, {Value::number(1)}).ok());
  auto second = call(read, state);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second.value().empty());
  shared->borrow_mut()->current_file.clear();
  ASSERT_TRUE(call(read, state).ok());
  auto s = shared->borrow();
  EXPECT_EQ(s->coverage.noop.at("read"), 3u);
  EXPECT_EQ(s->output_lines, (std::vector<std::string>{"script gap: read (recorded no-op) at script/p1/a.lua",
                                                       "script gap: read (recorded no-op) at outside a file"}));
  EXPECT_EQ(read.function()->describe(), "function `read'");
}

TEST(Runtime, BoundCountsAndBareErrorsNameTheHostCall) {
  auto shared = std::make_shared<SharedCell>();
  rw_lua::State state;
  Value bare = bound(shared, "openfile", [&](rw_lua::State&, HostArgs) -> HostResults {
    // The body may borrow again: the wrapper released its own borrow.
    shared->borrow_mut()->output_lines.push_back("ran");
    return rw_lua::LuaError::runtime("bad argument");
  });
  auto r = call(bare, state);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().note(), std::optional<std::string>("openfile"));
  EXPECT_EQ(shared->borrow()->coverage.bound.at("openfile"), 1u);
  EXPECT_EQ(shared->borrow()->output_lines, std::vector<std::string>{"ran"});

  Value traced = native("gettable", [](rw_lua::State&, HostArgs) -> HostResults {
    auto e = rw_lua::LuaError::runtime("deep");
    e.traceback().push_back({"a.lua", "f", 3});
    return e;
  });
  EXPECT_FALSE(call(traced, state).error().note().has_value());
  Value named = native("gettable", [](rw_lua::State&, HostArgs) -> HostResults {
    auto e = rw_lua::LuaError::runtime("deep");
    e.note() = "dofile";
    return e;
  });
  EXPECT_EQ(call(named, state).error().note(), std::optional<std::string>("dofile"));
  EXPECT_TRUE(shared->borrow()->coverage.bound.count("gettable") == 0);
}

TEST(Runtime, ReportFaultReportsAnErrorOnceAndFlushesIntoTheOutput) {
  Shared s;
  auto e = rw_lua::LuaError::runtime("a.lua:4: oops");
  s.report_fault(e);
  s.report_fault(e);
  ASSERT_EQ(s.output_lines.size(), 1u);
  EXPECT_EQ(s.output_lines[0], "lua error: a.lua:4: a.lua:4: oops\n  while running a script call");
  auto again = rw_lua::LuaError::runtime("a.lua:4: oops");
  s.running_label = "pump";
  s.report_fault(again);
  s.event_tick = 7;
  s.flush_faults(false);
  ASSERT_EQ(s.output_lines.size(), 2u);
  EXPECT_EQ(s.output_lines[1], "lua error: a.lua:4: a.lua:4: oops (1 more times, 2 in all)");
  EXPECT_EQ(s.faults.next_flush, 57u);
}

TEST(Runtime, NewNodeTakesTheCurrentNpcAsOwner) {
  Shared s;
  s.current_npc = 42;
  EXPECT_EQ(s.new_node("CGdsFigureAlive", {Val(1.0)}), 0u);
  EXPECT_EQ(s.new_node("CGdsEndGame", {}), 1u);
  EXPECT_EQ(s.model.nodes[0].script_npc, 42u);
  EXPECT_EQ(s.model.nodes[0].args, std::vector<Val>{Val(1.0)});
}

TEST(RuntimeDeathTest, OverlappingBorrowsTakeTheCrashPath) {
  SharedCell cell;
  EXPECT_DEATH(
      {
        auto a = cell.borrow_mut();
        auto b = cell.borrow_mut();
      },
      "exclusive borrow");
  EXPECT_DEATH(
      {
        auto a = cell.borrow_mut();
        auto b = cell.borrow();
      },
      "shared borrow");
  {
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_TRUE(cell.borrowed());
  }
  EXPECT_FALSE(cell.borrowed());
}

}  // namespace
}  // namespace rw_scriptapi

namespace rw_scriptapi {
namespace {

TEST(Runtime, TextConversionAndNodeArguments) {
  const std::uint8_t bytes[] = {'a', 0x80, 0x81, 0x85, 0xE9};
  EXPECT_EQ(lua_text(bytes), "a\u20AC\u0081\u2026\u00E9");

  std::vector<rw_lua::Value> args = {rw_lua::Value::str("x\x80"), rw_lua::Value::number(2.5),
                                     rw_lua::Value::boolean(true)};
  EXPECT_EQ(text_arg(args, 0), std::optional<std::string>("x\u20AC"));
  EXPECT_EQ(text_arg(args, 1), std::optional<std::string>("2.5"));
  EXPECT_EQ(text_arg(args, 2), std::nullopt);
  EXPECT_EQ(text_arg(args, 3), std::nullopt);

  EXPECT_EQ(to_val(rw_lua::Value()), Val(val::Nil{}));
  EXPECT_EQ(to_val(rw_lua::Value::boolean(false)), Val(val::Nil{}));
  EXPECT_EQ(to_val(rw_lua::Value::boolean(true)), Val(1.0));
  EXPECT_EQ(to_val(rw_lua::Value::integer(7)), Val(7.0));
  EXPECT_EQ(to_val(rw_lua::Value::str("\x80")), Val(std::string("\u20AC")));
  EXPECT_EQ(to_val(objects::make(Obj{Obj::kNode, 4})), Val(val::Node{4}));
  EXPECT_EQ(to_val(objects::make(Obj{Obj::kState, 4})), Val(val::Other{}));
  rw_lua::State state;
  EXPECT_EQ(to_val(rw_lua::Value(state.new_table())), Val(val::Other{}));
  EXPECT_EQ(objects::obj_of(rw_lua::Value(rw_lua::UserData::make(2, 5))), std::nullopt);
}

}  // namespace
}  // namespace rw_scriptapi
