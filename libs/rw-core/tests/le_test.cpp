#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "rw/core/le.hpp"

namespace le = rw_core::le;

TEST(LittleEndian, LoadsStoresAndAppendsAgree) {
  const std::array<std::uint8_t, 10> b{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0x00, 0x80};
  EXPECT_EQ(le::u16(b.data()), 0x0201u);
  EXPECT_EQ(le::u32(b.data()), 0x04030201u);
  EXPECT_EQ(le::u64(b.data()), 0x8807060504030201ull);  // the top byte's high bit is kept
  EXPECT_EQ(le::u16(b, 8), 0x8000u);
  EXPECT_EQ(le::u32(b, 6), 0x80008807u);
  const std::array<std::uint8_t, 4> one{0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(le::f32(one, 0), 1.0f);

  std::array<std::uint8_t, 14> stored{};
  le::store16(stored.data(), 0xBEEF);
  le::store32(stored.data() + 2, 0xDEADBEEF);
  le::store64(stored.data() + 6, 0x0123456789ABCDEFull);
  std::vector<std::uint8_t> appended;
  le::put16(appended, 0xBEEF);
  le::put32(appended, 0xDEADBEEF);
  le::put64(appended, 0x0123456789ABCDEFull);
  EXPECT_EQ(appended, std::vector<std::uint8_t>(stored.begin(), stored.end()));
  EXPECT_EQ(le::u16(appended, 0), 0xBEEFu);
  EXPECT_EQ(le::u32(appended, 2), 0xDEADBEEFu);
  EXPECT_EQ(le::u64(appended, 6), 0x0123456789ABCDEFull);
}

TEST(LittleEndian, WriterSaturatesCounts) {
  le::Writer w(16);
  w.u16(1);
  w.count(std::size_t{1} << 40);
  w.count(7);
  w.f32(-2.0f);
  w.bytes(std::array<std::uint8_t, 2>{9, 8});
  const auto out = w.take();
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(le::u32(out, 2), 0xFFFFFFFFu);
  EXPECT_EQ(le::u32(out, 6), 7u);
  EXPECT_EQ(le::f32(out, 10), -2.0f);
  EXPECT_EQ(out[14], 9);
  EXPECT_EQ(out[15], 8);
}
