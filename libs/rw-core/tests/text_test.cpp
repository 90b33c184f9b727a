#include <gtest/gtest.h>

#include "rw/core/text.hpp"

TEST(Text, Utf8ValidationAndReplacement) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC0\xAF", false, r + r},              // overlong
      {"\xED\xA0\x80", false, r + r + r},      // surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // past U+10FFFF
      {"a\xE2\x82", false, "a" + r + r},       // cut short
      {"\xFF", false, r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rw_core::valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(rw_core::lossy_utf8(c.bytes), c.lossy) << c.bytes;
  }
  EXPECT_EQ(rw_core::trim(" \t\r\n x y \v\f"), "x y");
  EXPECT_EQ(rw_core::ascii_lower("AbC\xC3\x89"), "abc\xC3\x89");
}
