#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "rw/core/fnv.hpp"

namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Fnv, PublishedSixtyFourBitValues) {
  EXPECT_EQ(rw_core::fnv1a64({}), 0xcbf29ce484222325ull);
  EXPECT_EQ(rw_core::fnv1a64(bytes("a")), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(rw_core::fnv1a64(bytes("foobar")), 0x85944171f73967e8ull);
  const std::array<std::uint8_t, 8> zeros{};
  EXPECT_EQ(rw_core::fnv1a64(zeros), 0xa8c7f832281a39c5ull);
  // Hashing in pieces continues the same hash.
  EXPECT_EQ(rw_core::fnv1a64(bytes("bar"), rw_core::fnv1a64(bytes("foo"))), rw_core::fnv1a64(bytes("foobar")));
}

}  // namespace
