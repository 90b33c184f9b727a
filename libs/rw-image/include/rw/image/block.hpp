// Block images: textures kept in their GPU block form with every mip level,
// their alpha flags, the decode of the first level into RGBA8 and the
// conversion into a KTX2 file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rw/image/dds.hpp"
#include "rw/image/pixel.hpp"

namespace rw_image {

struct BlockSurface {
  Bytes bytes;  // the level's blocks in row-major block order
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct BlockImage {
  std::vector<BlockSurface> levels;  // level 0 first
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_transparent = false;  // a texel of level 0 has alpha 0
  bool has_opaque = false;       // ... alpha 255
  bool has_partial = false;      // ... alpha strictly between

  static Result<BlockImage> parse(ByteView dds_file);
  static Result<BlockImage> from_dds(const Dds& dds);
  Result<DecodedImage> decode_mip0() const;
  // The memory every level's blocks take.
  std::uint64_t bytes() const;
};

struct AlphaFlags {
  bool transparent = false;
  bool opaque = false;
  bool partial = false;
  bool operator==(const AlphaFlags&) const = default;
};

// 8 for BC1 and BC4, 16 for BC2, BC3, BC5 and BC7, 0 otherwise.
std::size_t block_size(PixelFormat format);

// The alpha flags of level 0's blocks (BC1, BC2, BC3).
Result<AlphaFlags> alpha_coverage(ByteView bytes, std::uint32_t width, std::uint32_t height, PixelFormat format);

// A KTX2 file of a BC4, BC5 or BC7 block image at the given zstd level.
Result<Bytes> blocks_to_ktx2(const BlockImage& image, int zstd_level);

// Decodes a band of BC4, BC5 or BC7 block rows into its RGBA8 slice.
Status decode_rows(PixelFormat format, ByteView blocks, std::uint32_t width, std::uint32_t rows,
                   std::span<std::uint8_t> out);

// One band of a banded decode: its block data, texel rows and output slice.
struct Band {
  ByteView blocks;
  std::uint32_t rows = 0;
  std::span<std::uint8_t> out;
};

// Cuts a level of `width` x `height` texels into bands of ceil(block rows /
// workers) block rows each.
std::vector<Band> cut_bands(ByteView blocks, std::size_t block_size, std::uint32_t width, std::uint32_t height,
                            std::size_t workers, std::span<std::uint8_t> out);
// Decodes the bands on one scoped thread each; the first failing band (in
// order) gives the result.
Status decode_modern_on(PixelFormat format, std::uint32_t width, std::span<const Band> bands);
// The worker count for a BC4, BC5 or BC7 level (at most 8, and 1 below 65,536 texels).
std::size_t decode_workers(std::uint32_t width, std::uint32_t height);

// "surface {}x{}: {}" (limit) and "truncated: need {} bytes, have {}" (parse).
Error overflow(std::uint64_t width, std::uint64_t height, std::string_view text);
Error truncated(std::uint64_t need, std::uint64_t have);

}  // namespace rw_image
