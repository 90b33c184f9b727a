// Environment switches and numbers as the renderer reads them: presence
// tests, and unsigned decimal numbers read afresh on every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rw_render::util {

// Whether the variable is set, with any value (the empty text included).
bool env_present(const char* name);

// An unsigned decimal number: white space around it is trimmed and one
// leading "+" is allowed. Empty text, any other character or a value past
// the u64 range gives none.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// The variable parsed as above; an unset variable, text that is not valid
// UTF-8 or a value that does not parse gives none (the caller's default).
std::optional<std::uint64_t> env_decimal(const char* name);

}  // namespace rw_render::util
