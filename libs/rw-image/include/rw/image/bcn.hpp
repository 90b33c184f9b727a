// Block decoders for BC4, BC5 and BC7. Each takes the blocks of a band of block
// rows (row-major, 8 bytes a block for BC4, 16 for BC5 and BC7), the band's
// width and texel-row count, and fills one 0xAARRGGBB value per texel, or
// returns the text of its failure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rw/image/pixel.hpp"

namespace rw_image::bcn {

using Failure = std::optional<std::string>;

Failure decode_bc4(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out);
Failure decode_bc5(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out);
Failure decode_bc7(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out);

// One 16-byte BC7 block as 16 texels R, G, B, A in row-major order.
std::array<std::array<std::uint8_t, 4>, 16> bc7_block(const std::uint8_t* block);

}  // namespace rw_image::bcn
