// The picture front: detection, decoding and the shape probes.
#include <cstddef>
#include <cstdint>

#include "rw/image/detect.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_image::ByteView bytes(data, size);
  auto kind = rw_image::detect(bytes);
  auto shape = rw_image::probe_shape(bytes);
  auto img = rw_image::decode(bytes);
  if (img.ok()) {
    // A decoded picture has a shape of the same format and size.
    if (!kind || !shape.ok() || shape->format != img->format || shape->width != img->width ||
        shape->height != img->height) {
      __builtin_trap();
    }
  }
  (void)rw_image::probe_ktx2_shape_alpha(bytes);
  return 0;
}
