#include "util/cursor_picture.hpp"

#include "rw/core/text.hpp"

namespace rw_platform::detail {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

rw_core::Status check_cursor_picture(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t hot_x, std::uint32_t hot_y) {
  if (width == 0 || height == 0) {
    return Error(ErrorKind::Unsupported, cat("a cursor picture of ", width, " × ", height, " pixels is empty"));
  }
  if (width > kMaxCursorEdge || height > kMaxCursorEdge) {
    return Error(ErrorKind::Unsupported, cat("a cursor picture of ", width, " × ", height,
                                             " pixels is larger than ", kMaxCursorEdge, " pixels on a side"));
  }
  const std::uint64_t need = std::uint64_t{width} * height * 4;
  if (rgba.size() != need) {
    return Error(ErrorKind::Unsupported, cat("a cursor picture of ", width, " × ", height, " pixels needs ", need,
                                             " bytes of RGBA, not ", rgba.size()));
  }
  if (hot_x >= width || hot_y >= height) {
    return Error(ErrorKind::Unsupported,
                 cat("the cursor hotspot (", hot_x, ", ", hot_y, ") lies outside its ", width, " × ", height, " picture"));
  }
  return rw_core::ok();
}

}  // namespace rw_platform::detail
