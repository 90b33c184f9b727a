#include "rw/image/bcn.hpp"

#include "bc7_tables.hpp"
#include "internal.hpp"
#include "rw/core/text.hpp"

namespace rw_image::bcn {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

using namespace bc7_tables;

// Reads the 128 bits of a block from the least significant bit up.
class Bits {
 public:
  explicit Bits(const std::uint8_t* b) {
    for (int i = 0; i < 8; ++i) {
      lo_ |= std::uint64_t{b[i]} << (8 * i);
      hi_ |= std::uint64_t{b[8 + i]} << (8 * i);
    }
  }
  // The next n bits (n <= 8).
  unsigned take(unsigned n) {
    std::uint64_t v;
    if (pos_ >= 64) {
      v = hi_ >> (pos_ - 64);
    } else if (pos_ + n <= 64) {
      v = lo_ >> pos_;
    } else {
      v = (lo_ >> pos_) | (hi_ << (64 - pos_));
    }
    pos_ += n;
    return static_cast<unsigned>(v) & ((1u << n) - 1u);
  }

 private:
  std::uint64_t lo_ = 0, hi_ = 0;
  unsigned pos_ = 0;
};

std::uint8_t interpolate(unsigned e0, unsigned e1, unsigned w) {
  return static_cast<std::uint8_t>(((64 - w) * e0 + w * e1 + 32) >> 6);
}

// Widens a value of `bits` bits to 8 by repeating its top bits below it.
unsigned widen(unsigned v, unsigned bits) {
  v <<= 8 - bits;
  return v | (v >> bits);
}

// The eight values of a BC4 block; the between values round down.
std::array<std::uint8_t, 8> bc4_palette(unsigned a0, unsigned a1) {
  std::array<std::uint8_t, 8> p{static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  if (a0 > a1) {
    for (unsigned k = 6, i = 2; k >= 1; --k, ++i) p[i] = static_cast<std::uint8_t>((k * a0 + (7 - k) * a1) / 7);
  } else {
    for (unsigned k = 4, i = 2; k >= 1; --k, ++i) p[i] = static_cast<std::uint8_t>((k * a0 + (5 - k) * a1) / 5);
    p[6] = 0;
    p[7] = 255;
  }
  return p;
}

std::array<std::uint8_t, 16> bc4_block(const std::uint8_t* b) {
  auto pal = bc4_palette(b[0], b[1]);
  const std::uint64_t bits = internal::index_bits48(b + 2);
  std::array<std::uint8_t, 16> out;
  for (int i = 0; i < 16; ++i) out[i] = pal[(bits >> (3 * i)) & 7];
  return out;
}

// Walks the block grid of a band: `block(bytes, texels)` decodes one block into
// 16 values; texels outside width x rows are dropped.
template <class DecodeBlock>
Failure walk(ByteView blocks, std::size_t block_size, std::uint32_t width, std::uint32_t rows,
             std::span<std::uint32_t> out, DecodeBlock block) {
  const std::uint64_t cols = (std::uint64_t{width} + 3) / 4, brows = (std::uint64_t{rows} + 3) / 4;
  const std::uint64_t need = cols * brows * block_size;
  if (blocks.size() < need) return rw_core::cat("block data holds ", blocks.size(), " bytes, ", need, " needed");
  if (out.size() < std::uint64_t{width} * rows) {
    return rw_core::cat("output holds ", out.size(), " texels, ", std::uint64_t{width} * rows, " needed");
  }
  std::array<std::uint32_t, 16> texels;
  const std::uint8_t* p = blocks.data();
  for (std::uint64_t by = 0; by < brows; ++by) {
    for (std::uint64_t bx = 0; bx < cols; ++bx, p += block_size) {
      block(p, texels);
      for (std::uint64_t r = 0; r < 4 && by * 4 + r < rows; ++r) {
        for (std::uint64_t c = 0; c < 4 && bx * 4 + c < width; ++c) {
          out[static_cast<std::size_t>((by * 4 + r) * width + bx * 4 + c)] = texels[r * 4 + c];
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::array<Rgba, 16> bc7_block(const std::uint8_t* block) {
  std::array<Rgba, 16> out{};
  unsigned mode = 0;
  while (mode < 8 && (block[0] & (1u << mode)) == 0) ++mode;
  if (mode == 8) return out;  // reserved mode: transparent black
  const Mode& m = kModes[mode];
  Bits bits(block);
  bits.take(mode + 1);
  const unsigned partition = bits.take(m.partition_bits);
  const unsigned rotation = bits.take(m.rotation_bits);
  const unsigned selector = bits.take(m.selector_bits);

  // endpoints[subset * 2 + end][channel]
  unsigned ep[6][4] = {};
  const unsigned ends = m.subsets * 2u;
  for (unsigned ch = 0; ch < 3; ++ch) {
    for (unsigned e = 0; e < ends; ++e) ep[e][ch] = bits.take(m.colour_bits);
  }
  if (m.alpha_bits != 0) {
    for (unsigned e = 0; e < ends; ++e) ep[e][3] = bits.take(m.alpha_bits);
  }
  unsigned colour_bits = m.colour_bits, alpha_bits = m.alpha_bits;
  if (m.endpoint_pbits || m.shared_pbits) {
    unsigned p[6];
    if (m.endpoint_pbits) {
      for (unsigned e = 0; e < ends; ++e) p[e] = bits.take(1);
    } else {
      for (unsigned s = 0; s < m.subsets; ++s) p[2 * s] = p[2 * s + 1] = bits.take(1);
    }
    for (unsigned e = 0; e < ends; ++e) {
      for (unsigned ch = 0; ch < 4; ++ch) ep[e][ch] = ep[e][ch] << 1 | p[e];
    }
    ++colour_bits;
    if (alpha_bits != 0) ++alpha_bits;
  }
  for (unsigned e = 0; e < ends; ++e) {
    for (unsigned ch = 0; ch < 3; ++ch) ep[e][ch] = widen(ep[e][ch], colour_bits);
    ep[e][3] = alpha_bits != 0 ? widen(ep[e][3], alpha_bits) : 255;
  }

  unsigned subset_of[16] = {};
  bool anchor[16] = {};
  anchor[0] = true;
  if (m.subsets == 2) {
    for (int i = 0; i < 16; ++i) subset_of[i] = (kPartition2[partition] >> i) & 1u;
    anchor[kAnchor2[partition]] = true;
  } else if (m.subsets == 3) {
    for (int i = 0; i < 16; ++i) subset_of[i] = kPartition3[partition][i];
    anchor[kAnchor3a[partition]] = true;
    anchor[kAnchor3b[partition]] = true;
  }
  unsigned index[16], index2[16] = {};
  for (int i = 0; i < 16; ++i) index[i] = bits.take(m.index_bits - (anchor[i] ? 1u : 0u));
  if (m.index2_bits != 0) {
    for (int i = 0; i < 16; ++i) index2[i] = bits.take(m.index2_bits - (i == 0 ? 1u : 0u));
  }

  for (int i = 0; i < 16; ++i) {
    const unsigned* e0 = ep[subset_of[i] * 2];
    const unsigned* e1 = ep[subset_of[i] * 2 + 1];
    unsigned ci = index[i], cb = m.index_bits, ai = index[i], ab = m.index_bits;
    if (m.index2_bits != 0) {
      ai = index2[i];
      ab = m.index2_bits;
      if (selector != 0) {
        std::swap(ci, ai);
        std::swap(cb, ab);
      }
    }
    Rgba t;
    for (int ch = 0; ch < 3; ++ch) t[ch] = interpolate(e0[ch], e1[ch], weights_for(cb)[ci]);
    t[3] = interpolate(e0[3], e1[3], weights_for(ab)[ai]);
    if (rotation != 0) std::swap(t[3], t[rotation - 1]);
    out[i] = t;
  }
  return out;
}

Failure decode_bc4(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out) {
  return walk(blocks, 8, width, rows, out, [](const std::uint8_t* p, std::array<std::uint32_t, 16>& t) {
    auto v = bc4_block(p);
    for (int i = 0; i < 16; ++i) t[i] = 0xFF000000u | 0x010101u * v[i];
  });
}

Failure decode_bc5(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out) {
  return walk(blocks, 16, width, rows, out, [](const std::uint8_t* p, std::array<std::uint32_t, 16>& t) {
    auto r = bc4_block(p), g = bc4_block(p + 8);
    for (int i = 0; i < 16; ++i) t[i] = 0xFF000000u | std::uint32_t{r[i]} << 16 | std::uint32_t{g[i]} << 8;
  });
}

Failure decode_bc7(ByteView blocks, std::uint32_t width, std::uint32_t rows, std::span<std::uint32_t> out) {
  return walk(blocks, 16, width, rows, out, [](const std::uint8_t* p, std::array<std::uint32_t, 16>& t) {
    auto texels = bc7_block(p);
    for (int i = 0; i < 16; ++i) {
      const Rgba& c = texels[i];
      t[i] = std::uint32_t{c[3]} << 24 | std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
    }
  });
}

}  // namespace rw_image::bcn
