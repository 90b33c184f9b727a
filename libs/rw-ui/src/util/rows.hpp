// Picture helpers shared by the texture loaders.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rw/image/pixel.hpp"
#include "rw/ui/art/texture.hpp"

namespace rw_ui::util {

// Reverses the order of the rows of a whole RGBA picture (the last row
// becomes the first); leaves a picture of zero width or a wrong byte count
// alone.
void reverse_rows(rw_image::DecodedImage& image);

// Whether a texture path names a DDS file, whose rows the UI reads bottom up.
inline bool is_dds_path(std::string_view path) { return path.ends_with(".dds"); }

// The texture of a decoded picture, its rows reversed first when it came
// from a DDS file; nothing when the texture refuses the size.
std::optional<Texture> texture_of(rw_image::DecodedImage image, bool from_dds);

}  // namespace rw_ui::util
