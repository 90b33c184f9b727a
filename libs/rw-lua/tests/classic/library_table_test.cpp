#include <gtest/gtest.h>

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
      // A list that keeps its border in a numeric n grows and shrinks with
      // tinsert and tremove; any other n is left alone.
      {"t = {10, 20; n = 2} tinsert(t, 30)", "10 20 30 "},
      {"t = {n = 0} tinsert(t, 'a') tinsert(t, 'b') tinsert(t, 'c')", "a b c "},
      {"t = {n = 0} tinsert(t, 'a') tinsert(t, 1, 'b')", "b a "},
      {"t = {n = -4} tinsert(t, 'a')", "a "},
      {"t = {10, 20, 30; n = 3} r = tremove(t) r = tremove(t)", "10 "},
      {"t = {10, 20, 30; n = 3} r = tremove(t, 1)", "20 30 "},
      {"t = {10, 20, 30; n = 3} r = tremove(t, 7)", "10 20 30 "},
      {"t = {10; n = '1'} tinsert(t, 20)", "10 "},
  };
  for (const Row& r : rows) {
    LibState s;
    auto ran = s.run(with_list(r.code));
    ASSERT_TRUE(ran.ok()) << r.code << ": " << ran.error().message();
    EXPECT_EQ(s.eval("list(t)"), r.want) << r.code;
  }
  struct Fields {
    std::string_view code;
    std::string_view expr;
    std::string_view want;
  };
  const Fields fields[] = {
      {"t = {n = 0} tinsert(t, 'a') tinsert(t, 'b')", "getn(t), t.n", "2, 2"},
      {"t = {n = 0} tinsert(t, 'a') r = tremove(t)", "getn(t), t.n, r", "0, 0, a"},
      {"t = {10; n = '1'} tinsert(t, 20)", "t.n, t[2]", "1, 20"},
      {"t = {10, 20} tinsert(t, 30) r = tremove(t, 1)", "t.n, getn(t)", "nil, 2"},
  };
  for (const Fields& f : fields) {
    LibState s;
    ASSERT_TRUE(s.run(f.code).ok()) << f.code;
    EXPECT_EQ(s.eval(f.expr), f.want) << f.code;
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

}  // namespace
