// Unicode white space in UTF-8 text.
#pragma once

#include <string_view>

namespace rw_core {

// The text without Unicode white space (the characters of the White_Space
// property) at either end. Bytes that are not valid UTF-8 count as text.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace rw_core
