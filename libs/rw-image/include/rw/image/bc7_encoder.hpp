// The system's own BC7 block compressor. It fits endpoints along each subset's
// principal axis, refines them by least squares as often as the profile asks,
// ranks the partitions of the subset modes by an estimate and encodes the
// best of them fully. Deterministic: the same picture and profile always give
// the same bytes, whatever the thread count.
#pragma once

#include <array>
#include <cstdint>

#include "rw/image/bc_encode.hpp"

namespace rw_image::bc7_encoder {

using bc_encode::Bc7Profile;
using bc_encode::Bc7Surface;
using bc_encode::Texels16;

// One 4x4 block (texels row-major) as a 16-byte BC7 block. A block whose 16
// texels are one colour decodes as exactly that colour (alpha 255 when the
// profile ignores alpha) whenever the profile allows modes 4 and 5.
std::array<std::uint8_t, 16> encode_block(const Texels16& texels, const Bc7Profile& profile);

// Every block of a surface, block rows top to bottom, on `threads` threads
// (0: one per available processor). A surface shorter than width x height
// texels reads its missing texels as opaque black.
Bytes compress(const Bc7Profile& profile, const Bc7Surface& surface, unsigned threads = 0);

// `compress` as the callable `bc_encode::encode_bc7` takes.
bc_encode::Bc7Compressor compressor(unsigned threads = 0);

}  // namespace rw_image::bc7_encoder
