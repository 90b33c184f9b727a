// Half floats (IEEE binary16) as 16-bit words, for textures the GPU reads as
// 16-bit floats. Each converter is named by its rounding rule.
#pragma once

#include <cstdint>

namespace rw_render::half {

// Rounds to the nearest half (ties to even); a magnitude of 65504 or more
// becomes the largest finite half with its sign, never infinity; NaN becomes
// 0x7E00.
std::uint16_t nearest_saturating(float value);

}  // namespace rw_render::half
