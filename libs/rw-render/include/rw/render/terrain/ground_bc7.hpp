// Block tools of the ground layer arrays: BC1 blocks re-expressed as BC2 or
// BC3 blocks and BC2 blocks as BC3 blocks without decoding their colour, the
// interpolated 8-byte alpha block, and the two BC7 producers of ground layers
// (a whole layer with its mip chain, and one flat colour).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "rw/image/block.hpp"

namespace rw_render::ground_bc7 {

using Block8 = std::array<std::uint8_t, 8>;
using Block16 = std::array<std::uint8_t, 16>;

// One BC1 block as a 16-byte block that always decodes as four colours: a
// BC2 block with `explicit_alpha`, else a BC3 block. Texels of a three-colour
// block's transparent index become fully transparent, all others opaque.
Block16 bc1_in_16(const Block8& bc1, bool explicit_alpha);
// One BC2 block as a BC3 block: each 4-bit alpha n becomes 17n.
Block16 bc2_in_bc3(const Block16& bc2);
// The interpolated alpha block (max, min, 3-bit indices) of 16 alpha values
// in texel order.
Block8 alpha8(const std::array<std::uint8_t, 16>& alphas);

// Level 0 and every plain mip level with both sides at least 4, each BC7
// encoded, with the alpha facts of level 0. Nothing for a side below 4 or a
// byte count other than width x height x 4.
std::optional<rw_image::BlockImage> encode(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height);

// A square BC7 image of one colour (RGBA8 word, red in the low byte) at
// `side` with its mip levels down to 4 x 4; nothing when BC7 cannot hold the
// colour exactly. A side below 4 gives an image without levels.
std::optional<rw_image::BlockImage> flat(std::uint32_t colour, std::uint32_t side);

}  // namespace rw_render::ground_bc7
