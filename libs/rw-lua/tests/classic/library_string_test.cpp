#include <gtest/gtest.h>

#include <string>

#include "support/classic_library.hpp"

using namespace rw_lua;
using test_support::expect_rows;
using test_support::LibState;

namespace {

TEST(StdlibString, LengthsSubstringsAndCase) {
  expect_rows({
      {"strlen(123), strlen('a\\0b')", "3, 3"},
      {"strsub('hello', 2)", "ello"},
      {"strsub('hello', -3)", "llo"},
      {"strsub('hello', 2, -2)", "ell"},
      {"strsub('hello', 0)", "hello"},
      {"strsub('hello', 1, 0)", "h"},
      {"strsub('hello', 4, 2) .. '|' .. strsub('hello', 10)", "|"},
      {"strsub('hello', 2, nil)", "error: bad argument #3 to `strsub' (number expected, got nil)"},
      {"strsub('hello')", "error: bad argument #2 to `strsub' (number expected, got no value)"},
      {"strsub('hello', -1e300, 1e300)", "hello"},
      {"strlower('\\196BC'), strupper('abc\\228')", "\xC4" "bc, ABC\xE4"},
      {"strchar(72, 105), strchar(300), strchar(-5), strchar()", "Hi, \xFF, " + std::string(1, '\0') + ", "},
      {"strbyte(''), strbyte('abc'), strbyte('abc', 5)", "0, 97, 99"},
      {"strbyte('abc', 3, 2)", ""},
      {"strbyte('abc', -10)", ""},
      {"strbyte('abc', 2, 10)", "98, 99"},
  });
}

TEST(StdlibString, RepChargesAndCaps) {
  expect_rows({
      {"strrep('ab', 3)", "ababab"},
      {"strrep('ab', 2.9)", "abab"},
      {"strrep('ab', -1), strrep('', 1e300)", ", "},
      {"strrep('ab', 2^40)", "error: string of 2199023255552 bytes is too long (at most 268435456)"},
      {"strrep('ab', 1/0)", "error: string of 18446744073709551615 bytes is too long (at most 268435456)"},
  });
  LibState s;
  s.state.memory_limit = 10;
  EXPECT_EQ(s.eval("strrep('ab', 6)"), "error: memory budget of 10 bytes exhausted");
  EXPECT_EQ(s.state.memory_used, 0u);
  EXPECT_EQ(s.eval("strrep('ab', 5)"), "ababababab");
}

TEST(StdlibString, Strfind) {
  expect_rows({
      {"strfind('hello', 'l')", "3, 3"},
      {"strfind('hello', 'l', -2)", "4, 4"},
      {"strfind('hello', 'xyz')", "nil"},
      {"strfind('a.b', '.', 1, 1)", "2, 2"},
      {"strfind('a.b', '.')", "1, 1"},
      {"strfind('abc', '', 10, 1)", "4, 3"},
      {"strfind('abc', '', 10)", "nil"},
      {"strfind('abc', 'c', 1, 'yes')", "3, 3"},
      {"strfind('key=val', '(%w+)=(%w+)')", "1, 7, key, val"},
      {"strfind('abc', 'b', {})", "2, 2"},
      {"strfind('aab', '^b', 3)", "nil"},
      {"strfind('aab', '^a')", "1, 1"},
      {"strfind('abc', '[a')", "error: malformed pattern (missing `]')"},
      {"strfind('abcabc', 'c', 4)", "6, 6"},
      {"strfind('abcabc', 'abc', 2, 1)", "4, 6"},
      {"strfind('ab', 'abc', 1, 1)", "nil"},
      {"strfind('x', '()')", "1, 0, "},
  });
  LibState s;
  auto r = s.run("return strfind('abc', '[a')");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), LuaErrorKind::Syntax);
}

TEST(StdlibString, Gsub) {
  expect_rows({
      {"gsub('hello world', 'o', '0')", "hell0 w0rld, 2"},
      {"gsub('hello', 'l', 'L', 1)", "heLlo, 1"},
      {"gsub('abc', '%w', '%0%0')", "aabbcc, 3"},
      {"gsub('abc', 'b', '%1')", "error: invalid capture index"},
      {"gsub('abc', 'b', '%a')", "a%ac, 1"},
      {"gsub('abc', 'b', '%')", "a%c, 1"},
      {"gsub('abc', 'b', '100%%')", "a100%c, 1"},
      {"gsub('abc', 'b', function(x) return nil end)", "ac, 1"},
      {"gsub('abc', 'b', function(x) return 7 end)", "a7c, 1"},
      {"gsub('abc', 'b', {})", "error: bad argument #3 to `gsub' (string or function expected)"},
      {"gsub('abc', '[', {})", "error: bad argument #3 to `gsub' (string or function expected)"},
      {"gsub('abc', '[', 'x')", "error: malformed pattern (missing `]')"},
      {"gsub('aaa', '^a', 'b')", "baa, 1"},
      {"gsub('aaa', 'a', 'b', 1.5)", "bba, 2"},
      {"gsub('aaa', 'a', 'b', 0/0)", "aaa, 0"},
      {"gsub('aaa', 'a', 'b', 'x')", "bbb, 3"},
      {"gsub('abc', '', '-')", "-a-b-c-, 4"},
      {"gsub('hello world', '(%w+) (%w+)', '%2 %1')", "world hello, 1"},
      {"gsub('abc', 'b', 5)", "a5c, 1"},
      {"gsub('x = 1, y = 2', '(%w+) = (%w+)', '%2=%1')", "1=x, 2=y, 2"},
  });
  LibState s;
  ASSERT_TRUE(s.run("seen = '' gsub('x=1', '(%w)=(%w)', function(a, b, c) seen = a .. '|' .. b .. '|' .. c end)").ok());
  EXPECT_EQ(s.eval("seen"), "x=1|x|1");
  EXPECT_EQ(s.eval("gsub('ab', 'a', function() error('in repl') end)"), "error: in repl");
  s.state.memory_limit = s.state.memory_used + 5;
  EXPECT_EQ(s.eval("gsub('aaa', 'a', 'xx')"), "error: memory budget of " +
                                                   std::to_string(s.state.memory_limit) + " bytes exhausted");
}

TEST(StdlibFormat, Rows) {
  expect_rows({
      {"format('%5d|%-5d|%05d', 42, 42, -3)", "   42|42   |000-3"},
      {"format('%+d % d', 5, 5)", "+5  5"},
      {"format('%x %X %o', 255, 255, 8)", "ff FF 10"},
      {"format('%x', -255), format('%x', -0.5), format('%d', -0.5)", "-ff, -0, 0"},
      {"format('%.1f', 0.25), format('%.1f', 0.35)", "0.2, 0.3"},
      {"format('%f', 1/0), format('%f', -1/0), format('%E', 1/0)", "inf, -inf, INF"},
      {"format('%f', 0/0) == 'NaN' or format('%f', 0/0) == '-NaN'", "1"},
      {"format('%e', 0), format('%.2e', 1234.5), format('%e', 0.00012), format('%.0e', 1234.5)",
       "0.000000e0, 1.23e3, 1.200000e-4, 1e3"},
      {"format('%E', 1234.5)", "1.234500E3"},
      {"format('%g', 100), format('%g', -1 / (1/0)), format('%g', 0.1), format('%G', 1e21), format('%g', 1e-7)",
       "100, -0, 0.1, 1000000000000000000000, 0.0000001"},
      {"format('%.3g', 2/3)", "0.6666666666666666"},
      {"format('%f', 2/3), format('%.0f', 2.5), format('%5.1f', 3.14159)", "0.666667, 2,   3.1"},
      {"format('%s %s', 'a')", "a nil"},
      {"format('%.2s', 'hello'), format('%s', {}), format('%5s', 'ab'), format('%-3s|', 'a')",
       "he, table,    ab, a  |"},
      {"format('%s', 12.5), format('%.1s', 12.5)", "12.5, 1"},
      {"format('%q', 'a\"\\n'), format('%q', nil), format('%q', 1/3)",
       "\"a\\\"\\n\", nil, 0.3333333333333333"},
      {"format('%q', 'a\\0\\r\\\\')", "\"a\\0\\r\\\\\""},
      {"format('%c', 65), format('%c', 321), format('%c', -1)", "A, A, " + std::string(1, '\0')},
      {"format('100%%'), format('%'), format('%5%')", "100%, %, %"},
      {"format('%y')", "121"},
      {"format('%d')", "error: bad argument #2 to `format' (number expected, got no value)"},
      {"format('%d %d', 1, {})", "error: bad argument #3 to `format' (number expected, got table)"},
      {"format()", "error: bad argument #1 to `format' (string expected, got no value)"},
      {"format({})", "error: bad argument #1 to `format' (string expected, got table)"},
      {"format(12)", "12"},
      {"format('%d', 2^70), format('%d', -2^70)", "9223372036854775807, -9223372036854775808"},
      {"format('%300000000d', 1)", "error: string of 300000000 bytes is too long (at most 268435456)"},
  });
}

TEST(StdlibFormat, KeepsBytes) {
  // Single-byte code page text passes through every conversion unchanged.
  expect_rows({
      {"format('%s', '\\228')", "\xE4"},
      {"format('\\228%s', 'x')", "\xE4x"},
      {"format('%c', 200)", "\xC8"},
      {"format('%q', 'K\\246ln')", "\"K\xF6ln\""},
      {"format('%-4s|', '\\228')", "\xE4   |"},
  });
}

TEST(StdlibFormat, ChargesWidthsBeforeBuilding) {
  LibState s;
  s.state.memory_limit = 100;
  EXPECT_EQ(s.eval("format('%200d', 1)"), "error: memory budget of 100 bytes exhausted");
  EXPECT_EQ(s.state.memory_used, 0u);
  EXPECT_EQ(s.eval("format('%.3d', 7)"), "7");
  EXPECT_EQ(s.state.memory_used, 3u);
  EXPECT_EQ(s.eval("format('%2d%s', 7, 'abc')"), " 7abc");
  EXPECT_EQ(s.state.memory_used, 3u + 5u);
}

}  // namespace
