#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "rw/lua/core/num.hpp"

using rw_lua::num::format_number;
using rw_lua::num::format_number_prec;
using rw_lua::num::parse_double_prefix;
using rw_lua::num::string_to_number;

namespace {

std::string printf_g(double x, int p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", p, x);
  return buf;
}

}  // namespace

TEST(NumFormat, Examples) {
  struct Case {
    double x;
    int p;
    const char* text;
  };
  const Case cases[] = {
      {0.1, 16, "0.1"},
      {1.0 / 3.0, 16, "0.3333333333333333"},
      {100, 16, "100"},
      {1e15, 16, "1000000000000000"},
      {1e16, 16, "1e+16"},
      {9007199254740992.0, 16, "9007199254740992"},
      {0.0001, 16, "0.0001"},
      {0.00001, 16, "1e-05"},
      {1.0 / 3.0, 14, "0.33333333333333"},
      {1e15, 14, "1e+15"},
      {9007199254740992.0, 14, "9.007199254741e+15"},
      {999.9, 3, "1e+03"},
      {99.99, 3, "100"},
      {123, 0, "1e+02"},
      {-7, 16, "-7"},
      {1e20, 16, "1e+20"},
      {1.5e-7, 16, "1.5e-07"},
      {1e100, 16, "1e+100"},
      {0.0, 16, "0"},
      {-0.0, 16, "-0"},
      {std::numeric_limits<double>::infinity(), 16, "inf"},
      {-std::numeric_limits<double>::infinity(), 16, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 16, "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), 14, "nan"},
      {9999999999999999.0, 16, "1e+16"},  // rounds up to the next power of ten
      {5e-324, 16, "4.940656458412465e-324"},
      {1.7976931348623157e308, 16, "1.797693134862316e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number_prec(c.x, c.p), c.text) << c.x << " at " << c.p;
  EXPECT_EQ(format_number(0.1), "0.1");
}

// 200,000 samples by default; RW_LUA_FORMAT_SAMPLES sets another count (the
// full check runs a million in an optimised build).
TEST(NumFormat, MatchesPrintfOnRandomDoubles) {
  const char* env = std::getenv("RW_LUA_FORMAT_SAMPLES");
  const int samples = env ? std::atoi(env) : 200'000;
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<int> exp_dist(-30, 30);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (int i = 0; i < samples; ++i) {
    double x;
    switch (i % 4) {
      case 0: {  // any bit pattern
        std::uint64_t bits = rng();
        std::memcpy(&x, &bits, sizeof x);
        break;
      }
      case 1: x = std::ldexp(unit(rng), exp_dist(rng) * 2); break;  // everyday magnitudes
      case 2: x = std::floor(unit(rng) * 1e17) * (rng() & 1 ? 1 : -1); break;  // integers near 10^16
      default: x = std::round(unit(rng) * 1e6) / 1000.0; break;  // short decimals
    }
    if (std::isnan(x)) continue;
    ASSERT_EQ(format_number_prec(x, 16), printf_g(x, 16)) << i;
    ASSERT_EQ(format_number_prec(x, 14), printf_g(x, 14)) << i;
    ++checked;
  }
  EXPECT_GT(checked, samples * 99 / 100);
}

TEST(NumFormat, IntegersBelowPrecisionHaveNoPointOrExponent) {
  for (double x : {1.0, 42.0, 1e15 - 1, 9999999999999998.0, 123456789012345.0}) {
    std::string t = format_number(x);
    EXPECT_EQ(t.find_first_of(".e"), std::string::npos) << t;
  }
}

TEST(NumParse, Prefix) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    std::size_t used;
  };
  const Case cases[] = {
      {"12abc", true, 12, 2},
      {"3.25e", true, 3.25, 4},
      {"1e+", true, 1, 1},
      {"0x", true, 0, 1},
      {"0xz1", false, 0, 0},
      {"0x.", false, 0, 0},
      {"0x1.8p1", true, 3, 7},
      {"0x1.", true, 1, 4},
      {"0x1p", true, 1, 3},
      {"0x1p99999999999", true, 1, 3},  // exponent too large for 32 bits is not used
      {"0X1P-2z", true, 0.25, 6},
      {"0xA.8", true, 10.5, 5},
      {"-.5", true, -0.5, 3},
      {"+5.", true, 5, 3},
      {".", false, 0, 0},
      {"-", false, 0, 0},
      {"inf", false, 0, 0},
      {"nan", false, 0, 0},
      {" 1", false, 0, 0},
      {"1e500", true, std::numeric_limits<double>::infinity(), 5},
      {"-1e500", true, -std::numeric_limits<double>::infinity(), 6},
      {"1e-500", true, 0, 6},
      {"0.000001e-400", true, 0, 13},
      {"1000000e-320", true, 1e-314, 12},
      {"2.5E3x", true, 2500, 5},
  };
  for (const Case& c : cases) {
    auto r = parse_double_prefix(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(r->first, c.value) << c.text;
    EXPECT_EQ(r->second, c.used) << c.text;
  }
}

TEST(NumParse, CorrectlyRounded) {
  // Halfway and near-halfway decimal texts that naive digit accumulation gets wrong.
  EXPECT_EQ(parse_double_prefix("9007199254740993")->first, 9007199254740992.0);
  EXPECT_EQ(parse_double_prefix("0.1")->first, 0.1);
  EXPECT_EQ(parse_double_prefix("2.2250738585072011e-308")->first, 2.2250738585072011e-308);
  EXPECT_EQ(parse_double_prefix("1.7976931348623158e308")->first, 1.7976931348623157e308);
  EXPECT_EQ(parse_double_prefix("1.7976931348623159e308")->first, std::numeric_limits<double>::infinity());
}

TEST(NumParse, WholeText) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {" 10 ", 10.0},
      {"10a", std::nullopt},
      {"0x1A", 26.0},
      {"0x1p4", 16.0},
      {"-0x10", std::nullopt},
      {"1e500", std::numeric_limits<double>::infinity()},
      {"", std::nullopt},
      {" \t\n\f\r", std::nullopt},
      {"\v5", std::nullopt},
      {"5\v", std::nullopt},
      {"5.", 5.0},
      {".5", 0.5},
      {"\t-12.5e1\r\n", -125.0},
  };
  for (const Case& c : cases) EXPECT_EQ(string_to_number(c.text), c.value) << c.text;
}

TEST(NumParse, FormatReadsBack) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    // 17 digits always identify a double.
    auto r = string_to_number(format_number_prec(x, 17));
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(*r, x);
  }
}
