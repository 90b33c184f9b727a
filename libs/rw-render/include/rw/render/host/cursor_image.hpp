// The cursor picture an application hands to the window host: shared RGBA
// pixels with a hot spot. Plain data, no GPU or platform header, so the UI
// toolkit's cursor art can make it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace rw_render::live_window {

struct CursorImage {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // 4 bytes per pixel, rows top first
  std::uint64_t key = 0;  // equal keys mean the same picture
  std::uint16_t hot_x = 0;
  std::uint16_t hot_y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

}  // namespace rw_render::live_window
