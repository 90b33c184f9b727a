#include "rw/image/dds.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "internal.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_image {

using rw_core::cat;
using rw_core::hex_padded;
namespace le = rw_core::le;

namespace {

constexpr std::uint32_t kFourCcFlag = 0x4;
constexpr std::array<std::uint8_t, 4> kDx10{'D', 'X', '1', '0'};

Error dds_error(ErrorKind kind, std::string line) { return internal::format_error("dds", kind, std::move(line)); }

Error no_byte_size(std::uint64_t w, std::uint64_t h) {
  return dds_error(ErrorKind::Limit, cat("surface ", w, "x", h, " has no representable byte size"));
}

bool four_cc_is(const std::array<std::uint8_t, 4>& cc, const char* text) {
  return std::equal(cc.begin(), cc.end(), reinterpret_cast<const std::uint8_t*>(text));
}

// Widens a 565 colour by bit replication.
Texel widen565(std::uint16_t c) {
  unsigned r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return {static_cast<std::uint8_t>(r * 8 + r / 4), static_cast<std::uint8_t>(g * 4 + g / 16),
          static_cast<std::uint8_t>(b * 8 + b / 4), 255};
}

// The colour half of a BC1-BC3 block; `four_colour_only` forces the
// four-colour palette whatever the order of the endpoints.
void colour_block(ByteView b, bool four_colour_only, Block& out) {
  const std::uint16_t c0 = le::u16(b, 0);
  const std::uint16_t c1 = le::u16(b, 2);
  const std::uint32_t indices = le::u32(b, 4);
  std::array<Texel, 4> pal{widen565(c0), widen565(c1), Texel{}, Texel{}};
  if (four_colour_only || c0 > c1) {
    for (int ch = 0; ch < 3; ++ch) {
      unsigned a = pal[0][ch], z = pal[1][ch];
      pal[2][ch] = static_cast<std::uint8_t>((2 * a + z + 1) / 3);
      pal[3][ch] = static_cast<std::uint8_t>((a + 2 * z + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int ch = 0; ch < 3; ++ch) pal[2][ch] = static_cast<std::uint8_t>((pal[0][ch] + pal[1][ch] + 1) / 2);
    pal[2][3] = 255;
    pal[3] = {0, 0, 0, 0};
  }
  for (int i = 0; i < 16; ++i) out[i] = pal[(indices >> (2 * i)) & 3];
}

}  // namespace

Error dds_truncated(std::uint64_t need, std::uint64_t have) {
  return dds_error(ErrorKind::Parse, cat("truncated: need ", need, " bytes, have ", have));
}

std::optional<Dx10Header> Dx10Header::parse(ByteView b) {
  if (b.size() < 20) return std::nullopt;
  return Dx10Header{le::u32(b, 0), le::u32(b, 4), le::u32(b, 8), le::u32(b, 12), le::u32(b, 16)};
}

Result<Dds> Dds::parse(ByteView bytes) {
  if (bytes.size() < 128) return dds_truncated(128, bytes.size());
  if (!(bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' && bytes[3] == ' ')) {
    return dds_error(ErrorKind::Parse, "bad magic: expected [44, 44, 53, 20]");
  }
  Dds dds;
  dds.file = bytes;
  DdsHeader& h = dds.header;
  h.size = le::u32(bytes, 4);
  if (h.size != 124) return dds_error(ErrorKind::Parse, cat("bad header size ", h.size, ", expected 124"));
  Reader r(bytes, 8);
  RW_TRY_ASSIGN(h.flags, r.u32());
  RW_TRY_ASSIGN(h.height, r.u32());
  RW_TRY_ASSIGN(h.width, r.u32());
  RW_TRY_ASSIGN(h.pitch_or_linear_size, r.u32());
  RW_TRY_ASSIGN(h.depth, r.u32());
  RW_TRY_ASSIGN(h.mip_map_count, r.u32());
  for (auto& w : h.reserved1) {
    RW_TRY_ASSIGN(w, r.u32());
  }
  DdsPixelFormat& pf = h.pixel_format;
  RW_TRY_ASSIGN(pf.size, r.u32());
  RW_TRY_ASSIGN(pf.flags, r.u32());
  for (auto& c : pf.four_cc) {
    RW_TRY_ASSIGN(c, r.u8());
  }
  RW_TRY_ASSIGN(pf.rgb_bit_count, r.u32());
  RW_TRY_ASSIGN(pf.r_mask, r.u32());
  RW_TRY_ASSIGN(pf.g_mask, r.u32());
  RW_TRY_ASSIGN(pf.b_mask, r.u32());
  RW_TRY_ASSIGN(pf.a_mask, r.u32());
  RW_TRY_ASSIGN(h.caps, r.u32());
  RW_TRY_ASSIGN(h.caps2, r.u32());
  RW_TRY_ASSIGN(h.caps3, r.u32());
  RW_TRY_ASSIGN(h.caps4, r.u32());
  RW_TRY_ASSIGN(h.reserved2, r.u32());
  if ((pf.flags & kFourCcFlag) != 0 && pf.four_cc == kDx10) {
    RW_TRY_ASSIGN(auto ext, r.bytes(20));
    h.dx10 = Dx10Header::parse(ext);
  }
  dds.data = bytes.subspan(r.pos());
  return dds;
}

Bytes DdsHeader::encode() const {
  Bytes out;
  out.reserve(dx10 ? 144 : 124);
  for (std::uint32_t v : {size, flags, height, width, pitch_or_linear_size, depth, mip_map_count}) le::put32(out, v);
  for (std::uint32_t v : reserved1) le::put32(out, v);
  le::put32(out, pixel_format.size);
  le::put32(out, pixel_format.flags);
  out.insert(out.end(), pixel_format.four_cc.begin(), pixel_format.four_cc.end());
  for (std::uint32_t v : {pixel_format.rgb_bit_count, pixel_format.r_mask, pixel_format.g_mask, pixel_format.b_mask,
                          pixel_format.a_mask, caps, caps2, caps3, caps4, reserved2}) {
    le::put32(out, v);
  }
  if (dx10) {
    for (std::uint32_t v : {dx10->dxgi_format, dx10->resource_dimension, dx10->misc_flag, dx10->array_size,
                            dx10->misc_flags2}) {
      le::put32(out, v);
    }
  }
  return out;
}

std::string label_four_cc(ByteView bytes) {
  bool printable = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c >= 33 && c <= 126; });
  std::string out;
  for (std::uint8_t c : bytes) {
    if (printable) {
      out += static_cast<char>(c);
    } else {
      out += hex_padded(c, 2);
    }
  }
  return out;
}

Result<PixelFormat> Dds::pixel_format() const {
  const DdsPixelFormat& pf = header.pixel_format;
  if ((pf.flags & kFourCcFlag) != 0) {
    if (four_cc_is(pf.four_cc, "DXT1")) return PixelFormat::bc1();
    if (four_cc_is(pf.four_cc, "DXT3")) return PixelFormat::bc2();
    if (four_cc_is(pf.four_cc, "DXT5")) return PixelFormat::bc3();
    if (pf.four_cc == kDx10) {
      if (!header.dx10) return dds_error(ErrorKind::Parse, "DX10 FourCC without a DX10 header");
      return dds_error(ErrorKind::Unsupported, cat("DX10 header (dxgi format 0x", hex_padded(header.dx10->dxgi_format, 8),
                                                   ") is not decoded by this build"));
    }
    return dds_error(ErrorKind::Unsupported, cat("unknown FourCC '", label_four_cc(pf.four_cc), "'"));
  }
  if ((pf.flags & 0x20042) == 0x40) {
    if (pf.rgb_bit_count == 16 || pf.rgb_bit_count == 24 || pf.rgb_bit_count == 32) {
      return PixelFormat::masked(pf.rgb_bit_count);
    }
    return dds_error(ErrorKind::Unsupported, cat("uncompressed true colour of ", pf.rgb_bit_count, " bits per pixel"));
  }
  return dds_error(ErrorKind::Unsupported, cat("pixel format flags 0x", hex_padded(pf.flags, 8), " (FourCC 0x",
                                               hex_padded(le::u32(pf.four_cc, 0), 8), ") are not true colour"));
}

std::optional<std::uint64_t> surface_bytes_for(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  using K = PixelFormat::Kind;
  std::uint64_t w = width, h = height, unit;
  switch (format.kind) {
    case K::Bc1:
      w = (w + 3) / 4, h = (h + 3) / 4, unit = 8;
      break;
    case K::Bc2:
    case K::Bc3:
      w = (w + 3) / 4, h = (h + 3) / 4, unit = 16;
      break;
    case K::Masked:
      if (format.bits != 16 && format.bits != 24 && format.bits != 32) return std::nullopt;
      unit = format.bits / 8;
      break;
    default:
      return std::nullopt;
  }
  // Width and height are below 2^32, so w * h fits; only the unit can overflow.
  std::uint64_t texels = w * h;
  if (texels > std::numeric_limits<std::uint64_t>::max() / unit) return std::nullopt;
  return texels * unit;
}

Result<std::uint64_t> Dds::total_surface_bytes() const {
  RW_TRY_ASSIGN(PixelFormat format, pixel_format());
  const std::uint32_t count = level_count();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t w = i < 32 ? std::max<std::uint32_t>(1, header.width >> i) : 1;
    std::uint32_t h = i < 32 ? std::max<std::uint32_t>(1, header.height >> i) : 1;
    auto size = surface_bytes_for(w, h, format);
    if (!size) {
      if (surface_bytes_for(1, 1, format)) return no_byte_size(w, h);
      return no_byte_size(std::max<std::uint32_t>(1, header.width), std::max<std::uint32_t>(1, header.height));
    }
    // From the first 1x1 level on every level has the same size.
    std::uint64_t repeat = (w == 1 && h == 1) ? count - i : 1;
    std::uint64_t add = *size > kMax / repeat ? kMax : *size * repeat;
    sum = add > kMax - sum ? kMax : sum + add;
    if (repeat > 1) break;
  }
  if (is_cube_map()) sum = sum > kMax / 6 ? kMax : sum * 6;
  return sum;
}

Result<DecodedImage> Dds::decode() const {
  RW_TRY_ASSIGN(PixelFormat format, pixel_format());
  const std::uint32_t w = header.width, h = header.height;
  if (w == 0 || h == 0) return dds_error(ErrorKind::Schema, cat("zero dimension ", w, "x", h));
  if (w > kDdsMaxDimension || h > kDdsMaxDimension) {
    return dds_error(ErrorKind::Limit, cat("dimension ", w, "x", h, " exceeds the ", kDdsMaxDimension, "-texel bound"));
  }
  const std::uint32_t levels = level_count();
  if (levels > kMaxMipLevels) {
    return dds_error(ErrorKind::Limit, cat(levels, " mip levels exceeds the ", kMaxMipLevels, "-level bound"));
  }
  if (header.depth >= 2) return dds_error(ErrorKind::Unsupported, cat("volume texture (depth ", header.depth, ")"));
  RW_TRY_ASSIGN(std::uint64_t total, total_surface_bytes());
  if (data.size() < total) {
    return dds_error(ErrorKind::Parse, cat("pixel data truncated: ", w, "x", h, " with ", levels, " level(s) needs ",
                                           total, " bytes, ", data.size(), " present"));
  }
  // The texel bound is tested before the output is allocated.
  const std::uint64_t texels = std::uint64_t{w} * h;
  if (texels > kDdsMaxTexels) return dds_error(ErrorKind::Limit, cat("surface ", w, "x", h, " exceeds the texel bound"));
  auto level0 = surface_bytes_for(w, h, format);
  if (!level0) return no_byte_size(w, h);
  if (data.size() < *level0) return dds_truncated(*level0, data.size());

  DecodedImage img;
  img.rgba.assign(static_cast<std::size_t>(texels) * 4, 0);
  ByteView level = data.first(static_cast<std::size_t>(*level0));
  using K = PixelFormat::Kind;
  switch (format.kind) {
    case K::Bc1: RW_TRY(decode_blocks(level, w, h, 8, bc1_block, img.rgba)); break;
    case K::Bc2: RW_TRY(decode_blocks(level, w, h, 16, bc2_block, img.rgba)); break;
    case K::Bc3: RW_TRY(decode_blocks(level, w, h, 16, bc3_block, img.rgba)); break;
    case K::Masked: {
      const DdsPixelFormat& pf = header.pixel_format;
      RW_TRY(decode_masked(level, w, h, format.bits, pf.r_mask, pf.g_mask, pf.b_mask, pf.a_mask, img.rgba));
      break;
    }
    default: return dds_error(ErrorKind::Unsupported, "pixel format is not a DDS one");
  }
  img.source.assign(file.begin(), file.end());
  img.format = format;
  img.width = w;
  img.height = h;
  img.mip_levels = levels;
  img.faces = is_cube_map() ? 6 : 1;
  return img;
}

std::optional<Block> bc1_block(ByteView b) {
  if (b.size() < 8) return std::nullopt;
  Block out;
  colour_block(b, false, out);
  return out;
}

std::optional<Block> bc2_block(ByteView b) {
  if (b.size() < 16) return std::nullopt;
  Block out;
  colour_block(b.subspan(8), true, out);
  for (int i = 0; i < 16; ++i) out[i][3] = internal::bc2_alpha(b.data(), i);
  return out;
}

std::array<std::uint8_t, 8> bc3_alpha_palette(std::uint8_t a0, std::uint8_t a1) {
  std::array<std::uint8_t, 8> p{a0, a1};
  if (a0 > a1) {
    for (unsigned k = 6, i = 2; k >= 1; --k, ++i) p[i] = static_cast<std::uint8_t>((k * a0 + (7 - k) * a1 + 3) / 7);
  } else {
    for (unsigned k = 4, i = 2; k >= 1; --k, ++i) p[i] = static_cast<std::uint8_t>((k * a0 + (5 - k) * a1 + 2) / 5);
    p[6] = 0;
    p[7] = 255;
  }
  return p;
}

std::optional<Block> bc3_block(ByteView b) {
  if (b.size() < 16) return std::nullopt;
  Block out;
  colour_block(b.subspan(8), true, out);
  auto pal = bc3_alpha_palette(b[0], b[1]);
  const std::uint64_t bits = internal::index_bits48(b.data() + 2);
  for (int i = 0; i < 16; ++i) out[i][3] = pal[(bits >> (3 * i)) & 7];
  return out;
}

void put_block(std::span<std::uint8_t> out, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y, const Block& block) {
  for (std::uint32_t r = 0; r < 4 && std::uint64_t{y} + r < height; ++r) {
    for (std::uint32_t c = 0; c < 4 && std::uint64_t{x} + c < width; ++c) {
      std::uint64_t at = ((std::uint64_t{y} + r) * width + x + c) * 4;
      if (at + 4 > out.size()) continue;
      std::copy(block[r * 4 + c].begin(), block[r * 4 + c].end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

Status decode_blocks(ByteView data, std::uint32_t width, std::uint32_t height, std::size_t block_size,
                     BlockDecoder decoder, std::span<std::uint8_t> out) {
  if (width == 0 || height == 0) return {};
  const std::uint64_t cols = (std::uint64_t{width} + 3) / 4, rows = (std::uint64_t{height} + 3) / 4;
  std::uint64_t at = 0;
  for (std::uint64_t by = 0; by < rows; ++by) {
    for (std::uint64_t bx = 0; bx < cols; ++bx, at += block_size) {
      if (data.size() < at + block_size) return dds_truncated(at + block_size, data.size());
      auto block = decoder(data.subspan(static_cast<std::size_t>(at), block_size));
      if (!block) return dds_truncated(at + block_size, data.size());
      put_block(out, width, height, static_cast<std::uint32_t>(bx * 4), static_cast<std::uint32_t>(by * 4), *block);
    }
  }
  return {};
}

Status decode_masked(ByteView data, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                     std::uint32_t r_mask, std::uint32_t g_mask, std::uint32_t b_mask, std::uint32_t a_mask,
                     std::span<std::uint8_t> out) {
  if (bits != 16 && bits != 24 && bits != 32) {
    return dds_error(ErrorKind::Unsupported, cat("uncompressed true colour of ", bits, " bits per pixel"));
  }
  struct Channel {
    std::uint32_t shift = 0, size = 0, max = 0;
  };
  std::array<std::uint32_t, 4> masks{r_mask, g_mask, b_mask, a_mask};
  std::array<Channel, 4> ch{};
  for (int i = 0; i < 4; ++i) {
    if (masks[i] == 0) continue;
    ch[i].shift = static_cast<std::uint32_t>(std::countr_zero(masks[i]));
    ch[i].size = static_cast<std::uint32_t>(std::popcount(masks[i]));
    if (ch[i].shift + ch[i].size > bits || ch[i].size > 8) {
      return dds_error(ErrorKind::Schema,
                       cat("channel mask 0x", hex_padded(masks[i], 8), " does not fit ", bits, " bits per pixel"));
    }
    ch[i].max = (1u << ch[i].size) - 1;
  }
  static constexpr const char* kNames[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    if (masks[i] == 0) return dds_error(ErrorKind::Schema, cat("no ", kNames[i], " channel mask"));
  }
  const std::uint32_t unit = bits / 8;
  const std::uint64_t row_bytes = std::uint64_t{width} * unit;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint64_t row_end = (std::uint64_t{y} + 1) * row_bytes;
    if (data.size() < row_end) return dds_truncated(row_end, data.size());
    const std::uint8_t* p = data.data() + (row_end - row_bytes);
    for (std::uint32_t x = 0; x < width; ++x, p += unit) {
      std::uint32_t v = 0;
      for (std::uint32_t k = 0; k < unit; ++k) v |= std::uint32_t{p[k]} << (8 * k);
      std::uint64_t at = (std::uint64_t{y} * width + x) * 4;
      if (at + 4 > out.size()) continue;
      for (int i = 0; i < 4; ++i) {
        std::uint8_t value = 255;
        if (ch[i].max != 0) {
          std::uint32_t raw = (v >> ch[i].shift) & ch[i].max;
          value = static_cast<std::uint8_t>((raw * 255 + ch[i].max / 2) / ch[i].max);
        }
        out[at + static_cast<std::size_t>(i)] = value;
      }
    }
  }
  return {};
}

}  // namespace rw_image
