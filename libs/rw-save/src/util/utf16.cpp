#include "util/utf16.hpp"

#include <string>

#include "rw/core/text.hpp"

namespace rw_save::util {

std::vector<std::uint16_t> utf16_units(std::string_view text) {
  const std::string clean = rw_core::lossy_utf8(text);
  std::vector<std::uint16_t> out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size();) {
    const auto b0 = static_cast<unsigned char>(clean[i]);
    const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

}  // namespace rw_save::util
