// Parses a DDS file, decodes its first level and reads it as a block image.
#include <cstddef>
#include <cstdint>

#include "rw/image/block.hpp"
#include "rw/image/dds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_image::ByteView bytes(data, size);
  auto dds = rw_image::Dds::parse(bytes);
  if (!dds.ok()) return 0;
  (void)dds->total_surface_bytes();
  auto img = dds->decode();
  if (img.ok() && img->rgba.size() != std::size_t{img->width} * img->height * 4) __builtin_trap();
  auto blocks = rw_image::BlockImage::from_dds(*dds);
  if (!blocks.ok()) return 0;
  auto decoded = blocks->decode_mip0();
  // The block walk and the DDS decoder agree on the first level.
  if (decoded.ok() && img.ok() && decoded->rgba != img->rgba) __builtin_trap();
  return 0;
}
