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
