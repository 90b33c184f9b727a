// Small text helpers for building messages: concatenation of texts and
// integers, and the hexadecimal forms that error lines use.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace rw_core {

// Appends the UTF-8 form of one Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// White space (space, tab, line feed, carriage return, form feed, vertical
// tab) removed from both ends.
std::string_view trim(std::string_view text);

// ASCII capitals folded to small letters; other bytes kept.
std::string ascii_lower(std::string_view text);

// Length of the valid UTF-8 sequence at text[i] (1 to 4), or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// Whether the bytes are valid UTF-8.
bool valid_utf8(std::string_view text);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// Lower-case hexadecimal without leading zeros ("10" for 16, "0" for 0).
std::string hex(std::uint64_t value);
// Lower-case hexadecimal padded with zeros to at least `width` digits.
std::string hex_padded(std::uint64_t value, int width);

namespace detail {
inline void cat_one(std::string& out, std::string_view s) { out += s; }
inline void cat_one(std::string& out, const char* s) { out += s; }
inline void cat_one(std::string& out, const std::string& s) { out += s; }
inline void cat_one(std::string& out, char c) { out += c; }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
void cat_one(std::string& out, T value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}
}  // namespace detail

// cat("chunk ", 3, " of ", name): texts as they stand, integers in decimal.
template <class... Args>
std::string cat(const Args&... args) {
  std::string out;
  (detail::cat_one(out, args), ...);
  return out;
}

}  // namespace rw_core
