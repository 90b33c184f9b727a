// Small byte-text helpers shared by the runtime's sources.
#pragma once

#include <string>
#include <string_view>
#include "rw/core/text.hpp"

namespace rw_lua::detail {

// ASCII white space as text trimming sees it.
inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

using rw_core::trim;

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace rw_lua::detail
