#include "util/rows.hpp"

#include <algorithm>


namespace rw_ui::util {

void reverse_rows(rw_image::DecodedImage& image) {
  const std::uint64_t row = std::uint64_t{image.width} * 4;
  if (image.width == 0 || image.rgba.size() != row * image.height) return;
  auto* const data = image.rgba.data();
  for (std::uint64_t top = 0, bottom = image.height; top + 1 < bottom; ++top) {
    --bottom;
    std::swap_ranges(data + top * row, data + (top + 1) * row, data + bottom * row);
  }
}

std::optional<Texture> texture_of(rw_image::DecodedImage image, bool from_dds) {
  if (from_dds) reverse_rows(image);
  return Texture::from_rgba(image.width, image.height, std::move(image.rgba));
}

}  // namespace rw_ui::util
