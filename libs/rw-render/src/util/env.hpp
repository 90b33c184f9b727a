// Reading the process environment: a variable's text, and the unsigned
// decimal form that numeric switches accept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "rw/core/text.hpp"

namespace rw_render::util {

// The variable's text; none when it is absent or not valid UTF-8.
inline std::optional<std::string_view> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  const std::string_view text(v);
  if (!rw_core::valid_utf8(text)) return std::nullopt;
  return text;
}

// Whether the variable exists, whatever its value.
inline bool env_present(const char* name) { return std::getenv(name) != nullptr; }

// Whether the variable's text is exactly `value`.
inline bool env_is(const char* name, std::string_view value) {
  const auto text = env_text(name);
  return text && *text == value;
}

// An optional "+" and then one or more decimal digits, nothing else, within
// u64; none for anything else (empty, a lone sign, "-", blanks, overflow).
inline std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

// The same within u32.
inline std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  const auto v = parse_decimal_u64(text);
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

}  // namespace rw_render::util
