#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/classic_library.hpp"

using namespace rw_lua;
using test_support::expect_rows;
using test_support::LibState;

namespace {

// The list t[1..getn(t)] as "a b c".
constexpr std::string_view kList =
    "function list(t) local s = '' for i = 1, getn(t) do s = s .. tostring(t[i]) .. ' ' end return s end ";

std::string with_list(std::string_view code) { return std::string(kList) + std::string(code); }

TEST(StdlibTable, ForeachAndForeachi) {
  LibState s;
  ASSERT_TRUE(s.run(with_list("")).ok());
  EXPECT_EQ(s.eval("foreach({}, print)"), "");
  EXPECT_EQ(s.eval("foreach({1, 2, 3}, function(k, v) if v == 2 then return 0 end end)"), "0");
  EXPECT_EQ(s.eval("foreach({1, 2}, function(k, v) return k * 10 end)"), "10");
  ASSERT_TRUE(s.run("t = {a = 1} n = 0 foreach(t, function(k, v) t['x' .. v] = v + 1 n = n + 1 end)").ok());
  EXPECT_EQ(s.eval("n, t.x1"), "1, 2");
  ASSERT_TRUE(s.run("t = {10, 20, 30} seen = '' "
                    "foreachi(t, function(i, v) if i == 1 then t[3] = nil end seen = seen .. i .. '=' .. tostring(v) .. ' ' end)")
                  .ok());
  EXPECT_EQ(s.eval("seen"), "1=10 2=20 3=nil ");
  EXPECT_EQ(s.eval("foreachi({n = -2}, error)"), "");
  EXPECT_EQ(s.eval("foreachi({n = 2^40}, print)"), "error: list of 1099511627776 items is too long (at most 16777216)");
  EXPECT_EQ(s.eval("foreach({}, 1)"), "error: bad argument #2 to `foreach' (function expected, got number)");
  EXPECT_EQ(s.eval("foreachi({1}, function() error('in f') end)"), "error: in f");
}

TEST(StdlibTable, TinsertAndTremove) {
  expect_rows({
      {"getn({}), getn({1, 2, nil, 4}), getn({n = -3})", "0, 4, -3"},
  });
  struct Row {
    std::string_view code;
    std::string_view want;
  };
  const Row rows[] = {
      {"t = {10, 20} tinsert(t, 30)", "10 20 30 "},
      {"t = {10, 20} tinsert(t, 1, 5)", "5 10 20 "},
      {"t = {10, 20} tinsert(t, 0, 5)", "5 10 20 "},
      {"t = {10, 20} tinsert(t, -9, 5)", "5 10 20 "},
      {"t = {10, 20} tinsert(t, 4, 5)", "10 20 "},
      {"t = {10, 20} tinsert(t, '2', 5)", "10 5 20 "},
      {"t = {10, 20} tinsert(t, 0/0, 5)", "5 10 20 "},
      {"t = {10, 20, 30} r = tremove(t)", "10 20 "},
      {"t = {10, 20, 30} r = tremove(t, 1)", "20 30 "},
      {"t = {10, 20, 30} r = tremove(t, 5)", "10 20 30 "},
      {"t = {10, 20, 30} r = tremove(t, '1')", "10 20 "},
      {"t = {10, 20; n = 2} tinsert(t, 30)", "10 20 "},
  };
  for (const Row& r : rows) {
    LibState s;
    auto ran = s.run(with_list(r.code));
    ASSERT_TRUE(ran.ok()) << r.code << ": " << ran.error().message();
    EXPECT_EQ(s.eval("list(t)"), r.want) << r.code;
  }
  expect_rows({
      {"tinsert({})", "error: bad argument #2 to `tinsert' (number expected, got no value)"},
      {"tinsert({}, 1, 2, 3)", "error: bad argument #2 to `tinsert' (number expected, got no value)"},
      {"tinsert({}, {}, 1)", "error: bad argument #2 to `tinsert' (number expected, got table)"},
      {"tremove({10, 20, 30})", "30"},
      {"tremove({10, 20, 30}, 1)", "10"},
      {"tremove({})", "nil"},
      {"tinsert({n = 1e300}, 1)", "error: list of 9223372036854775807 items is too long (at most 16777216)"},
  });
}

TEST(StdlibTable, SortIsAStableReverseMergeSort) {
  struct Row {
    std::string_view code;
    std::string_view want;
  };
  const Row rows[] = {
      {"t = {3, 1, 2} sort(t)", "1 2 3 "},
      {"t = {'b', 'a', 'ab'} sort(t)", "a ab b "},
      {"t = {2, 'x', 1} sort(t)", "1 x 2 "},
      {"t = {1, 2, 3, 4} sort(t, function() return 1 end)", "1 2 3 4 "},
      {"t = {1, 2, 3, 4, 5} sort(t, function() return nil end)", "5 4 3 2 1 "},
      {"t = {{1}, {2}, {3}} t[1].n, t[2].n, t[3].n = 'A', 'B', 'C' sort(t, function() end) "
       "t = {t[1].n, t[2].n, t[3].n}",
       "C B A "},
      {"t = {3, 1, 2} sort(t, 5)", "1 2 3 "},
      {"t = {'\\200', 'a'} sort(t)", "a \xC8 "},
  };
  for (const Row& r : rows) {
    LibState s;
    ASSERT_TRUE(s.run(with_list(r.code)).ok()) << r.code;
    EXPECT_EQ(s.eval("list(t)"), r.want) << r.code;
  }
  LibState s;
  ASSERT_TRUE(s.run(with_list("t = {{f = 1, id = 'a'}, {f = 0, id = 'b'}, {f = 1, id = 'c'}, {f = 0, id = 'd'}} "
                              "sort(t, function(x, y) return x.f < y.f end) "
                              "ids = t[1].id .. t[2].id .. t[3].id .. t[4].id"))
                  .ok());
  EXPECT_EQ(s.eval("ids"), "dbca");
  ASSERT_TRUE(s.run("t = {3, 2, 1}").ok());
  EXPECT_EQ(s.eval("sort(t, function(a, b) error('cmp') end)"), "error: cmp");
  EXPECT_EQ(s.eval("list(t)"), "3 2 1 ");
  // Random answers lose no value.
  ASSERT_TRUE(s.run("t = {} for i = 1, 100 do t[i] = i end sort(t, function() return random() < 0.5 end) "
                    "sum = 0 for i = 1, 100 do sum = sum + t[i] end")
                  .ok());
  EXPECT_EQ(s.eval("sum, getn(t)"), "5050, 100");
}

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

TEST(StdlibOs, DateRows) {
  ::unsetenv(stdlib::kFixedTimeVar);
  expect_rows({
      {"date('%Y-%m-%d %H:%M:%S', 0)", "1970-01-01 00:00:00"},
      {"date('%d.%m.%Y', 951782400)", "29.02.2000"},
      {"date('%H:%M:%S', 1234567890.9)", "23:31:30"},
      {"date('%y', 31536000)", "71"},
      {"date('100%', 0)", "100%"},
      {"date('%q', 0)", "q"},
      {"date('%%', 0)", "%"},
      {"date('*t', 0)", "*t"},
      {"date('!%H', 3600)", "!01"},
      {"date('%\\195\\164', 0)", "\xC3\xA4"},
      {"date('%Y')", "1970"},
      {"date('%d', 'abc')", "01"},
      {"date({})", "error: bad argument #1 to `date' (string expected, got table)"},
  });
  // Far-out times give some text and no failure.
  LibState s;
  EXPECT_FALSE(s.eval("date('%Y-%m-%d %H:%M:%S', 1e300)").starts_with("error"));
  EXPECT_FALSE(s.eval("date('%Y', -1/0)").starts_with("error"));
  EXPECT_FALSE(s.eval("date('%Y', 0/0)").starts_with("error"));
}

TEST(StdlibOs, DateClockFallbacks) {
  LibState s;
  s.state.fixed_clock = 2 * 86400.0;
  ::setenv(stdlib::kFixedTimeVar, " 86400 ", 1);
  EXPECT_EQ(s.eval("date('%d')"), "02");
  ::setenv(stdlib::kFixedTimeVar, "soon", 1);
  EXPECT_EQ(s.eval("date('%d')"), "03");
  ::setenv(stdlib::kFixedTimeVar, "-InFinity", 1);
  EXPECT_FALSE(s.eval("date('%d')").starts_with("error"));
  ::setenv(stdlib::kFixedTimeVar, "0x10", 1);
  EXPECT_EQ(s.eval("date('%d')"), "03");
  ::unsetenv(stdlib::kFixedTimeVar);
  s.state.fixed_clock.reset();
  EXPECT_EQ(s.eval("date('%d')"), "01");
}

// Times from 0 to year 9999 against the system's own calendar program.
TEST(StdlibOs, DateAgreesWithTheSystemCalendar) {
  const std::string path = testing::TempDir() + "rw_lua_date_times.txt";
  std::mt19937_64 rng(20261217);
  std::vector<double> times;
  std::string lines;
  for (int i = 0; i < 10000; ++i) {
    const double t = static_cast<double>(rng() % 253402300800ull) + (i % 3 == 0 ? 0.75 : 0.0);
    times.push_back(t);
    lines += "@" + std::to_string(static_cast<long long>(t)) + "\n";
  }
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
  }
  FILE* pipe = ::popen(("LC_ALL=C date -u -f " + path + " '+%Y-%m-%d %H:%M:%S %y' 2>/dev/null").c_str(), "r");
  if (!pipe) GTEST_SKIP() << "no date program";
  std::string expected;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) expected.append(buf, n);
  if (::pclose(pipe) != 0 || expected.empty()) GTEST_SKIP() << "the date program does not read times from a file";
  std::string got;
  for (const double t : times) got += stdlib::format_date("%Y-%m-%d %H:%M:%S %y", t) + "\n";
  EXPECT_EQ(got, expected);
  std::remove(path.c_str());
}

TEST(StdlibOs, ExitIsRefusedAndGetenvSeesOnlyItsOwnVariables) {
  LibState s;
  EXPECT_EQ(s.eval("exit(3)"), "error: exit is not available: this host gives scripts no access to the machine");
  EXPECT_EQ(s.eval("exit()"), "error: exit is not available: this host gives scripts no access to the machine");
  ::setenv("EMBERLANE_LUA_TEST_VALUE", "seen", 1);
  ::setenv("RW_LUA_OUTSIDE_VALUE", "hidden", 1);
  ::setenv("EMBERLANE_LUA_TEST_BYTES", "\xFF", 1);
  EXPECT_EQ(s.eval("getenv('EMBERLANE_LUA_TEST_VALUE')"), "seen");
  EXPECT_EQ(s.eval("getenv('RW_LUA_OUTSIDE_VALUE')"), "nil");
  EXPECT_EQ(s.eval("getenv('PATH')"), "nil");
  EXPECT_EQ(s.eval("getenv('EMBERLANE_LUA_TEST_BYTES')"), "nil");
  EXPECT_EQ(s.eval("getenv('EMBERLANE_LUA_NOT_SET')"), "nil");
  EXPECT_EQ(s.eval("getenv()"), "error: bad argument #1 to `getenv' (string expected, got no value)");
}

}  // namespace
