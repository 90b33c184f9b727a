// Reading the 4x4 block of a level whose partial edge blocks repeat the last
// column and row; texels past the end of the buffer read as `fill`.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "rw/image/pixel.hpp"

namespace rw_image::detail {

using Texel4 = std::array<std::uint8_t, 4>;

// Texel (min(x, width - 1), min(y, height - 1)); width and height are at least 1.
inline Texel4 clamped_texel(ByteView texels, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                            std::uint32_t y, Texel4 fill) {
  std::uint64_t at = (std::uint64_t{std::min(y, height - 1)} * width + std::min(x, width - 1)) * 4;
  Texel4 t = fill;
  for (std::uint64_t c = 0; c < 4 && at + c < texels.size(); ++c) t[c] = texels[at + c];
  return t;
}

inline std::array<Texel4, 16> gather_block(ByteView texels, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t bx, std::uint32_t by, Texel4 fill) {
  std::array<Texel4, 16> out{};
  for (std::uint32_t k = 0; k < 16; ++k) {
    out[k] = clamped_texel(texels, width, height, 4 * bx + k % 4, 4 * by + k / 4, fill);
  }
  return out;
}

}  // namespace rw_image::detail
