#include <gtest/gtest.h>

#include <string>

#include "rw/core/decimal.hpp"

TEST(Decimal, NumeralShapes) {
  struct Case {
    std::string text;
    bool found;
    bool negative;
    std::size_t digits_at, end;
    bool nonzero;
    std::int64_t magnitude;
  };
  const Case cases[] = {
      {"12.5", true, false, 0, 4, true, 1},
      {"-0.00125e2", true, true, 1, 10, true, -1},  // 1.25e-1
      {"+.5x", true, false, 1, 3, true, -1},
      {"5.", true, false, 0, 2, true, 0},
      {"000", true, false, 0, 3, false, -1},
      {"1e", true, false, 0, 1, true, 0},      // an exponent letter without digits is left over
      {"1e+", true, false, 0, 1, true, 0},
      {"1E-3", true, false, 0, 4, true, -3},
      {"123e4 rest", true, false, 0, 5, true, 6},
      {"", false, false, 0, 0, false, 0},
      {"-", false, false, 0, 0, false, 0},
      {".", false, false, 0, 0, false, 0},
      {"e5", false, false, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    const auto n = rw_core::scan_decimal(c.text);
    ASSERT_EQ(n.has_value(), c.found) << c.text;
    if (!n) continue;
    EXPECT_EQ(n->negative, c.negative) << c.text;
    EXPECT_EQ(n->digits_at, c.digits_at) << c.text;
    EXPECT_EQ(n->end, c.end) << c.text;
    EXPECT_EQ(n->nonzero, c.nonzero) << c.text;
    EXPECT_EQ(n->magnitude, c.magnitude) << c.text;
  }
}

TEST(Decimal, OutOfRangeSide) {
  EXPECT_TRUE(rw_core::scan_decimal("1e400")->overflows());
  EXPECT_TRUE(rw_core::scan_decimal("0.0001e404")->overflows());
  EXPECT_FALSE(rw_core::scan_decimal("1e-400")->overflows());
  EXPECT_FALSE(rw_core::scan_decimal("1000e-404")->overflows());
  EXPECT_FALSE(rw_core::scan_decimal("0e99999")->overflows());  // zero is never too large
  // Exponents far past any float range saturate instead of wrapping.
  EXPECT_TRUE(rw_core::scan_decimal("1e99999999999999999999999")->overflows());
  EXPECT_FALSE(rw_core::scan_decimal("1e-99999999999999999999999")->overflows());
}

TEST(Decimal, Exponents) {
  auto e = rw_core::scan_exponent("p-12x", 1);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->value, -12);
  EXPECT_EQ(e->end, 4u);
  EXPECT_FALSE(rw_core::scan_exponent("p+", 1));
  EXPECT_FALSE(rw_core::scan_exponent("p", 1));
  EXPECT_GT(rw_core::scan_exponent("99999999999999999999", 0)->value, std::int64_t{1} << 32);
}
