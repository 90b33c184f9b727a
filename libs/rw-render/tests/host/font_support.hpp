// A tiny font for overlay and marks tests: 4-texel cells, 'A' is a 2 × 2
// white block over a bar of 3 columns.
#pragma once

#include <vector>

#include "rw/render/host/font.hpp"

namespace rw_render::testing {

inline font::FontAtlas block_font() {
  std::vector<std::uint8_t> px(64 * 64 * 4, 0);
  const auto set = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t k = 'A' - 32, sx = (k % 16) * 4 + x, sy = (k / 16) * 4 + y;
    for (int b = 0; b < 4; ++b) px[(sy * 64 + sx) * 4 + b] = 255;
  };
  for (std::uint32_t x = 0; x < 3; ++x) set(x, 3);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 2; ++x) set(x, y);
  return font::FontAtlas::from_rgba("block", 64, 64, px).value();
}

}  // namespace rw_render::testing
