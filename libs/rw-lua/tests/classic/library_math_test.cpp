#include <gtest/gtest.h>

#include <string>

#include "support/classic_library.hpp"

using namespace rw_lua;
using test_support::expect_rows;
using test_support::LibState;

namespace {

TEST(StdlibMath, EdgeRows) {
  expect_rows({
      {"1/abs(-0)", "inf"},
      {"floor('2.5'), ceil(-0.5), 1/ceil(-0.5)", "2, -0, -inf"},
      {"floor(1/0), ceil(-1/0)", "inf, -inf"},
      {"floor(0/0) ~= floor(0/0)", "1"},
      {"sqrt(-1) ~= sqrt(-1), sqrt(16)", "1, 4"},
      {"log(0), log(-1) ~= log(-1)", "-inf, 1"},
      {"cos(0), sin(PI)", "1, 1.224646799147353e-16"},
      {"exp(1)", "2.718281828459046"},
      {"max()", "error: bad argument #1 to `max' (number expected, got no value)"},
      {"min()", "error: bad argument #1 to `min' (number expected, got no value)"},
      {"max(3, 7, 5), min(3, 7, 5)", "7, 3"},
      {"max(1, 'x')", "error: bad argument #2 to `max' (number expected, got string)"},
      {"max(0/0, 1) ~= max(0/0, 1), max(1, 0/0)", "1, 1"},
      {"min(0/0, 1) ~= min(0/0, 1), min(1, 0/0)", "1, 1"},
      {"mod(7, 3), mod(-7, 3), mod(7, -3), mod(5.5, 2)", "1, -1, 1, 1.5"},
      {"mod(5, 0) ~= mod(5, 0)", "1"},
      {"abs()", "error: bad argument #1 to `abs' (number expected, got no value)"},
  });
}

TEST(StdlibMath, RandomGoldenValues) {
  {
    State s;
    stdlib::install(s);
    auto r = run(s, "t", "return random(), random()");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)[0].number_value(), 0.0035750807745216218);
    EXPECT_EQ((*r)[1].number_value(), 0.26587273592463023);
  }
  expect_rows({
      {"random(10)", "1"},
      {"random(0)", "0"},
      {"random(-5)", "-5"},
      {"random(5, 5)", "5"},
  });
  LibState s;
  ASSERT_TRUE(s.run("randomseed(0) x = random()").ok());
  EXPECT_EQ(s.state.get_global("x").number_value(), 0.8597941207808165);
  EXPECT_EQ(s.eval("randomseed(1) or random(6)"), "1");
  for (int i = 0; i < 20; ++i) {
    const std::string r = s.eval("random(3, 1)");
    EXPECT_TRUE(r == "2" || r == "3") << r;
  }
  // A failed call leaves the generator alone.
  LibState a, b;
  EXPECT_EQ(a.eval("random({})"), "error: bad argument #1 to `random' (number expected, got table)");
  EXPECT_EQ(a.eval("random()"), b.eval("random()"));
  EXPECT_EQ(a.eval("randomseed(-1 / (1/0)) or random()") == b.eval("randomseed(0) or random()"), false);
}

}  // namespace
