#include <gtest/gtest.h>

#include "rw/lua/vm.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
using rw_lua::test_support::LambdaFn;

namespace {

// Counts destruction of the host object it wraps.
struct Witness {
  int* destroyed;
  explicit Witness(int* d) : destroyed(d) {}
  Witness(Witness&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Witness() {
    if (destroyed) ++*destroyed;
  }
};

Value witness(int* counter) { return Value(UserData::make(0, Witness(counter))); }

}  // namespace

// A class table whose __index is itself, held only through the globals.
TEST(Cycles, DroppedWithTheirState) {
  int destroyed = 0;
  for (int i = 0; i < 1000; ++i) {
    State s;
    Rc<Table> c = s.new_table();
    ASSERT_TRUE(c->raw_set(Value::str("__index"), Value(c)).ok());
    ASSERT_TRUE(c->raw_set(Value::str("w"), witness(&destroyed)).ok());
    s.set_global("C", Value(c));
  }
  EXPECT_EQ(destroyed, 1000);
}

// Cycles made of untracked tables, metatables and function objects that are
// reachable from the state when it goes.
TEST(Cycles, ReachableUntrackedObjectsAndClosures) {
  int destroyed = 0;
  {
    State s;
    auto a = Table::shared();
    auto b = Table::shared();
    a->set_metatable(b);
    Value closure = test_support::fn([](State&, std::span<const Value>) {
      return LuaResult<std::vector<Value>>(std::vector<Value>{});
    }, {Value(a), witness(&destroyed)});
    ASSERT_TRUE(b->raw_set(Value::str("f"), closure).ok());
    ASSERT_TRUE(s.registry->raw_set(Value::str("a"), Value(a)).ok());
    ASSERT_TRUE(s.tag_methods(3)->raw_set(Value::str("gc"), closure).ok());
  }
  EXPECT_EQ(destroyed, 1);
}

// A closure tracked by the state that forms a cycle no root reaches.
TEST(Cycles, TrackedClosureCycleOffTheRoots) {
  int destroyed = 0;
  {
    State s;
    Rc<Table> t = s.new_table();
    auto closure = value::make_rc<LambdaFn>(
        [](State&, std::span<const Value>) { return LuaResult<std::vector<Value>>(std::vector<Value>{}); },
        std::vector<Value>{Value(t), witness(&destroyed)});
    s.track(closure.get());
    ASSERT_TRUE(t->raw_set(Value::integer(1), Value(closure)).ok());
  }
  EXPECT_EQ(destroyed, 1);
}

// What the host still holds outlives the state, with its contents.
TEST(Cycles, HostHeldTablesSurvive) {
  int destroyed = 0;
  Rc<Table> kept;
  {
    State s;
    Rc<Table> c = s.new_table();
    ASSERT_TRUE(c->raw_set(Value::str("self"), Value(c)).ok());
    Rc<Table> child = s.new_table();
    ASSERT_TRUE(child->raw_set(Value::str("w"), witness(&destroyed)).ok());
    ASSERT_TRUE(child->raw_set(Value::str("parent"), Value(c)).ok());
    ASSERT_TRUE(c->raw_set(Value::str("child"), Value(child)).ok());
    s.set_global("C", Value(c));
    kept = s.get_global("C").table();
  }
  EXPECT_EQ(destroyed, 0);
  Value child = kept->raw_get_str("child");
  ASSERT_TRUE(child.is_table());
  EXPECT_TRUE(child.table_ptr()->raw_get_str("w").is_userdata());
  EXPECT_EQ(kept->raw_get_str("self").table_ptr(), kept.get());
  // Now the host lets go of a cycle that no state tracks any more: the
  // two-table cycle remains, as any counted cycle outside a state does.
  ASSERT_TRUE(kept->raw_set(Value::str("self"), Value()).ok());
  ASSERT_TRUE(child.table_ptr()->raw_set(Value::str("parent"), Value()).ok());
  child = Value();
  kept.reset();
  EXPECT_EQ(destroyed, 1);
}
