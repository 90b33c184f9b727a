#include "rw/image/dds_write.hpp"

#include <algorithm>

#include "gather.hpp"
#include "rw/core/text.hpp"
#include "rw/image/dds.hpp"

namespace rw_image::dds_write {

namespace {

using rw_core::cat;
using detail::Texel4;

Status check_picture(ByteView texels, std::uint32_t width, std::uint32_t height) {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return too_big(width, height);
  std::uint64_t need = std::uint64_t{width} * height * 4;
  if (texels.size() != need) return bad(cat(width, "x", height, " needs ", need, " bytes, ", texels.size(), " given"));
  return {};
}

std::uint32_t q5(std::uint32_t v) { return (31 * v + 127) / 255; }
std::uint32_t q6(std::uint32_t v) { return (63 * v + 127) / 255; }

std::uint16_t rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return static_cast<std::uint16_t>(q5(r) << 11 | q6(g) << 5 | q5(b));
}

std::array<int, 3> expand(std::uint16_t w) {
  std::uint32_t r = w >> 11, g = (w >> 5) & 63, b = w & 31;
  return {static_cast<int>(r << 3 | r >> 2), static_cast<int>(g << 2 | g >> 4), static_cast<int>(b << 3 | b >> 2)};
}

using Palette = std::array<std::array<int, 3>, 4>;

Palette four_colour(std::uint16_t w0, std::uint16_t w1) {
  auto e0 = expand(w0), e1 = expand(w1);
  Palette p{e0, e1, {}, {}};
  for (int c = 0; c < 3; ++c) {
    p[2][c] = (2 * e0[c] + e1[c] + 1) / 3;
    p[3][c] = (e0[c] + 2 * e1[c] + 1) / 3;
  }
  return p;
}

// The nearest of the first `count` entries, lowest index on ties.
std::uint32_t nearest(const Palette& p, int count, const Texel4& t) {
  std::uint32_t best = 0;
  int best_d = -1;
  for (int i = 0; i < count; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (t[c] - p[i][c]) * (t[c] - p[i][c]);
    if (best_d < 0 || d < best_d) best_d = d, best = static_cast<std::uint32_t>(i);
  }
  return best;
}

std::array<std::uint8_t, 8> colour_half(std::uint16_t w0, std::uint16_t w1, const std::array<std::uint32_t, 16>& idx) {
  std::uint32_t bits = 0;
  for (std::uint32_t k = 0; k < 16; ++k) bits |= idx[k] << (2 * k);
  return {static_cast<std::uint8_t>(w0), static_cast<std::uint8_t>(w0 >> 8), static_cast<std::uint8_t>(w1),
          static_cast<std::uint8_t>(w1 >> 8), static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// The per-channel minimum and maximum as RGB565 words over the texels that `take` accepts.
template <class Take>
std::pair<std::uint16_t, std::uint16_t> box_words(const Texels16& t, Take take) {
  std::array<std::uint32_t, 3> lo{255, 255, 255}, hi{0, 0, 0};
  bool any = false;
  for (const auto& x : t) {
    if (!take(x)) continue;
    any = true;
    for (int c = 0; c < 3; ++c) lo[c] = std::min<std::uint32_t>(lo[c], x[c]), hi[c] = std::max<std::uint32_t>(hi[c], x[c]);
  }
  if (!any) return {0, 0};
  return {rgb565(lo[0], lo[1], lo[2]), rgb565(hi[0], hi[1], hi[2])};
}

void put48(std::uint8_t* out, const std::array<std::uint32_t, 16>& idx) {
  std::uint64_t bits = 0;
  for (std::uint32_t k = 0; k < 16; ++k) bits |= std::uint64_t{idx[k]} << (3 * k);
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::size_t block_bytes(DdsWriteFormat f) { return f == DdsWriteFormat::Dxt1 ? 8 : 16; }

void encode_level(const Level& level, DdsWriteFormat format, Bytes& out) {
  if (format == DdsWriteFormat::Bgra8) {
    for (std::size_t i = 0; i + 3 < level.texels.size(); i += 4) {
      out.insert(out.end(), {level.texels[i + 2], level.texels[i + 1], level.texels[i], level.texels[i + 3]});
    }
    return;
  }
  std::uint32_t bw = (level.width + 3) / 4, bh = (level.height + 3) / 4;
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      Texels16 t = detail::gather_block(level.texels, level.width, level.height, bx, by, {0, 0, 0, 0});
      if (format == DdsWriteFormat::Dxt1) {
        auto b = dxt1_block(t);
        out.insert(out.end(), b.begin(), b.end());
      } else {
        auto b = format == DdsWriteFormat::Dxt3 ? dxt3_block(t) : dxt5_block(t);
        out.insert(out.end(), b.begin(), b.end());
      }
    }
  }
}

}  // namespace

Error too_big(std::uint32_t width, std::uint32_t height) {
  return Error(ErrorKind::Limit, {"dds write", cat(width, "x", height, " is outside the 1..=", kMaxSide, " texel bound")});
}

Error bad(std::string_view message) { return Error(ErrorKind::Schema, {"dds write", std::string(message)}); }

DdsWriteFormat choose_format(ByteView texels) {
  bool zero = false;
  for (std::size_t i = 3; i < texels.size(); i += 4) {
    if (texels[i] != 0 && texels[i] != 255) return DdsWriteFormat::Dxt5;
    zero = zero || texels[i] == 0;
  }
  return zero ? DdsWriteFormat::Dxt3 : DdsWriteFormat::Dxt1;
}

std::array<std::uint8_t, 8> four_colour_block(const Texels16& t) {
  auto [lo, hi] = box_words(t, [](const Texel4&) { return true; });
  Palette p = four_colour(lo, hi);
  std::array<std::uint32_t, 16> idx{};
  for (std::size_t k = 0; k < 16; ++k) idx[k] = nearest(p, 4, t[k]);
  return colour_half(lo, hi, idx);
}

std::array<std::uint8_t, 8> dxt1_block(const Texels16& t) {
  bool any_clear = std::any_of(t.begin(), t.end(), [](const Texel4& x) { return x[3] < 128; });
  auto [lo, hi] = box_words(t, [](const Texel4& x) { return x[3] >= 128; });
  std::array<std::uint32_t, 16> idx{};
  if (!any_clear) {
    std::uint16_t w0 = hi, w1 = lo;
    if (lo == hi) {
      w0 = lo == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(lo + 1);
      w1 = lo == 0xFFFF ? 0xFFFE : lo;
    }
    Palette p = four_colour(w0, w1);
    for (std::size_t k = 0; k < 16; ++k) idx[k] = nearest(p, 4, t[k]);
    return colour_half(w0, w1, idx);
  }
  auto e0 = expand(lo), e1 = expand(hi);
  Palette p{e0, e1, {}, {}};
  for (int c = 0; c < 3; ++c) p[2][c] = (e0[c] + e1[c] + 1) / 2;
  for (std::size_t k = 0; k < 16; ++k) idx[k] = t[k][3] < 128 ? 3 : nearest(p, 3, t[k]);
  return colour_half(lo, hi, idx);
}

std::array<std::uint8_t, 16> dxt3_block(const Texels16& t) {
  std::array<std::uint8_t, 16> out{};
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint32_t a = (15u * t[2 * k][3] + 127) / 255, b = (15u * t[2 * k + 1][3] + 127) / 255;
    out[k] = static_cast<std::uint8_t>(a | b << 4);
  }
  auto colour = four_colour_block(t);
  std::copy(colour.begin(), colour.end(), out.begin() + 8);
  return out;
}

std::array<std::uint8_t, 16> dxt5_block(const Texels16& t) {
  std::uint32_t a0 = 0, a1 = 255;
  for (const auto& x : t) a0 = std::max<std::uint32_t>(a0, x[3]), a1 = std::min<std::uint32_t>(a1, x[3]);
  std::array<std::uint32_t, 8> p{};
  p[0] = a0, p[1] = a1;
  if (a0 > a1) {
    for (std::uint32_t k = 2; k < 8; ++k) p[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
  } else {
    for (std::uint32_t k = 2; k < 6; ++k) p[k] = a0;
    p[6] = 0, p[7] = 255;
  }
  std::array<std::uint32_t, 16> idx{};
  for (std::size_t k = 0; k < 16; ++k) {
    std::uint32_t best = 0, best_d = 1000;
    for (std::uint32_t i = 0; i < 8; ++i) {
      std::uint32_t a = t[k][3], d = a > p[i] ? a - p[i] : p[i] - a;
      if (d < best_d) best_d = d, best = i;
    }
    idx[k] = best;
  }
  std::array<std::uint8_t, 16> out{};
  out[0] = static_cast<std::uint8_t>(a0), out[1] = static_cast<std::uint8_t>(a1);
  put48(out.data() + 2, idx);
  auto colour = four_colour_block(t);
  std::copy(colour.begin(), colour.end(), out.begin() + 8);
  return out;
}

Result<std::vector<Level>> mip_chain(ByteView texels, std::uint32_t width, std::uint32_t height) {
  RW_TRY(check_picture(texels, width, height));
  std::vector<Level> chain;
  chain.push_back({width, height, Bytes(texels.begin(), texels.end())});
  while ((chain.back().width != 1 || chain.back().height != 1) && chain.size() < kMaxLevels) {
    const Level& up = chain.back();
    Level next{std::max(up.width / 2, 1u), std::max(up.height / 2, 1u), {}};
    next.texels.resize(std::size_t{next.width} * next.height * 4);
    for (std::uint32_t y = 0; y < next.height; ++y) {
      std::uint32_t y0 = std::min(2 * y, up.height - 1), y1 = std::min(2 * y + 1, up.height - 1);
      for (std::uint32_t x = 0; x < next.width; ++x) {
        std::uint32_t x0 = std::min(2 * x, up.width - 1), x1 = std::min(2 * x + 1, up.width - 1);
        auto at = [&](std::uint32_t xx, std::uint32_t yy) { return (std::size_t{yy} * up.width + xx) * 4; };
        std::size_t o = (std::size_t{y} * next.width + x) * 4;
        for (std::size_t c = 0; c < 4; ++c) {
          std::uint32_t s = up.texels[at(x0, y0) + c] + up.texels[at(x1, y0) + c] + up.texels[at(x0, y1) + c] +
                            up.texels[at(x1, y1) + c];
          next.texels[o + c] = static_cast<std::uint8_t>((s + 2) >> 2);
        }
      }
    }
    chain.push_back(std::move(next));
  }
  return chain;
}

Result<Bytes> write_dds(ByteView texels, std::uint32_t width, std::uint32_t height, DdsWriteFormat format,
                        bool mips) {
  if (mips) {
    RW_TRY_ASSIGN(auto chain, mip_chain(texels, width, height));
    return encode_dds(chain, format);
  }
  RW_TRY(check_picture(texels, width, height));
  std::vector<Level> one;
  one.push_back({width, height, Bytes(texels.begin(), texels.end())});
  return encode_dds(one, format);
}

Result<Bytes> encode_dds(const std::vector<Level>& levels, DdsWriteFormat format) {
  if (levels.empty()) return bad("a DDS needs at least one mip level");
  if (levels.size() > kMaxLevels) {
    return Error(ErrorKind::Limit, {"dds write", cat(levels.size(), " mip levels exceeds the ", kMaxLevels, "-level bound")});
  }
  std::uint32_t w = levels[0].width, h = levels[0].height;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::uint32_t ew = std::max(i < 32 ? w >> i : 0u, 1u), eh = std::max(i < 32 ? h >> i : 0u, 1u);
    if (levels[i].width != ew || levels[i].height != eh) {
      return bad(cat("mip level ", i, " is ", levels[i].width, "x", levels[i].height, ", the chain's size is ", ew, "x", eh));
    }
  }
  Bytes data;
  for (const Level& level : levels) {
    RW_TRY(check_picture(level.texels, level.width, level.height));
    encode_level(level, format, data);
  }
  RW_TRY(check_picture(levels[0].texels, w, h));
  bool blocks = format != DdsWriteFormat::Bgra8;
  bool many = levels.size() > 1;
  std::uint64_t pitch = blocks ? std::uint64_t{(w + 3) / 4} * ((h + 3) / 4) * block_bytes(format) : std::uint64_t{w} * 4;
  if (pitch > 0xFFFFFFFFu) return too_big(w, h);

  DdsHeader hd;
  hd.size = 124;
  hd.flags = blocks ? (many ? 0xA1007u : 0x81007u) : (many ? 0x2100Fu : 0x100Fu);
  hd.height = h;
  hd.width = w;
  hd.pitch_or_linear_size = static_cast<std::uint32_t>(pitch);
  hd.mip_map_count = static_cast<std::uint32_t>(levels.size());
  hd.pixel_format.size = 32;
  if (blocks) {
    hd.pixel_format.flags = 0x4;
    std::uint32_t cc = 0x31545844u + (static_cast<std::uint32_t>(format) * 2u << 24);
    for (int i = 0; i < 4; ++i) hd.pixel_format.four_cc[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cc >> (8 * i));
  } else {
    hd.pixel_format.flags = 0x41;
    hd.pixel_format.rgb_bit_count = 32;
    hd.pixel_format.r_mask = 0x00FF0000u;
    hd.pixel_format.g_mask = 0x0000FF00u;
    hd.pixel_format.b_mask = 0x000000FFu;
    hd.pixel_format.a_mask = 0xFF000000u;
  }
  hd.caps = many ? 0x401008u : 0x1000u;
  Bytes header = hd.encode();
  Bytes out;
  out.reserve(4 + header.size() + data.size());
  out.insert(out.end(), {'D', 'D', 'S', ' '});
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace rw_image::dds_write
