#include "text_util.hpp"

#include <charconv>
#include <cstdint>

#include "rw/core/debug.hpp"
#include "rw/core/decimal.hpp"

namespace rw_assets {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// The code point starting at byte i of well-formed UTF-8, and its length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + len > s.size()) {
    len = 1;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Start of the code point that ends just before byte `end`.
std::size_t start_before(std::string_view s, std::size_t end) {
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t a = 0;
  std::size_t len = 0;
  while (a < text.size() && is_unicode_space(decode_at(text, a, len))) a += len;
  std::size_t b = text.size();
  while (b > a) {
    const std::size_t s = start_before(text, b);
    if (!is_unicode_space(decode_at(text, s, len))) break;
    b = s;
  }
  return text.substr(a, b - a);
}

std::optional<float> parse_finite_f32(std::string_view text) {
  const auto numeral = rw_core::scan_decimal(text);
  if (!numeral || numeral->end != text.size()) return std::nullopt;
  float value = 0;
  const auto res = std::from_chars(text.data() + numeral->digits_at, text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    if (numeral->overflows()) return std::nullopt;
    return numeral->negative ? -0.0f : 0.0f;
  }
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return numeral->negative ? -value : value;
}

std::string show(float value) {
  std::string out;
  rw_core::debug::write_display_f32(out, value);
  return out;
}

}  // namespace rw_assets
