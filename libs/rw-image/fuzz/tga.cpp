// Parses and decodes a TGA file.
#include <cstddef>
#include <cstdint>

#include "rw/image/tga.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_image::ByteView bytes(data, size);
  (void)rw_image::looks_like_tga(bytes);
  auto tga = rw_image::Tga::parse(bytes);
  if (!tga.ok()) return 0;
  if (tga->header.encode() != rw_image::Bytes(data, data + 18)) __builtin_trap();
  auto img = tga->decode();
  if (img.ok() && img->rgba.size() != std::size_t{img->width} * img->height * 4) __builtin_trap();
  return 0;
}
