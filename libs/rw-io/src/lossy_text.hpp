// Decoding of names read from outside into UTF-8 text, never failing:
// malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "rw/io/cursor.hpp"

namespace rw_io::lossy {

// UTF-8 with every maximal malformed subsequence replaced by U+FFFD.
std::string utf8(std::string_view bytes);
// UTF-16 (little- or big-endian) with unpaired surrogates and an odd last byte
// replaced by U+FFFD.
std::string utf16(ByteView bytes, bool big_endian);
// Windows-1252: every byte maps to a character; the five unassigned bytes of
// 0x80..0x9F map to the C1 controls of the same value.
std::string windows1252(ByteView bytes);

}  // namespace rw_io::lossy
