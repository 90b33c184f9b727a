#include "util/env.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

#include "rw/core/text.hpp"

namespace rw_render::util {

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  text = rw_core::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars would take a sign of its own; only digits may follow.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> env_decimal(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (!rw_core::valid_utf8(text)) return std::nullopt;
  return parse_decimal(text);
}

}  // namespace rw_render::util
