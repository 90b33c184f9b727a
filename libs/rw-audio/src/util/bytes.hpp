// Byte and number helpers shared by the library's readers and renderers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "rw/core/le.hpp"

namespace rw_audio::util {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t le16(Bytes b, std::size_t at) { return rw_core::le::u16(b, at); }
inline std::uint32_t le32(Bytes b, std::size_t at) { return rw_core::le::u32(b, at); }

// Whether the bytes at `at` are `text` (false when they run past the end).
inline bool bytes_are(Bytes b, std::size_t at, std::string_view text) {
  return at <= b.size() && b.size() - at >= text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

// Whether `text` lies wholly within the first `limit` bytes.
inline bool contains_within(Bytes b, std::size_t limit, std::string_view text) {
  const auto head = b.first(std::min(limit, b.size()));
  return std::search(head.begin(), head.end(), text.begin(), text.end()) != head.end();
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Appends samples as little-endian byte pairs.
inline void append_le16(std::vector<std::uint8_t>& out, const std::int16_t* samples, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count * 2);
  std::uint8_t* p = out.data() + at;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    p[2 * i] = static_cast<std::uint8_t>(v);
    p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

// Rounds half away from zero and saturates to the 16-bit range; not-a-number
// gives 0.
inline std::int16_t round_to_i16(double value) {
  if (!(value > -32768.5)) return std::isnan(value) ? 0 : -32768;
  if (!(value < 32767.5)) return 32767;
  // Within range the whole part is exact and so is the remainder.
  const int whole = static_cast<int>(value);
  const double rest = value - whole;
  return static_cast<std::int16_t>(whole + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0));
}

}  // namespace rw_audio::util
