#include "rw/core/unicode_space.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(UnicodeSpace, TrimsWhiteSpaceOfEveryKindAtBothEndsOnly) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  name  ", "name"},
      {"\xC2\xA0name\xE3\x80\x80", "name"},           // no-break space, ideographic space
      {"\xE2\x80\x83" "a b\xE2\x80\xA8", "a b"},       // em space, line separator; inner space kept
      {"\xC2\x85x\xE1\x9A\x80", "x"},                  // next line, ogham space mark
      {"\xE2\x80\x8Bname", "\xE2\x80\x8Bname"},       // zero-width space is not white space
      {"\xFF name \xFE", "\xFF name \xFE"},           // invalid bytes count as text
      {" \xC2", "\xC2"},                               // a cut sequence at the end stays
  };
  for (const Case& c : cases) EXPECT_EQ(rw_core::trim_unicode_space(c.in), c.out) << c.in;
}

}  // namespace
