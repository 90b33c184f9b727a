#include "rw/image/detect.hpp"

#include <algorithm>

#include "rw/image/dds.hpp"
#include "rw/image/tga.hpp"

namespace rw_image {

namespace {

constexpr std::uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The failure of decode and probe_shape for a PNG or an unknown file.
Error not_decodable(std::optional<PictureKind> kind) {
  if (kind == PictureKind::Png) {
    return Error(ErrorKind::Unsupported, {"png", "recognised but not decoded by rw-image"});
  }
  return Error(ErrorKind::Parse, {"image", "no known texture signature"});
}

}  // namespace

std::optional<PictureKind> detect(ByteView b) {
  if (b.size() < 4) return std::nullopt;
  if (b[0] == 'D' && b[1] == 'D' && b[2] == 'S' && b[3] == ' ') return PictureKind::Dds;
  if (b.size() < 8) return std::nullopt;
  if (std::equal(b.begin(), b.begin() + 8, kPng)) return PictureKind::Png;
  if (looks_like_tga(b)) return PictureKind::Tga;
  return std::nullopt;
}

Result<DecodedImage> decode(ByteView bytes) {
  auto kind = detect(bytes);
  if (kind == PictureKind::Dds) {
    RW_TRY_ASSIGN(Dds dds, Dds::parse(bytes));
    return dds.decode();
  }
  if (kind == PictureKind::Tga) {
    RW_TRY_ASSIGN(Tga tga, Tga::parse(bytes));
    return tga.decode();
  }
  return not_decodable(kind);
}

Result<Shape> probe_shape(ByteView bytes) {
  auto kind = detect(bytes);
  if (kind == PictureKind::Dds) {
    RW_TRY_ASSIGN(Dds dds, Dds::parse(bytes));
    RW_TRY_ASSIGN(PixelFormat format, dds.pixel_format());
    return Shape{format, std::max<std::uint32_t>(1, dds.header.width), std::max<std::uint32_t>(1, dds.header.height)};
  }
  if (kind == PictureKind::Tga) {
    RW_TRY_ASSIGN(Tga tga, Tga::parse(bytes));
    return Shape{tga.format(), tga.header.width, tga.header.height};
  }
  return not_decodable(kind);
}

Result<ShapeAlpha> probe_ktx2_shape_alpha(ByteView bytes) {
  RW_TRY_ASSIGN(Ktx2Shape shape, Ktx2Image::shape_with_alpha(bytes));
  return ShapeAlpha{shape.format.pixel_format(), shape.width, shape.height, shape.alpha};
}

}  // namespace rw_image
