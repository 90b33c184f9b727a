#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rw/lua/value.hpp"

using namespace rw_lua;
using value::short_describe;
using value::values_equal;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Host {
  int id;
  int* destroyed;
  Host(int i, int* d) : id(i), destroyed(d) {}
  Host(Host&& o) noexcept : id(o.id), destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Host() {
    if (destroyed) ++*destroyed;
  }
};

}  // namespace

TEST(Value, KindsAndTypeNames) {
  const std::pair<Value, const char*> cases[] = {
      {Value(), "nil"},
      {Value::number(1.5), "number"},
      {Value::integer(3), "number"},
      {Value::boolean(false), "boolean"},
      {Value::str("x"), "string"},
      {Value(Table::shared()), "table"},
      {Value(UserData::make(7, 1)), "userdata"},
  };
  int kind = 0;
  for (const auto& [v, name] : cases) {
    EXPECT_EQ(v.type_name(), name);
    if (kind == 6) ++kind;  // functions are covered by the call tests
    EXPECT_EQ(static_cast<int>(v.kind()), kind++);
  }
}

TEST(Value, CopiesShareObjects) {
  Value t(Table::shared());
  Value copy = t.clone();
  ASSERT_TRUE(copy.table_ptr()->raw_set(Value::str("k"), Value::number(1)).ok());
  EXPECT_EQ(t.table_ptr()->raw_get_str("k").number_value(), 1.0);
  EXPECT_EQ(t.identity(), copy.identity());

  Value s = Value::str(std::string_view("a\0b", 3));
  Value s2 = value::clone_of(s);
  EXPECT_EQ(s.str_ptr(), s2.str_ptr());
  EXPECT_EQ(s.str_ptr()->size(), 3u);
  EXPECT_EQ(s.to_bytes()->get(), s.str_ptr());  // shared, not copied
}

TEST(Value, UserDataKeepsTagAndObject) {
  int destroyed = 0;
  {
    Value u(UserData::make(41, Host(9, &destroyed)));
    Value other = u;
    EXPECT_EQ(u.userdata_ptr()->tag(), 41);
    ASSERT_NE(u.userdata_ptr()->get<Host>(), nullptr);
    EXPECT_EQ(u.userdata_ptr()->get<Host>()->id, 9);
    EXPECT_EQ(u.userdata_ptr()->get<int>(), nullptr);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Value, RawEquality) {
  Value t1(Table::shared()), t2(Table::shared());
  struct Case {
    Value a, b;
    bool equal;
  };
  const Case cases[] = {
      {Value::integer(3), Value::number(3.0), true},
      {Value::number(3.0), Value::integer(3), true},
      {Value::number(kNaN), Value::number(kNaN), false},
      {Value::number(0.0), Value::number(-0.0), true},
      {t1, t2, false},
      {t1, t1, true},
      {Value::str("ab"), Value::str("ab"), true},
      {Value::str("ab"), Value::str("abc"), false},
      {Value(), Value(), true},
      {Value(), Value::boolean(false), false},
      {Value::boolean(true), Value::number(1), false},
      {Value::str("1"), Value::number(1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(values_equal(c.a, c.b), c.equal) << short_describe(c.a) << " vs " << short_describe(c.b);
}

TEST(Value, Conversions) {
  EXPECT_EQ(Value::str("0x10").as_integer(), 16);
  EXPECT_EQ(Value::str(" 1e3 ").as_integer(), 1000);
  EXPECT_EQ(Value::str("10").as_integer(), 10);
  EXPECT_EQ(Value::str("1.5").as_integer(), std::nullopt);
  EXPECT_EQ(Value::str("9007199254740993").as_integer(), 9007199254740992);
  EXPECT_EQ(Value::boolean(true).as_integer(), std::nullopt);
  EXPECT_EQ(Value::number(9223372036854775808.0).as_integer(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Value::number(-9223372036854775808.0).as_integer(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Value::number(1.8446744073709552e19).as_integer(), std::nullopt);
  EXPECT_EQ(Value::number(std::numeric_limits<double>::infinity()).as_integer(), std::nullopt);
  EXPECT_EQ(Value::number(kNaN).as_integer(), std::nullopt);

  EXPECT_EQ(Value::str(" 12 ").as_number(), 12.0);
  EXPECT_EQ(Value::str("12a").as_number(), std::nullopt);
  EXPECT_EQ(Value::integer(-4).as_number(), -4.0);
  EXPECT_EQ(Value(Table::shared()).as_number(), std::nullopt);

  EXPECT_EQ((*Value::number(0.1).to_bytes())->view(), "0.1");
  EXPECT_EQ((*Value::number(1e100).to_bytes())->view(), "1e+100");
  EXPECT_EQ((*Value::integer(-5).to_bytes())->view(), "-5");
  EXPECT_EQ(Value(Table::shared()).to_bytes(), std::nullopt);
  EXPECT_EQ(Value::boolean(true).to_bytes(), std::nullopt);
}

TEST(Value, ShortDescribe) {
  EXPECT_EQ(short_describe(Value::str("\xFF" "A")), "\xEF\xBF\xBD" "A");
  // A truncated sequence is one replacement; the byte after it is kept.
  EXPECT_EQ(short_describe(Value::str("\xE2\x82" "x\xF0\x9F\x98\x80")), "\xEF\xBF\xBDx\xF0\x9F\x98\x80");
  EXPECT_EQ(short_describe(Value::str("\xED\xA0\x80")), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(short_describe(Value::number(1.0 / 3.0)), "0.3333333333333333");
  EXPECT_EQ(short_describe(Value::integer(-12)), "-12");
  EXPECT_EQ(short_describe(Value::boolean(false)), "false");
  EXPECT_EQ(short_describe(Value()), "nil");
  EXPECT_EQ(short_describe(Value(Table::shared())), "table");
  EXPECT_EQ(short_describe(Value(UserData::make(1, 0))), "userdata");
}
