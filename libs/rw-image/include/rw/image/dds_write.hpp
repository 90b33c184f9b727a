// The DDS writer: an RGBA8 picture (or a ready mip chain) as a complete DDS
// file in memory, in DXT1, DXT3, DXT5 block form or as 32-bit BGRA.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/image/pixel.hpp"

namespace rw_image::dds_write {

enum class DdsWriteFormat : std::uint8_t { Dxt1 = 0, Dxt3 = 1, Dxt5 = 2, Bgra8 = 3 };

// One level of a mip chain: its size and RGBA8 texels, rows from the top.
struct Level {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes texels;
};

using Texels16 = std::array<std::array<std::uint8_t, 4>, 16>;

inline constexpr std::uint32_t kMaxSide = 32768;
inline constexpr std::size_t kMaxLevels = 32;

// Dxt5 when an alpha lies in 1..=254, else Dxt3 when an alpha is 0, else Dxt1.
DdsWriteFormat choose_format(ByteView texels);
// The whole file; with `mips` the chain of `mip_chain`, else the picture alone.
Result<Bytes> write_dds(ByteView texels, std::uint32_t width, std::uint32_t height, DdsWriteFormat format,
                        bool mips);
// Level 0 and its box-filtered halvings down to 1x1 (at most 32 levels).
Result<std::vector<Level>> mip_chain(ByteView texels, std::uint32_t width, std::uint32_t height);
// Checks a chain and writes the file.
Result<Bytes> encode_dds(const std::vector<Level>& levels, DdsWriteFormat format);

// The colour half of a DXT3 or DXT5 block (endpoints from the per-channel box).
std::array<std::uint8_t, 8> four_colour_block(const Texels16& texels);
std::array<std::uint8_t, 8> dxt1_block(const Texels16& texels);
std::array<std::uint8_t, 16> dxt3_block(const Texels16& texels);
std::array<std::uint8_t, 16> dxt5_block(const Texels16& texels);

// "dds write" errors: "{w}x{h} is outside the 1..=32768 texel bound" (limit)
// and a schema error with the given message.
Error too_big(std::uint32_t width, std::uint32_t height);
Error bad(std::string_view message);

}  // namespace rw_image::dds_write
