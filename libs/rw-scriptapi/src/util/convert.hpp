// Number and text conversions shared by the layouts and their tests' peers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/save/text.hpp"

namespace rw_scriptapi::util {

// Truncated toward zero and clamped to the signed 64-bit range; NaN is 0.
std::int64_t clamp_i64(double v) noexcept;
// Clamped to 0..top and truncated toward zero; NaN is 0.
std::uint64_t clamp_unsigned(double v, std::uint64_t top) noexcept;
// UTF-8 text as a saved UTF-16 text; invalid bytes become U+FFFD.
rw_save::WStr wstr_of(std::string_view text);

}  // namespace rw_scriptapi::util
