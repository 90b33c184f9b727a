#include "rw/image/ktx2.hpp"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "internal.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_image {

using rw_core::cat;
namespace le = rw_core::le;

namespace {

constexpr std::uint8_t kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kZstdScheme = 2;
constexpr std::string_view kWriter = "Emberlane rwkit assets.convert";

Error ktx2_error(ErrorKind kind, std::string line) { return internal::format_error("ktx2", kind, std::move(line)); }

std::uint64_t align(std::uint64_t v, std::uint64_t to) { return (v + to - 1) / to * to; }

std::uint32_t level_dim(std::uint32_t size, std::size_t level) {
  return std::max<std::uint32_t>(1, size >> std::min<std::size_t>(level, 31));
}

struct Header {
  Ktx2Format format;
  std::uint32_t width = 0, height = 0, levels = 0, scheme = 0;
};

Result<Header> check_header(ByteView b) {
  if (!Ktx2Image::is_ktx2(b)) return ktx2_error(ErrorKind::Parse, "no KTX2 identifier");
  if (b.size() < 48) return ktx2_error(ErrorKind::Parse, "truncated header");
  Header h;
  const std::uint32_t vk = le::u32(b, 12);
  switch (vk) {
    case 146: h.format = Ktx2Format::Bc7Srgb; break;
    case 143: h.format = Ktx2Format::Bc5; break;
    case 139: h.format = Ktx2Format::Bc4; break;
    default: return ktx2_error(ErrorKind::Unsupported, cat("vkFormat ", vk, " is not BC7 sRGB, BC5 or BC4"));
  }
  h.width = le::u32(b, 20);
  h.height = le::u32(b, 24);
  if (h.width == 0 || h.height == 0 || h.width > kKtx2MaxDimension || h.height > kKtx2MaxDimension) {
    return ktx2_error(ErrorKind::Parse, cat("dimensions ", h.width, "x", h.height));
  }
  if (le::u32(b, 28) > 1 || le::u32(b, 32) > 1 || le::u32(b, 36) > 1) {
    return ktx2_error(ErrorKind::Unsupported, "only 2D single-layer single-face textures");
  }
  h.levels = le::u32(b, 40);
  if (h.levels == 0 || h.levels > kKtx2MaxLevels) return ktx2_error(ErrorKind::Parse, cat(h.levels, " levels"));
  h.scheme = le::u32(b, 44);
  if (h.scheme != 0 && h.scheme != kZstdScheme) {
    return ktx2_error(ErrorKind::Unsupported, cat("supercompression scheme ", h.scheme));
  }
  return h;
}

// Decompresses one level into at most `expected` bytes. The output grows with
// what the frames really produce, so a small file cannot make the reader
// reserve a large level it does not hold.
Result<Bytes> unzstd(ByteView stored, std::uint64_t expected, std::size_t level) {
  auto fail = [&](std::size_t code) {
    return ktx2_error(ErrorKind::Parse, cat("level ", level, " zstd: ", ZSTD_getErrorName(code)));
  };
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!ctx) return ktx2_error(ErrorKind::Internal, "zstd context");
  Bytes out;
  ZSTD_inBuffer in{stored.data(), stored.size(), 0};
  std::size_t produced = 0, last = 0;
  std::uint64_t step = 1 << 16;
  for (;;) {
    // One byte beyond the expected size tells a level that holds too much.
    std::uint64_t cap = std::min<std::uint64_t>(expected + 1, produced + step);
    out.resize(static_cast<std::size_t>(cap));
    ZSTD_outBuffer o{out.data(), out.size(), produced};
    const std::size_t consumed = in.pos;
    last = ZSTD_decompressStream(ctx.get(), &o, &in);
    if (ZSTD_isError(last)) return fail(last);
    const bool progress = in.pos != consumed || o.pos != produced;
    produced = o.pos;
    if (!progress) break;
    if (produced > expected) return fail(static_cast<std::size_t>(-ZSTD_error_dstSize_tooSmall));
    if (in.pos == in.size && o.pos < o.size) break;
    if (o.pos == o.size) step = std::min<std::uint64_t>(step * 2, std::uint64_t{1} << 26);
  }
  if (last != 0) return fail(static_cast<std::size_t>(-ZSTD_error_srcSize_wrong));
  out.resize(produced);
  return out;
}

Result<Ktx2Image> read_levels(ByteView b, std::uint32_t max_levels) {
  RW_TRY_ASSIGN(Header h, check_header(b));
  if (b.size() < 64) return ktx2_error(ErrorKind::Parse, "truncated header");
  Ktx2Image img;
  img.width = h.width;
  img.height = h.height;
  img.format = h.format;
  img.alpha = alpha_of(b);
  const std::uint32_t count = std::min(h.levels, max_levels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 80 + 24 * i;
    if (entry + 24 > b.size()) return ktx2_error(ErrorKind::Parse, "truncated level index");
    auto expected = h.format.level_bytes(level_dim(h.width, i), level_dim(h.height, i));
    if (!expected) return ktx2_error(ErrorKind::Parse, "level size overflows");
    const std::uint64_t offset = le::u64(b, entry), length = le::u64(b, entry + 8);
    const std::uint64_t declared = le::u64(b, entry + 16);
    if (declared != *expected) {
      return ktx2_error(ErrorKind::Parse,
                        cat("level ", i, " declares ", declared, " bytes, the format needs ", *expected));
    }
    if (offset > std::numeric_limits<std::uint64_t>::max() - length || offset + length > b.size()) {
      return ktx2_error(ErrorKind::Parse, cat("level ", i, " lies outside the file"));
    }
    ByteView stored = b.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    Bytes level;
    if (h.scheme == kZstdScheme) {
      RW_TRY_ASSIGN(level, unzstd(stored, *expected, i));
    } else {
      level.assign(stored.begin(), stored.end());
    }
    if (level.size() != *expected) {
      return ktx2_error(ErrorKind::Parse, cat("level ", i, " holds ", level.size(), " bytes, expected ", *expected));
    }
    img.levels.push_back(std::move(level));
  }
  return img;
}

// Calls `visit(key, value)` for each key/value entry until it returns true.
// Nothing is visited when the range lies outside the file or is under 4 bytes.
template <class Visit>
void walk_keys(ByteView b, Visit visit) {
  const std::uint64_t offset = b.size() >= 60 ? le::u32(b, 56) : 0;
  const std::uint64_t length = b.size() >= 64 ? le::u32(b, 60) : 0;
  if (offset + length > b.size() || length < 4) return;
  ByteView kvd = b.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  std::uint64_t p = 0;
  while (p + 4 <= kvd.size()) {
    const std::uint64_t len = le::u32(kvd, static_cast<std::size_t>(p));
    if (p + 4 + len > kvd.size()) return;
    ByteView body = kvd.subspan(static_cast<std::size_t>(p + 4), static_cast<std::size_t>(len));
    auto zero = std::find(body.begin(), body.end(), std::uint8_t{0});
    std::string_view key(reinterpret_cast<const char*>(body.data()), static_cast<std::size_t>(zero - body.begin()));
    std::string_view value;
    if (zero != body.end()) {
      value = std::string_view(reinterpret_cast<const char*>(&*zero) + 1, static_cast<std::size_t>(body.end() - zero - 1));
      if (!value.empty() && value.back() == '\0') value.remove_suffix(1);
    }
    if (visit(key, value)) return;
    p = align(p + 4 + len, 4);
  }
}



void append_key(Bytes& kvd, std::string_view key, std::string_view value) {
  const std::uint32_t len = static_cast<std::uint32_t>(key.size() + value.size() + 2);
  for (int i = 0; i < 4; ++i) kvd.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
  kvd.insert(kvd.end(), key.begin(), key.end());
  kvd.push_back(0);
  kvd.insert(kvd.end(), value.begin(), value.end());
  kvd.push_back(0);
  kvd.resize(static_cast<std::size_t>(align(kvd.size(), 4)), 0);
}

}  // namespace

PixelFormat Ktx2Format::pixel_format() const {
  return value == Bc7Srgb ? PixelFormat::bc7() : value == Bc5 ? PixelFormat::bc5() : PixelFormat::bc4();
}
std::uint32_t Ktx2Format::vk_format() const { return value == Bc7Srgb ? 146 : value == Bc5 ? 143 : 139; }
std::uint32_t Ktx2Format::block_size() const { return value == Bc4 ? 8 : 16; }

std::optional<std::uint64_t> Ktx2Format::level_bytes(std::uint32_t width, std::uint32_t height) const {
  // Both factors are below 2^30, so only the block size can overflow.
  const std::uint64_t blocks = ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4);
  if (blocks > std::numeric_limits<std::uint64_t>::max() / block_size()) return std::nullopt;
  return blocks * block_size();
}

std::string_view AlphaClass::text() const {
  switch (value) {
    case Opaque: return "opaque";
    case Cutout: return "cutout";
    case Translucent: return "translucent";
    case Sheet: return "sheet";
  }
  return "opaque";
}

AlphaClass AlphaClass::of_flags(bool transparent, bool opaque, bool partial) {
  if (partial) return opaque ? Translucent : Sheet;
  return transparent ? Cutout : Opaque;
}

AlphaClass AlphaClass::of_rgba(ByteView rgba) {
  bool transparent = false, opaque = false, partial = false;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i];
    transparent |= a == 0;
    opaque |= a == 255;
    partial |= a != 0 && a != 255;
  }
  return of_flags(transparent, opaque, partial);
}

bool Ktx2Image::is_ktx2(ByteView b) { return b.size() >= 12 && std::memcmp(b.data(), kIdentifier, 12) == 0; }

Result<Ktx2Image> Ktx2Image::parse(ByteView bytes) { return read_levels(bytes, kKtx2MaxLevels); }
Result<Ktx2Image> Ktx2Image::parse_mip0(ByteView bytes) { return read_levels(bytes, 1); }

Result<Ktx2Shape> Ktx2Image::shape_with_alpha(ByteView bytes) {
  RW_TRY_ASSIGN(Header h, check_header(bytes));
  return Ktx2Shape{h.width, h.height, h.format, alpha_of(bytes)};
}

AlphaClass alpha_of(ByteView file) {
  AlphaClass found = AlphaClass::Opaque;
  walk_keys(file, [&](std::string_view key, std::string_view value) {
    if (key != "ELAlpha") return false;
    for (auto c : {AlphaClass::Opaque, AlphaClass::Cutout, AlphaClass::Translucent, AlphaClass::Sheet}) {
      if (value == AlphaClass(c).text()) {
        found = c;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<KeyVerdicts> verdicts_of(ByteView file) {
  if (!Ktx2Image::is_ktx2(file) || file.size() < 64) return std::nullopt;
  std::optional<KeyVerdicts> out;
  walk_keys(file, [&](std::string_view key, std::string_view value) {
    if (key != "ELVerdicts") return false;
    auto comma = value.find(',');
    if (rw_core::valid_utf8(value) && comma != std::string_view::npos) {
      const AlphaClass alpha = alpha_of(file);
      KeyVerdicts v;
      v.opaque = alpha == AlphaClass::Opaque;
      v.sheet = alpha == AlphaClass::Sheet;
      v.cutout = alpha == AlphaClass::Cutout;
      v.black_sheet = rw_core::trim(value.substr(0, comma)) == "1";
      v.ground_decal_sheet = rw_core::trim(value.substr(comma + 1)) == "1";
      out = v;
    }
    return true;
  });
  return out;
}

BlockImage Ktx2Image::into_block_image() && {
  BlockImage img;
  img.format = format.pixel_format();
  img.width = width;
  img.height = height;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    img.levels.push_back(BlockSurface{std::move(levels[i]), level_dim(width, i), level_dim(height, i)});
  }
  levels.clear();
  img.has_opaque = true;
  if (format == Ktx2Format::Bc7Srgb) {
    img.has_transparent = alpha == AlphaClass::Cutout;
    img.has_partial = alpha == AlphaClass::Translucent || alpha == AlphaClass::Sheet;
    img.has_opaque = alpha != AlphaClass::Sheet;
  }
  return img;
}

Result<Bytes> Ktx2Image::write(int zstd_level) const {
  const std::size_t n = levels.size();
  if (n == 0 || n > kKtx2MaxLevels) return ktx2_error(ErrorKind::Parse, cat(n, " levels"));
  std::vector<Bytes> packed;
  for (std::size_t i = 0; i < n; ++i) {
    auto expected = format.level_bytes(level_dim(width, i), level_dim(height, i));
    if (!expected) return ktx2_error(ErrorKind::Parse, "level size overflows");
    if (levels[i].size() != *expected) {
      return ktx2_error(ErrorKind::Parse, cat("level ", i, " has ", levels[i].size(), " bytes, needs ", *expected));
    }
    Bytes frame(ZSTD_compressBound(levels[i].size()));
    const std::size_t got = ZSTD_compress(frame.data(), frame.size(), levels[i].data(), levels[i].size(), zstd_level);
    if (ZSTD_isError(got)) return ktx2_error(ErrorKind::Parse, cat("level ", i, " zstd: ", ZSTD_getErrorName(got)));
    frame.resize(got);
    packed.push_back(std::move(frame));
  }

  // The data format descriptor: one sample per 64 bits of the block.
  const std::uint32_t samples = format == Ktx2Format::Bc5 ? 2 : 1;
  const std::uint32_t dfd_len = 28 + 16 * samples;
  const std::uint64_t dfd_off = 80 + 24 * n;
  const std::uint64_t kvd_off = align(dfd_off + dfd_len, 4);
  Bytes kvd;
  append_key(kvd, "KTXwriter", kWriter);
  append_key(kvd, "ELAlpha", alpha.text());
  if (verdicts) {
    const std::string v = cat(verdicts->first != 0 ? "1" : "0", ",", verdicts->second != 0 ? "1" : "0");
    append_key(kvd, "ELVerdicts", v);
  }
  // Levels go smallest first, each on a 16-byte boundary.
  std::vector<std::uint64_t> offsets(n);
  std::uint64_t end = align(kvd_off + kvd.size(), 16);
  for (std::size_t i = n; i-- > 0;) {
    offsets[i] = end;
    end = align(end + packed[i].size(), 16);
  }
  Bytes out(static_cast<std::size_t>(end), 0);
  std::memcpy(out.data(), kIdentifier, 12);
  le::store32(&out[12], format.vk_format());
  le::store32(&out[16], 1);
  le::store32(&out[20], width);
  le::store32(&out[24], height);
  le::store32(&out[36], 1);
  le::store32(&out[40], n);
  le::store32(&out[44], kZstdScheme);
  le::store32(&out[48], dfd_off);
  le::store32(&out[52], dfd_len);
  le::store32(&out[56], kvd_off);
  le::store32(&out[60], kvd.size());
  for (std::size_t i = 0; i < n; ++i) {
    le::store64(&out[80 + 24 * i], offsets[i]);
    le::store64(&out[88 + 24 * i], packed[i].size());
    le::store64(&out[96 + 24 * i], levels[i].size());
    std::copy(packed[i].begin(), packed[i].end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
  }
  const std::size_t d = static_cast<std::size_t>(dfd_off);
  le::store32(&out[d], dfd_len);
  le::store32(&out[d + 4], 0);
  le::store32(&out[d + 8], 2u | (24u + 16u * samples) << 16);
  const std::uint8_t model = format == Ktx2Format::Bc7Srgb ? 134 : format == Ktx2Format::Bc5 ? 132 : 131;
  const std::uint8_t transfer = format == Ktx2Format::Bc7Srgb ? 2 : 1;
  out[d + 12] = model;
  out[d + 13] = 1;
  out[d + 14] = transfer;
  out[d + 15] = 0;
  out[d + 16] = 3;
  out[d + 17] = 3;
  out[d + 20] = static_cast<std::uint8_t>(format.block_size());
  for (std::uint32_t s = 0; s < samples; ++s) {
    const std::size_t at = d + 28 + 16 * s;
    le::store16(&out[at], 64 * s);
    out[at + 2] = format == Ktx2Format::Bc7Srgb ? 127 : 63;
    out[at + 3] = static_cast<std::uint8_t>(s);
    le::store32(&out[at + 12], 0xFFFFFFFFu);
  }
  std::copy(kvd.begin(), kvd.end(), out.begin() + static_cast<std::ptrdiff_t>(kvd_off));
  return out;
}

}  // namespace rw_image
