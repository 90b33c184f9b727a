// The checks every back end makes on a cursor picture before the window
// system sees it.
#pragma once

#include <cstdint>
#include <span>

#include "rw/core/result.hpp"

namespace rw_platform::detail {

// Largest cursor edge accepted, in pixels: far above what window systems
// show, and small enough that sizes and row lengths stay in range.
inline constexpr std::uint32_t kMaxCursorEdge = 4096;

// An error of kind unsupported with the reason when the picture cannot be a
// cursor: an empty or oversized picture, a pixel buffer of the wrong length,
// or a hotspot outside the picture.
rw_core::Status check_cursor_picture(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t hot_x, std::uint32_t hot_y);

}  // namespace rw_platform::detail
