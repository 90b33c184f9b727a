#include <gtest/gtest.h>

#include "rw/io/cursor.hpp"

using rw_io::Cursor;

namespace {
std::vector<std::uint8_t> seq(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}
}  // namespace

TEST(Cursor, ReadsLittleEndianAndAdvances) {
  const std::uint8_t b[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB};
  Cursor c(b);
  EXPECT_EQ(c.u8().value(), 0x01);
  EXPECT_EQ(c.u16().value(), 0x1234);
  EXPECT_EQ(c.u32().value(), 0x12345678u);
  EXPECT_EQ(c.f32().value(), 1.0f);
  auto v = c.bytes(2).value();
  EXPECT_EQ(v.data(), b + 11);  // a view, not a copy
  EXPECT_EQ(v.size(), 2u);
  EXPECT_TRUE(c.at_end());
  EXPECT_TRUE(c.bytes(0).ok());
}

TEST(Cursor, ShortReadNamesOffsetAndLeavesPosition) {
  auto data = seq(18);
  Cursor c(data);
  ASSERT_TRUE(c.seek(16).ok());
  auto r = c.u32();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "rw error [parse]: read bytes at offset 0x10: need 4 bytes, 2 remaining");
  EXPECT_EQ(c.pos(), 16u);
  EXPECT_EQ(c.u16().value(), 0x1110);

  EXPECT_EQ(c.u8().error().context(), (std::vector<std::string>{"read bytes at offset 0x12", "need 1 bytes, 0 remaining"}));

  auto one = seq(1);
  Cursor d(one);
  EXPECT_FALSE(d.u16().ok());
  EXPECT_EQ(d.pos(), 0u);
  EXPECT_TRUE(d.u8().ok());
}

TEST(Cursor, SeekAndSkipErrors) {
  auto data = seq(44);
  Cursor c(data);
  EXPECT_TRUE(c.seek(44).ok());
  EXPECT_FALSE(c.u8().ok());
  EXPECT_EQ(c.seek(45).error().context(),
            (std::vector<std::string>{"read seek at offset 0x2d", "need 45 bytes, 0 remaining"}));
  ASSERT_TRUE(c.seek(32).ok());
  EXPECT_EQ(c.skip(480).error().context(),
            (std::vector<std::string>{"read seek at offset 0x200", "need 512 bytes, 12 remaining"}));
  EXPECT_EQ(c.pos(), 32u);
  EXPECT_EQ(c.skip(SIZE_MAX).error().context(),
            (std::vector<std::string>{"read skip at offset 0x20", "need " + std::to_string(SIZE_MAX) + " bytes, 12 remaining"}));
  EXPECT_EQ(c.bytes(SIZE_MAX).error().context()[0], "read bytes at offset 0x20");
  EXPECT_EQ(c.pos(), 32u);
}

TEST(Cursor, ReaderIsTheSameReaderWithShortReadError) {
  auto data = seq(30);
  rw_io::Reader r(data, 28);
  auto e = r.u32();
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error(), rw_io::short_read(28, 4, 2));
  EXPECT_EQ(e.error().display(), "rw error [parse]: read bytes at offset 0x1c: need 4 bytes, 2 remaining");
  // A start position beyond the end reports nothing remaining.
  rw_io::Reader past(data, 40);
  EXPECT_EQ(past.u8().error(), rw_io::short_read(40, 1, 0));
}

TEST(Utf16, UnitsAndDecoding) {
  const std::uint8_t odd[] = {1, 2, 3};
  EXPECT_EQ(rw_io::utf16le_units(odd).error().display(), "rw error [parse]: utf-16le payload of 3 bytes is odd");
  EXPECT_TRUE(rw_io::utf16le_units({}).value().empty());

  struct Case {
    std::vector<std::uint16_t> units;
    std::string text;
    bool lossy;
  };
  const Case cases[] = {
      {{0x0041, 0xD800, 0x0042}, "A\xEF\xBF\xBD" "B", true},      // lone high surrogate, next unit kept
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", false},              // pair
      {{0xDC00, 0x0043}, "\xEF\xBF\xBD" "C", true},               // lone low surrogate
      {{0x0044, 0xD83D}, "D\xEF\xBF\xBD", true},                  // high surrogate at the end
      {{0x00E9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC", false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes;
    for (auto u : c.units) {
      bytes.push_back(static_cast<std::uint8_t>(u));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    auto d = rw_io::utf16le_decode(bytes).value();
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.units, c.units);
    EXPECT_EQ(d.lossy, c.lossy);
  }
}
