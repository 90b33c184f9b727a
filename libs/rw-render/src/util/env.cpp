#include "util/env.hpp"

#include "rw/core/text.hpp"

namespace rw_render::util {

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  return parse_decimal_u64(rw_core::trim(text));
}

std::optional<std::uint64_t> env_decimal(const char* name) {
  const auto text = env_text(name);
  if (!text) return std::nullopt;
  return parse_decimal(*text);
}

}  // namespace rw_render::util
