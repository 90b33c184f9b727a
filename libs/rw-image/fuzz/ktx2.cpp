// Reads a KTX2 texture and its keys, decodes its first level when it is
// small, and writes it back.
#include <cstddef>
#include <cstdint>

#include "rw/image/ktx2.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_image::ByteView bytes(data, size);
  (void)rw_image::alpha_of(bytes);
  (void)rw_image::verdicts_of(bytes);
  (void)rw_image::Ktx2Image::shape_with_alpha(bytes);
  (void)rw_image::Ktx2Image::parse_mip0(bytes);
  auto img = rw_image::Ktx2Image::parse(bytes);
  if (!img.ok()) return 0;
  auto written = img->write(1);
  if (!written.ok()) __builtin_trap();
  auto back = rw_image::Ktx2Image::parse(*written);
  if (!back.ok() || back->levels != img->levels || back->alpha != img->alpha) __builtin_trap();
  if (std::uint64_t{img->width} * img->height <= (1u << 20)) {
    auto blocks = std::move(*img).into_block_image();
    if (!blocks.decode_mip0().ok()) __builtin_trap();
  }
  return 0;
}
