// The front of the picture library: recognising a picture file, decoding it to
// RGBA8 and reporting its format and size without decoding.
#pragma once

#include <cstdint>
#include <optional>

#include "rw/image/ktx2.hpp"
#include "rw/image/pixel.hpp"

namespace rw_image {

enum class PictureKind : std::uint8_t { Dds, Tga, Png };

std::optional<PictureKind> detect(ByteView bytes);
Result<DecodedImage> decode(ByteView bytes);

struct Shape {
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
Result<Shape> probe_shape(ByteView bytes);

struct ShapeAlpha {
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  AlphaClass alpha;
};
Result<ShapeAlpha> probe_ktx2_shape_alpha(ByteView bytes);

}  // namespace rw_image
