#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "rw/lua/core/fdlibm.hpp"

namespace fd = rw_lua::fdlibm;

namespace {

double from_hex(const std::string& s) { return std::bit_cast<double>(std::stoull(s, nullptr, 16)); }

bool same(double a, double b) {
  // Any NaN matches any NaN; everything else bit for bit (so -0 differs from 0).
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// The golden table holds results of a reference strict-math implementation
// of the same algorithms (tests/core/data/FdlibmGolden.java writes it; a larger
// table written the same way can be checked by naming it in
// RW_LUA_FDLIBM_GOLDEN).
TEST(Fdlibm, MatchesGoldenTableBitForBit) {
  const char* other = std::getenv("RW_LUA_FDLIBM_GOLDEN");
  std::ifstream in(other ? std::string(other) : std::string(RW_TEST_SOURCE_DIR) + "/core/data/fdlibm_golden.txt");
  ASSERT_TRUE(in) << "missing golden table";
  const std::map<std::string, double (*)(double)> unary = {
      {"sin", fd::sin}, {"cos", fd::cos},   {"tan", fd::tan}, {"asin", fd::asin},   {"acos", fd::acos},
      {"atan", fd::atan}, {"exp", fd::exp}, {"log", fd::log}, {"log10", fd::log10},
  };
  std::map<std::string, int> checked;
  int mismatches = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name, a, b, c;
    ls >> name >> a >> b;
    double got, want;
    if (name == "atan2" || name == "pow") {
      ls >> c;
      want = from_hex(c);
      got = name == "pow" ? fd::pow(from_hex(a), from_hex(b)) : fd::atan2(from_hex(a), from_hex(b));
    } else {
      auto it = unary.find(name);
      ASSERT_NE(it, unary.end()) << line;
      want = from_hex(b);
      got = it->second(from_hex(a));
    }
    ++checked[name];
    if (!same(got, want) && ++mismatches <= 20) {
      ADD_FAILURE() << line << " got " << std::hex << std::bit_cast<std::uint64_t>(got);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(checked.size(), 11u);
  for (auto& [name, count] : checked) EXPECT_GE(count, 200) << name;
}

TEST(Fdlibm, Log2) {
  for (int e = -1074; e <= 1023; ++e) ASSERT_EQ(fd::log2(std::ldexp(1.0, e)), e);
  EXPECT_EQ(fd::log2(0.0), -INFINITY);
  EXPECT_EQ(fd::log2(-0.0), -INFINITY);
  EXPECT_TRUE(std::isnan(fd::log2(-1.0)));
  EXPECT_TRUE(std::isnan(fd::log2(NAN)));
  EXPECT_EQ(fd::log2(INFINITY), INFINITY);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fd::log2(1.0)), 0u);
  // Within one unit in the last place of the platform's result elsewhere.
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    double x = std::bit_cast<double>(rng() & 0x7fffffffffffffffull);
    if (!std::isfinite(x) || x == 0) continue;
    const double want = std::log2(x);
    const double got = fd::log2(x);
    ASSERT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, INFINITY) - want)) << std::hexfloat << x;
  }
}
