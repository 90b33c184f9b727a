#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "rw/lua/value.hpp"

using namespace rw_lua;
using NextOutcome = Table::NextOutcome;

namespace {

Value num(double x) { return Value::number(x); }
Value str(std::string_view s) { return Value::str(s); }

void set(Table& t, const Value& k, Value v) { ASSERT_TRUE(t.raw_set(k, std::move(v)).ok()); }

std::vector<std::string> keys_of(const Table& t) {
  std::vector<std::string> out;
  for (auto& [k, v] : t.pairs()) out.push_back(value::short_describe(k) + (k.is_number() ? "f" : ""));
  return out;
}

}  // namespace

TEST(Table, IntegralFloatAndIntegerAreOneKey) {
  auto t = Table::shared();
  set(*t, num(1.0), str("a"));
  EXPECT_EQ(t->raw_get(Value::integer(1)).str_ptr()->view(), "a");
  set(*t, Value::integer(1), str("b"));
  auto pairs = t->pairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_TRUE(pairs[0].first.is_number());  // the key as first given
  EXPECT_EQ(pairs[0].second.str_ptr()->view(), "b");

  // 2^63 saturates onto the largest integer; 0.5 and 1e300 stay float keys.
  set(*t, num(9223372036854775808.0), str("big"));
  EXPECT_EQ(t->raw_get(Value::integer(std::numeric_limits<std::int64_t>::max())).str_ptr()->view(), "big");
  set(*t, num(0.5), str("half"));
  set(*t, num(1e300), str("huge"));
  EXPECT_TRUE(t->raw_get(Value::integer(0)).is_nil());
  EXPECT_EQ(t->raw_get(num(0.5)).str_ptr()->view(), "half");
  EXPECT_EQ(t->raw_get(num(1e300)).str_ptr()->view(), "huge");
  set(*t, num(-0.0), str("zero"));
  EXPECT_EQ(t->raw_get(Value::integer(0)).str_ptr()->view(), "zero");
  EXPECT_EQ(t->size(), 5u);
}

TEST(Table, KeysOfEveryKind) {
  auto t = Table::shared();
  Value other(Table::shared());
  Value ud(UserData::make(3, 0));
  const Value keys[] = {Value::boolean(true), Value::boolean(false), str("x"), str(""), other, ud, num(-1.5)};
  int i = 0;
  for (const Value& k : keys) set(*t, k, Value::integer(i++));
  i = 0;
  for (const Value& k : keys) EXPECT_EQ(t->raw_get(k).integer_value(), i++);
  EXPECT_TRUE(t->raw_get(Value(Table::shared())).is_nil());
  EXPECT_TRUE(t->raw_get(Value()).is_nil());
}

TEST(Table, StoreErrors) {
  auto t = Table::shared();
  auto r = t->raw_set_counted(Value(), num(1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "table index is nil");
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Runtime);
  auto n = t->raw_set_counted(num(std::nan("")), num(1));
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().message(), "table index is NaN");
  EXPECT_EQ(t->size(), 0u);
  EXPECT_TRUE(t->slots().empty());
}

TEST(Table, NewSlotReportAndClearing) {
  auto t = Table::shared();
  EXPECT_TRUE(*t->raw_set_counted(str("a"), num(1)));
  EXPECT_FALSE(*t->raw_set_counted(str("a"), num(2)));
  EXPECT_FALSE(*t->raw_set_counted(str("missing"), Value()));  // makes no slot
  EXPECT_EQ(t->slots().size(), 1u);
  set(*t, str("b"), num(3));
  set(*t, str("c"), num(4));
  EXPECT_FALSE(*t->raw_set_counted(str("a"), Value()));
  EXPECT_EQ(keys_of(*t), (std::vector<std::string>{"b", "c"}));
  // Clearing and setting again moves the key to the end.
  EXPECT_TRUE(*t->raw_set_counted(str("a"), num(5)));
  EXPECT_EQ(keys_of(*t), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Table, RawNext) {
  auto t = Table::shared();
  EXPECT_EQ(t->raw_next(nullptr).outcome, NextOutcome::End);
  set(*t, str("a"), num(1));
  set(*t, str("b"), num(2));
  set(*t, str("c"), num(3));
  Value nil;
  auto first = t->raw_next(&nil);
  ASSERT_EQ(first.outcome, NextOutcome::Pair);
  EXPECT_EQ(first.key.str_ptr()->view(), "a");
  auto second = t->raw_next(&first.key);
  EXPECT_EQ(second.key.str_ptr()->view(), "b");

  // Clearing another key during a walk is safe, and so is clearing the
  // current key: the walk goes on from where it was. A key the table never
  // held is not found.
  set(*t, str("c"), Value());
  EXPECT_EQ(t->raw_next(&second.key).outcome, NextOutcome::End);
  set(*t, str("a"), Value());
  auto after_cleared = t->raw_next(&first.key);
  ASSERT_EQ(after_cleared.outcome, NextOutcome::Pair);
  EXPECT_EQ(after_cleared.key.str_ptr()->view(), "b");
  set(*t, str("b"), Value());
  EXPECT_EQ(t->raw_next(&second.key).outcome, NextOutcome::End);
  Value absent = str("zzz");
  EXPECT_EQ(t->raw_next(&absent).outcome, NextOutcome::KeyNotFound);
  set(*t, str("a"), num(1));

  // Keys added during a walk are visited.
  set(*t, str("d"), num(4));
  auto next = t->raw_next(&first.key);
  ASSERT_EQ(next.outcome, NextOutcome::Pair);
  EXPECT_EQ(next.key.str_ptr()->view(), "d");
}

TEST(Table, ArrayLength) {
  struct Case {
    Value n;
    std::int64_t len;
  };
  const Case cases[] = {
      {str(" 7 "), 7},
      {num(2.9), 2},
      {num(-3), -3},
      {Value::integer(12), 12},
      {str("x"), 10},  // not numeric: the largest integral key
      {num(std::nan("")), 0},
      {num(1e300), std::numeric_limits<std::int64_t>::max()},
      {num(-1e300), std::numeric_limits<std::int64_t>::min()},
      {Value(), 10},
  };
  for (const Case& c : cases) {
    auto t = Table::shared();
    set(*t, Value::integer(1), str("a"));
    set(*t, num(10), str("j"));  // holes do not matter
    set(*t, num(2.5), str("frac"));
    if (!c.n.is_nil()) set(*t, str("n"), c.n);
    EXPECT_EQ(t->array_len(), c.len) << value::short_describe(c.n);
  }

  auto t = Table::shared();
  set(*t, str("n"), num(-3));
  EXPECT_TRUE(t->array_slice().empty());
  set(*t, str("n"), num(3));
  set(*t, Value::integer(2), str("b"));
  auto slice = t->array_slice();
  ASSERT_EQ(slice.size(), 3u);
  EXPECT_TRUE(slice[0].is_nil());
  EXPECT_EQ(slice[1].str_ptr()->view(), "b");
  EXPECT_TRUE(slice[2].is_nil());
}

TEST(Table, BorderFollowsStoresAndClears) {
  auto t = Table::shared();
  for (int i = 1; i <= 100; ++i) set(*t, Value::integer(i), num(i));
  EXPECT_EQ(t->array_len(), 100);
  for (int i = 100; i >= 51; --i) set(*t, Value::integer(i), Value());  // popping from the end
  EXPECT_EQ(t->array_len(), 50);
  set(*t, Value::integer(1000), num(1));
  set(*t, Value::integer(1000), Value());  // the next key is far below
  EXPECT_EQ(t->array_len(), 50);
  for (int i = 1; i <= 50; ++i) set(*t, Value::integer(i), Value());
  EXPECT_EQ(t->array_len(), 0);
  set(*t, Value::integer(-5), num(1));
  set(*t, num(3.0), num(1));
  EXPECT_EQ(t->array_len(), 3);
}

// Random stores and clears against a plain model of ordered slots.
TEST(Table, MatchesOrderedModel) {
  std::mt19937 rng(99);
  auto t = Table::shared();
  std::vector<std::pair<std::string, int>> model;  // live keys in slot order
  auto key_name = [](int k) {
    std::string name = k % 3 == 0 ? "s" : "";
    name += std::to_string(k);
    return name;
  };
  auto key_value = [&](int k) {
    if (k % 3 == 0) return Value::str(key_name(k));
    return k % 3 == 1 ? Value::integer(k) : Value::number(k);
  };
  for (int step = 0; step < 20000; ++step) {
    const int k = static_cast<int>(rng() % 64);
    const bool clear = rng() % 3 == 0;
    auto it = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == key_name(k); });
    ASSERT_TRUE(t->raw_set(key_value(k), clear ? Value() : Value::integer(step)).ok());
    if (clear) {
      if (it != model.end()) model.erase(it);
    } else if (it != model.end()) {
      it->second = step;
    } else {
      model.emplace_back(key_name(k), step);
    }
    if (step % 97 == 0 || step > 19900) {
      auto pairs = t->pairs();
      ASSERT_EQ(pairs.size(), model.size());
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].second.integer_value(), model[i].second);
      }
      std::int64_t border = 0;
      for (auto& [name, v] : model) {
        if (name[0] != 's' && std::stoi(name) >= 1) border = std::max<std::int64_t>(border, std::stoi(name));
      }
      ASSERT_EQ(t->array_len(), border);
    }
  }
}

TEST(Table, ChurningKeysKeepTheTableSmall) {
  auto t = Table::shared();
  for (int i = 0; i < 1000; ++i) set(*t, Value::integer(-i), num(i));  // a fixed population
  for (int i = 0; i < 200000; ++i) {
    set(*t, Value::integer(i + 1), num(i));
    set(*t, Value::integer(i + 1), Value());
  }
  EXPECT_EQ(t->size(), 1000u);
  EXPECT_LE(t->slots().size(), 2002u);
  EXPECT_EQ(t->raw_get(Value::integer(-999)).number_value(), 999.0);
  EXPECT_EQ(t->pairs().front().first.integer_value(), 0);  // order kept through squeezing
}

TEST(Table, DeepNestingFreesWithoutRecursion) {
  Value chain(Table::shared());
  for (int i = 0; i < 200'000; ++i) {
    auto outer = Table::shared();
    ASSERT_TRUE(outer->raw_set(Value::integer(1), std::move(chain)).ok());
    chain = Value(std::move(outer));
  }
  chain = Value();  // would overflow the stack if freeing recursed
}

// Lists filled backwards, from the middle, as queues and as stacks: every
// key stays reachable and the order stays the order of first stores.
TEST(Table, IntegerKeyPatterns) {
  auto t = Table::shared();
  for (int i = 1000; i >= 1; --i) set(*t, Value::integer(i), num(i));
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(t->raw_get(num(i)).number_value(), i);
  EXPECT_EQ(t->pairs().front().first.integer_value(), 1000);
  EXPECT_EQ(t->array_len(), 1000);

  auto q = Table::shared();
  std::int64_t first = 1, next = 1;
  for (int round = 0; round < 50000; ++round) {
    set(*q, Value::integer(next++), num(static_cast<double>(round)));
    if (round % 3 != 0) set(*q, Value::integer(first++), Value());
  }
  EXPECT_EQ(q->size(), static_cast<std::size_t>(next - first));
  for (std::int64_t k = first; k < next; ++k) ASSERT_FALSE(q->raw_get(Value::integer(k)).is_nil()) << k;
  EXPECT_TRUE(q->raw_get(Value::integer(first - 1)).is_nil());
  EXPECT_LE(q->slots().size(), 2 * q->size() + 1);
  EXPECT_EQ(q->array_len(), next - 1);

  auto s = Table::shared();
  for (int i = 1; i <= 100; ++i) set(*s, Value::integer(i), num(i));
  for (int i = 100; i >= 1; --i) {
    set(*s, Value::integer(i), Value());
    set(*s, Value::integer(i), num(-i));  // goes to the end of the order
  }
  EXPECT_EQ(s->pairs().front().first.integer_value(), 100);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(s->raw_get(Value::integer(i)).number_value(), -i);
}
