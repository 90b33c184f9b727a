#include "rw/image/block.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>

#include "internal.hpp"
#include "rw/core/text.hpp"
#include "rw/image/bcn.hpp"
#include "rw/image/ktx2.hpp"

namespace rw_image {

using rw_core::cat;

namespace {

Error dds_error(ErrorKind kind, std::string line) { return internal::format_error("dds", kind, std::move(line)); }
Error ktx2_error(ErrorKind kind, std::string line) { return internal::format_error("ktx2", kind, std::move(line)); }

constexpr std::uint64_t kThreadedTexels = 65'536;
constexpr std::size_t kMaxWorkers = 8;

bool is_modern(PixelFormat f) {
  using K = PixelFormat::Kind;
  return f.kind == K::Bc4 || f.kind == K::Bc5 || f.kind == K::Bc7;
}

}  // namespace

Error overflow(std::uint64_t width, std::uint64_t height, std::string_view text) {
  return dds_error(ErrorKind::Limit, cat("surface ", width, "x", height, ": ", text));
}

Error truncated(std::uint64_t need, std::uint64_t have) { return dds_truncated(need, have); }

std::size_t block_size(PixelFormat format) {
  using K = PixelFormat::Kind;
  switch (format.kind) {
    case K::Bc1:
    case K::Bc4: return 8;
    case K::Bc2:
    case K::Bc3:
    case K::Bc5:
    case K::Bc7: return 16;
    default: return 0;
  }
}

Result<BlockImage> BlockImage::parse(ByteView dds_file) {
  RW_TRY_ASSIGN(Dds dds, Dds::parse(dds_file));
  return from_dds(dds);
}

Result<BlockImage> BlockImage::from_dds(const Dds& dds) {
  RW_TRY_ASSIGN(PixelFormat format, dds.pixel_format());
  using K = PixelFormat::Kind;
  if (format.kind != K::Bc1 && format.kind != K::Bc2 && format.kind != K::Bc3) {
    return dds_error(ErrorKind::Unsupported,
                     cat("the pixel format (", format.label(), ") has no block form to upload natively"));
  }
  const DdsHeader& h = dds.header;
  if (dds.is_cube_map()) return dds_error(ErrorKind::Unsupported, "cube maps are not uploaded as blocks");
  if (h.depth >= 2) return dds_error(ErrorKind::Unsupported, cat("volume texture (depth ", h.depth, ")"));
  if (h.width == 0 || h.height == 0) return dds_error(ErrorKind::Schema, cat("zero dimension ", h.width, "x", h.height));
  const std::uint32_t count = dds.level_count();
  if (count > kMaxMipLevels) {
    return dds_error(ErrorKind::Limit, cat(count, " mip levels exceeds the ", kMaxMipLevels, "-level bound"));
  }
  BlockImage img;
  img.format = format;
  img.width = h.width;
  img.height = h.height;
  const std::uint64_t unit = block_size(format);
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t w = std::max<std::uint32_t>(1, h.width >> i), ht = std::max<std::uint32_t>(1, h.height >> i);
    // ceil(w/4) * ceil(h/4) * unit stays below 2^64 for 32-bit sizes.
    const std::uint64_t size = ((std::uint64_t{w} + 3) / 4) * ((std::uint64_t{ht} + 3) / 4) * unit;
    if (size > std::numeric_limits<std::uint64_t>::max() - end) return overflow(w, ht, "surface length overflows");
    const std::uint64_t start = end;
    end += size;
    if (dds.data.size() < end) return truncated(end, dds.data.size());
    auto level = dds.data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
    img.levels.push_back(BlockSurface{Bytes(level.begin(), level.end()), w, ht});
  }
  RW_TRY_ASSIGN(AlphaFlags flags, alpha_coverage(img.levels[0].bytes, img.width, img.height, format));
  img.has_transparent = flags.transparent;
  img.has_opaque = flags.opaque;
  img.has_partial = flags.partial;
  return img;
}

Result<AlphaFlags> alpha_coverage(ByteView bytes, std::uint32_t width, std::uint32_t height, PixelFormat format) {
  const std::uint64_t unit = block_size(format);
  if (unit == 0) return AlphaFlags{};
  const std::uint64_t blocks = ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4);
  const std::uint64_t whole = bytes.size() / unit;
  if (blocks > whole) return truncated((whole + 1) * unit, bytes.size());
  AlphaFlags f;
  auto note = [&f](unsigned alpha) {
    f.transparent |= alpha == 0;
    f.opaque |= alpha == 255;
    f.partial |= alpha != 0 && alpha != 255;
  };
  using K = PixelFormat::Kind;
  for (std::uint64_t k = 0; k < blocks; ++k) {
    const std::uint8_t* b = bytes.data() + k * unit;
    switch (format.kind) {
      case K::Bc1: {
        const unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
        if (c0 > c1) {
          f.opaque = true;
          break;
        }
        for (int i = 0; i < 16; ++i) {
          const bool three = ((b[4 + i / 4] >> (2 * (i % 4))) & 3) == 3;
          f.transparent |= three;
          f.opaque |= !three;
        }
        break;
      }
      case K::Bc2:
        for (int i = 0; i < 16; ++i) note(internal::bc2_alpha(b, i));
        break;
      case K::Bc3: {
        auto pal = bc3_alpha_palette(b[0], b[1]);
        const std::uint64_t bits = internal::index_bits48(b + 2);
        for (int i = 0; i < 16; ++i) note(pal[(bits >> (3 * i)) & 7]);
        break;
      }
      default: return f;
    }
  }
  return f;
}

std::uint64_t BlockImage::bytes() const {
  std::uint64_t sum = 0;
  for (const auto& level : levels) sum += level.bytes.size();
  return sum;
}

Status decode_rows(PixelFormat format, ByteView blocks, std::uint32_t width, std::uint32_t rows,
                   std::span<std::uint8_t> out) {
  using K = PixelFormat::Kind;
  bcn::Failure (*decoder)(ByteView, std::uint32_t, std::uint32_t, std::span<std::uint32_t>) = nullptr;
  switch (format.kind) {
    case K::Bc4: decoder = bcn::decode_bc4; break;
    case K::Bc5: decoder = bcn::decode_bc5; break;
    case K::Bc7: decoder = bcn::decode_bc7; break;
    default: return ktx2_error(ErrorKind::Parse, "block decode: the pixel format has no block decode");
  }
  if (width == 0 || rows == 0) return {};
  // The band is decoded one block row at a time through a small buffer;
  // short block data is refused by the decoder before anything is written.
  const std::size_t row_bytes = ((std::size_t{width} + 3) / 4) * block_size(format);
  const std::size_t block_rows = (std::size_t{rows} + 3) / 4;
  if (blocks.size() / std::max<std::size_t>(1, row_bytes) < block_rows) {
    auto failure = decoder(blocks, width, rows, {});
    return ktx2_error(ErrorKind::Parse, cat("block decode: ", failure.value_or("short block data")));
  }
  std::vector<std::uint32_t> texels(std::size_t{width} * 4);
  const std::size_t limit = out.size() / 4;  // whole texels in the output
  for (std::size_t br = 0; br < block_rows; ++br) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4, rows - 4 * br));
    std::fill(texels.begin(), texels.end(), 0);
    auto failure = decoder(blocks.subspan(br * row_bytes, row_bytes), width, n, texels);
    if (failure) return ktx2_error(ErrorKind::Parse, cat("block decode: ", *failure));
    const std::size_t first = br * 4 * std::size_t{width};
    const std::size_t count = std::min<std::size_t>(std::size_t{width} * n, limit > first ? limit - first : 0);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t v = texels[i];
      std::uint8_t* t = out.data() + 4 * (first + i);
      t[0] = static_cast<std::uint8_t>(v >> 16);
      t[1] = static_cast<std::uint8_t>(v >> 8);
      t[2] = static_cast<std::uint8_t>(v);
      t[3] = static_cast<std::uint8_t>(v >> 24);
    }
    if (count < std::size_t{width} * n) break;  // the output slice is full
  }
  return {};
}

std::size_t decode_workers(std::uint32_t width, std::uint32_t height) {
  std::size_t threads = 1;
  if (std::uint64_t{width} * height >= kThreadedTexels) {
    threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers);
  }
  const std::size_t block_rows = (std::size_t{height} + 3) / 4;
  return std::min(threads, std::max<std::size_t>(1, block_rows));
}

std::vector<Band> cut_bands(ByteView blocks, std::size_t unit, std::uint32_t width, std::uint32_t height,
                            std::size_t workers, std::span<std::uint8_t> out) {
  const std::size_t block_rows = (std::size_t{height} + 3) / 4;
  const std::size_t b = (block_rows + workers - 1) / std::max<std::size_t>(1, workers);
  const std::size_t band_bytes = b * ((std::size_t{width} + 3) / 4) * unit;
  const std::size_t band_out = 4 * b * std::size_t{width} * 4;
  std::vector<Band> bands;
  std::uint32_t covered = 0;
  for (std::size_t i = 0; i < workers && covered < height; ++i) {
    const std::size_t data_at = std::min(blocks.size(), i * band_bytes);
    const std::size_t out_at = std::min(out.size(), i * band_out);
    // The last band takes what remains of the block data.
    const std::size_t data_len = i + 1 == workers ? blocks.size() - data_at : std::min(band_bytes, blocks.size() - data_at);
    const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(4 * b, height - covered));
    bands.push_back(Band{blocks.subspan(data_at, data_len), rows,
                         out.subspan(out_at, std::min(band_out, out.size() - out_at))});
    covered += rows;
  }
  return bands;
}

Status decode_modern_on(PixelFormat format, std::uint32_t width, std::span<const Band> bands) {
  std::vector<Status> results(bands.size());
  std::vector<std::thread> threads;
  threads.reserve(bands.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    auto run = [&, i] {
      try {
        results[i] = decode_rows(format, bands[i].blocks, width, bands[i].rows, bands[i].out);
      } catch (...) {
        results[i] = ktx2_error(ErrorKind::Parse, "a block decode thread stopped");
      }
    };
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: this band runs here
    }
  }
  for (auto& t : threads) t.join();
  for (auto& r : results) {
    if (!r.ok()) return std::move(r).error();
  }
  return {};
}

Result<DecodedImage> BlockImage::decode_mip0() const {
  if (levels.empty()) return dds_error(ErrorKind::Schema, "the block image has no mip level");
  const std::uint64_t texels = std::uint64_t{width} * height;
  if (texels > (std::uint64_t{1} << 62) - 1) return overflow(width, height, "surface overflows");
  DecodedImage img;
  using K = PixelFormat::Kind;
  const ByteView level = levels[0].bytes;
  if (is_modern(format)) {
    img.rgba.assign(static_cast<std::size_t>(texels) * 4, 0);
    const std::size_t workers = decode_workers(width, height);
    if (workers == 1) {
      RW_TRY(decode_rows(format, level, width, height, img.rgba));
    } else {
      auto bands = cut_bands(level, block_size(format), width, height, workers, img.rgba);
      RW_TRY(decode_modern_on(format, width, bands));
    }
  } else if (format.kind == K::Bc1 || format.kind == K::Bc2 || format.kind == K::Bc3) {
    img.rgba.assign(static_cast<std::size_t>(texels) * 4, 0);
    BlockDecoder decoder = format.kind == K::Bc1 ? bc1_block : format.kind == K::Bc2 ? bc2_block : bc3_block;
    RW_TRY(decode_blocks(level, width, height, block_size(format), decoder, img.rgba));
  } else {
    return dds_error(ErrorKind::Unsupported, "the pixel format has no block decode");
  }
  img.format = format;
  img.width = width;
  img.height = height;
  img.mip_levels = static_cast<std::uint32_t>(levels.size());
  img.faces = 1;
  return img;
}

Result<Bytes> blocks_to_ktx2(const BlockImage& image, int zstd_level) {
  using K = PixelFormat::Kind;
  Ktx2Image ktx;
  switch (image.format.kind) {
    case K::Bc7: ktx.format = Ktx2Format::Bc7Srgb; break;
    case K::Bc5: ktx.format = Ktx2Format::Bc5; break;
    case K::Bc4: ktx.format = Ktx2Format::Bc4; break;
    default: return ktx2_error(ErrorKind::Unsupported, cat(image.format.label(), " has no KTX2 form"));
  }
  for (const auto& level : image.levels) ktx.levels.push_back(level.bytes);
  ktx.width = image.width;
  ktx.height = image.height;
  // The class follows the image's alpha flags, so that reading the file back
  // gives the same flags.
  ktx.alpha = AlphaClass::of_flags(image.has_transparent, image.has_opaque, image.has_partial);
  return ktx.write(zstd_level);
}

}  // namespace rw_image
