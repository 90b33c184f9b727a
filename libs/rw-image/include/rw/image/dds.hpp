// DDS pictures: the header reader, the pixel-format decision, the size rules,
// the decoder of the first level into RGBA8 and the BC1-BC3 block decoders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rw/image/pixel.hpp"

namespace rw_image {

struct Dx10Header {
  std::uint32_t dxgi_format = 0;
  std::uint32_t resource_dimension = 0;
  std::uint32_t misc_flag = 0;
  std::uint32_t array_size = 0;
  std::uint32_t misc_flags2 = 0;

  // Nothing when fewer than 20 bytes are given.
  static std::optional<Dx10Header> parse(ByteView bytes);
  bool operator==(const Dx10Header&) const = default;
};

struct DdsPixelFormat {
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
  std::array<std::uint8_t, 4> four_cc{};
  std::uint32_t rgb_bit_count = 0;
  std::uint32_t r_mask = 0;
  std::uint32_t g_mask = 0;
  std::uint32_t b_mask = 0;
  std::uint32_t a_mask = 0;
  bool operator==(const DdsPixelFormat&) const = default;
};

struct DdsHeader {
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t pitch_or_linear_size = 0;
  std::uint32_t depth = 0;
  std::uint32_t mip_map_count = 0;
  std::array<std::uint32_t, 11> reserved1{};
  DdsPixelFormat pixel_format;
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  std::uint32_t caps3 = 0;
  std::uint32_t caps4 = 0;
  std::uint32_t reserved2 = 0;
  std::optional<Dx10Header> dx10;

  // The header as stored, without the magic: 124 bytes, 144 with DX10.
  Bytes encode() const;
  bool operator==(const DdsHeader&) const = default;
};

inline constexpr std::uint32_t kDdsCubeMap = 0x200;  // caps2 bit
inline constexpr std::uint32_t kDdsMaxDimension = 32768;
inline constexpr std::uint64_t kDdsMaxTexels = 268'435'456;  // 16384 x 16384
inline constexpr std::uint32_t kMaxMipLevels = 32;

// A parsed DDS file; borrows the caller's bytes.
struct Dds {
  ByteView file;
  ByteView data;  // the pixel data after the header(s)
  DdsHeader header;

  static Result<Dds> parse(ByteView bytes);
  Result<PixelFormat> pixel_format() const;
  // The byte size of the whole mip chain of every face (saturating).
  Result<std::uint64_t> total_surface_bytes() const;
  Result<DecodedImage> decode() const;
  bool is_cube_map() const { return (header.caps2 & kDdsCubeMap) != 0; }
  // max(1, mip-map count)
  std::uint32_t level_count() const { return header.mip_map_count == 0 ? 1 : header.mip_map_count; }
};

using Texel = std::array<std::uint8_t, 4>;
using Block = std::array<Texel, 16>;
using BlockDecoder = std::optional<Block> (*)(ByteView);

// The 16 texels of one 4x4 block, row-major; nothing when the slice is short.
std::optional<Block> bc1_block(ByteView bytes);
std::optional<Block> bc2_block(ByteView bytes);
std::optional<Block> bc3_block(ByteView bytes);
// The eight alpha values of a BC3 alpha block (also BC4's palette rule).
std::array<std::uint8_t, 8> bc3_alpha_palette(std::uint8_t a0, std::uint8_t a1);

// The block-grid walk: decodes every block of a width x height level into
// `out` (RGBA8); edge blocks are clipped.
Status decode_blocks(ByteView data, std::uint32_t width, std::uint32_t height, std::size_t block_size,
                     BlockDecoder decoder, std::span<std::uint8_t> out);
// Writes one decoded block at texel (x, y), clipped to the picture and buffer.
void put_block(std::span<std::uint8_t> out, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y, const Block& block);
Status decode_masked(ByteView data, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                     std::uint32_t r_mask, std::uint32_t g_mask, std::uint32_t b_mask, std::uint32_t a_mask,
                     std::span<std::uint8_t> out);

// The byte size of one level; nothing without a DDS size rule or on overflow.
std::optional<std::uint64_t> surface_bytes_for(std::uint32_t width, std::uint32_t height, PixelFormat format);
// Printable FourCC bytes as they stand, otherwise as hexadecimal digits.
std::string label_four_cc(ByteView bytes);

// The "dds" truncation error: "truncated: need {} bytes, have {}".
Error dds_truncated(std::uint64_t need, std::uint64_t have);

}  // namespace rw_image
