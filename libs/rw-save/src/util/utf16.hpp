// UTF-8 text written as the UTF-16 code units that save texts store.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rw_save::util {

// The UTF-16 units of UTF-8 text: a pair for each character beyond the basic
// plane; bytes that are not valid UTF-8 become U+FFFD first.
std::vector<std::uint16_t> utf16_units(std::string_view text);

}  // namespace rw_save::util
