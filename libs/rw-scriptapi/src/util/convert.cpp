#include "util/convert.hpp"

#include <cmath>

#include "rw/core/text.hpp"

namespace rw_scriptapi::util {

std::int64_t clamp_i64(double v) noexcept {
  if (std::isnan(v)) return 0;
  // 2^63 is the first double above the range; -2^63 is exactly representable.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(v);
}

std::uint64_t clamp_unsigned(double v, std::uint64_t top) noexcept {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= static_cast<double>(top)) return top;
  return static_cast<std::uint64_t>(v);
}

rw_save::WStr wstr_of(std::string_view text) {
  const std::string clean = rw_core::lossy_utf8(text);
  rw_save::WStr out;
  out.units.reserve(clean.size());
  std::size_t i = 0;
  while (i < clean.size()) {
    const std::size_t n = rw_core::utf8_sequence_length(clean, i);
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(clean[i + k])); };
    std::uint32_t c = 0;
    if (n <= 1) {
      c = b(0);
    } else if (n == 2) {
      c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    } else if (n == 3) {
      c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    } else {
      c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.units.push_back(static_cast<std::uint16_t>(0xD800 | (c >> 10)));
      out.units.push_back(static_cast<std::uint16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out.units.push_back(static_cast<std::uint16_t>(c));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace rw_scriptapi::util
