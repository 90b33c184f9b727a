#include "rw/image/bc_encode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "gather.hpp"
#include "rw/core/fnv.hpp"
#include "rw/image/block.hpp"

namespace rw_image::bc_encode {

namespace {

using detail::Texel4;

// Appends the 128-bit block's fields from the least significant bit up.
struct BitWriter {
  std::array<std::uint8_t, 16> bytes{};
  unsigned pos = 0;
  void put(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i, ++pos) {
      if ((value >> i) & 1u) bytes[pos / 8] = static_cast<std::uint8_t>(bytes[pos / 8] | (1u << (pos % 8)));
    }
  }
};

constexpr std::array<std::uint32_t, 4> kWeights2{0, 21, 43, 64};

std::uint32_t lerp6(std::uint32_t e0, std::uint32_t e1, std::uint32_t w) { return ((64 - w) * e0 + w * e1 + 32) >> 6; }

std::uint32_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

Bc7Profile opaque_profile() { return Bc7Profile{}; }

Bc7Profile alpha_profile() {
  Bc7Profile p;
  p.refine_iterations[7] = 2;
  p.fast_skip_mode7 = 4;
  p.channels = 4;
  return p;
}

std::string_view class_name(Class c) {
  switch (c) {
    case Class::Grey: return "grey";
    case Class::Normal: return "normal";
    case Class::Colour: break;
  }
  return "colour";
}

std::array<std::uint8_t, 8> bc4_block(const std::array<std::uint8_t, 16>& values) {
  std::uint8_t hi = *std::max_element(values.begin(), values.end());
  std::uint8_t lo = *std::min_element(values.begin(), values.end());
  std::array<float, 8> p{};
  p[0] = hi, p[1] = lo;
  const float fh = hi, fl = lo;
  if (hi > lo) {
    for (int k = 2; k < 8; ++k) p[static_cast<std::size_t>(k)] = (static_cast<float>(8 - k) * fh + static_cast<float>(k - 1) * fl) / 7.0f;
  } else {
    for (int k = 2; k < 6; ++k) p[static_cast<std::size_t>(k)] = (static_cast<float>(6 - k) * fh + static_cast<float>(k - 1) * fl) / 5.0f;
    p[6] = 0.0f, p[7] = 255.0f;
  }
  std::uint64_t bits = 0;
  for (std::size_t t = 0; t < 16; ++t) {
    const float v = values[t];
    std::uint64_t best = 0;
    float best_d = std::fabs(v - p[0]);
    for (std::size_t k = 1; k < 8; ++k) {
      float d = std::fabs(v - p[k]);
      if (d < best_d) best_d = d, best = k;
    }
    bits |= best << (3 * t);
  }
  std::array<std::uint8_t, 8> out{hi, lo};
  for (std::size_t i = 0; i < 6; ++i) out[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return out;
}

namespace {

// BC4 blocks of the given channels of each block, in order.
Bytes encode_channels(ByteView texels, std::uint32_t width, std::uint32_t height,
                      std::initializer_list<std::uint32_t> channels) {
  Bytes out;
  if (width == 0 || height == 0) return out;
  const std::uint64_t bw = (std::uint64_t{width} + 3) / 4, bh = (std::uint64_t{height} + 3) / 4;
  out.reserve(static_cast<std::size_t>(bw * bh * 8 * channels.size()));
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      auto block = detail::gather_block(texels, width, height, bx, by, {0, 0, 0, 0});
      for (std::uint32_t c : channels) {
        std::array<std::uint8_t, 16> v{};
        for (std::size_t k = 0; k < 16; ++k) v[k] = block[k][c & 3];
        auto b = bc4_block(v);
        out.insert(out.end(), b.begin(), b.end());
      }
    }
  }
  return out;
}

}  // namespace

Bytes encode_bc4(ByteView texels, std::uint32_t width, std::uint32_t height, std::uint32_t channel) {
  return encode_channels(texels, width, height, {channel});
}

Bytes encode_bc5(ByteView texels, std::uint32_t width, std::uint32_t height) {
  return encode_channels(texels, width, height, {0, 1});
}

std::array<std::uint8_t, 16> mode5_block(const Texels16& t) {
  // Alpha: endpoints are the extremes, unquantised.
  std::uint32_t a_lo = 255, a_hi = 0;
  for (const auto& x : t) a_lo = std::min<std::uint32_t>(a_lo, x[3]), a_hi = std::max<std::uint32_t>(a_hi, x[3]);
  std::array<std::uint32_t, 4> ap{};
  for (std::size_t i = 0; i < 4; ++i) ap[i] = lerp6(a_lo, a_hi, kWeights2[i]);
  std::array<std::uint32_t, 16> aidx{};
  for (std::size_t k = 0; k < 16; ++k) {
    const std::uint32_t a = t[k][3];
    std::uint32_t best = 0;
    if (a == 0) {
      for (std::uint32_t i = 0; i < 4; ++i) {
        if (ap[i] == 0) {
          best = i;
          break;
        }
      }
    } else {
      std::uint32_t best_d = 1000;
      for (std::uint32_t i = 0; i < 4; ++i) {
        if (a >= 5 && ap[i] < 5) continue;
        std::uint32_t d = distance(a, ap[i]);
        if (d < best_d) best_d = d, best = i;
      }
    }
    aidx[k] = best;
  }

  // Colour: the principal axis of the visible texels (all when none is).
  std::array<std::size_t, 16> pick{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < 16; ++k) {
    if (t[k][3] >= 5) pick[n++] = k;
  }
  if (n == 0) {
    for (std::size_t k = 0; k < 16; ++k) pick[k] = k;
    n = 16;
  }
  std::array<float, 3> mean{};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < 3; ++c) mean[c] += static_cast<float>(t[pick[i]][c]);
  }
  for (auto& m : mean) m /= static_cast<float>(n);
  auto diff = [&](std::size_t k) {
    return std::array<float, 3>{static_cast<float>(t[k][0]) - mean[0], static_cast<float>(t[k][1]) - mean[1],
                                static_cast<float>(t[k][2]) - mean[2]};
  };
  std::array<float, 3> axis{1.0f, 1.0f, 1.0f};
  for (int product = 0; product < 4; ++product) {
    std::array<float, 3> w{};
    for (std::size_t i = 0; i < n; ++i) {
      auto d = diff(pick[i]);
      float dot = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
      for (std::size_t c = 0; c < 3; ++c) w[c] += d[c] * dot;
    }
    float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (len < 0.001f) break;
    for (std::size_t c = 0; c < 3; ++c) axis[c] = w[c] / len;
  }
  std::size_t lo_k = pick[0], hi_k = pick[0];
  float lo_p = 0, hi_p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto d = diff(pick[i]);
    float p = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    if (i == 0 || p < lo_p) lo_p = p, lo_k = pick[i];
    if (i == 0 || p >= hi_p) hi_p = p, hi_k = pick[i];
  }
  std::array<std::array<std::uint32_t, 3>, 2> q{};  // 7-bit endpoints
  for (std::size_t c = 0; c < 3; ++c) {
    q[0][c] = (127u * t[lo_k][c] + 127) / 255;
    q[1][c] = (127u * t[hi_k][c] + 127) / 255;
  }
  std::array<std::array<std::uint32_t, 3>, 4> cp{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint32_t e0 = q[0][c] << 1 | q[0][c] >> 6, e1 = q[1][c] << 1 | q[1][c] >> 6;
      cp[i][c] = lerp6(e0, e1, kWeights2[i]);
    }
  }
  std::array<std::uint32_t, 16> cidx{};
  for (std::size_t k = 0; k < 16; ++k) {
    std::uint32_t best = 0, best_d = ~0u;
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::uint32_t d = 0;
      for (std::size_t c = 0; c < 3; ++c) d += distance(t[k][c], cp[i][c]) * distance(t[k][c], cp[i][c]);
      if (d < best_d) best_d = d, best = i;
    }
    cidx[k] = best;
  }
  // Anchor rule: texel 0's index must fit in one bit.
  if (cidx[0] >= 2) {
    std::swap(q[0], q[1]);
    for (auto& i : cidx) i = 3 - i;
  }
  if (aidx[0] >= 2) {
    std::swap(a_lo, a_hi);
    for (auto& i : aidx) i = 3 - i;
  }
  BitWriter w;
  w.put(1u << 5, 6);
  w.put(0, 2);
  for (std::size_t c = 0; c < 3; ++c) w.put(q[0][c], 7), w.put(q[1][c], 7);
  w.put(a_lo, 8);
  w.put(a_hi, 8);
  for (std::size_t k = 0; k < 16; ++k) w.put(cidx[k], k == 0 ? 1 : 2);
  for (std::size_t k = 0; k < 16; ++k) w.put(aidx[k], k == 0 ? 1 : 2);
  return w.bytes;
}

std::size_t repair_level(ByteView texels, std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> blocks,
                         ByteView decoded) {
  const std::uint64_t bw = width / 4, bh = height / 4;
  std::size_t replaced = 0;
  for (std::uint64_t by = 0; by < bh; ++by) {
    for (std::uint64_t bx = 0; bx < bw; ++bx) {
      Texels16 src{};
      bool flip = false;
      for (std::uint64_t k = 0; k < 16; ++k) {
        const std::uint64_t at = ((4 * by + k / 4) * width + 4 * bx + k % 4) * 4;
        for (std::uint64_t c = 0; c < 4; ++c) src[k][c] = at + c < texels.size() ? texels[at + c] : 0;
        const std::uint32_t got = at + 3 < decoded.size() ? decoded[at + 3] : 0;
        const std::uint32_t had = src[k][3];
        flip = flip || (had == 0 && got >= 5) || (had >= 5 && got <= 4);
      }
      const std::uint64_t offset = (by * bw + bx) * 16;
      if (!flip || offset + 16 > blocks.size()) continue;
      auto b = mode5_block(src);
      std::copy(b.begin(), b.end(), blocks.begin() + static_cast<std::ptrdiff_t>(offset));
      ++replaced;
    }
  }
  return replaced;
}

Bytes encode_bc7(ByteView texels, std::uint32_t width, std::uint32_t height, bool alpha, const Bc7Compressor& compress) {
  if (width == 0 || height == 0) return {};
  const std::uint32_t pw = static_cast<std::uint32_t>((std::uint64_t{width} + 3) / 4 * 4);
  const std::uint32_t ph = static_cast<std::uint32_t>((std::uint64_t{height} + 3) / 4 * 4);
  const std::uint64_t need = std::uint64_t{pw} * ph * 4;
  Bytes padded;
  ByteView surface = texels.first(std::min<std::size_t>(texels.size(), need));
  // A copy when the size is not a multiple of 4 or the buffer is short, so
  // the compressor never reads past the caller's bytes.
  if (pw != width || ph != height || texels.size() < need) {
    padded.reserve(need);
    for (std::uint32_t y = 0; y < ph; ++y) {
      for (std::uint32_t x = 0; x < pw; ++x) {
        auto t = detail::clamped_texel(texels, width, height, x, y, {0, 0, 0, 255});
        padded.insert(padded.end(), t.begin(), t.end());
      }
    }
    surface = padded;
  }
  const Bc7Surface pic{surface, pw, ph, pw * 4};
  Bytes blocks = compress(alpha ? alpha_profile() : opaque_profile(), pic);
  if (!alpha) return blocks;
  BlockImage image;
  image.levels.push_back({blocks, pw, ph});
  image.format = PixelFormat::bc7();
  image.width = pw;
  image.height = ph;
  auto decoded = image.decode_mip0();
  if (!decoded.ok()) return blocks;
  repair_level(surface, pw, ph, blocks, decoded->rgba);
  return blocks;
}

Class classify(std::string_view name, ByteView texels) {
  const std::size_t count = texels.size() / 4;
  if (count == 0) return Class::Colour;
  bool grey = true;
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* t = texels.data() + 4 * i;
    if (t[3] != 255) return Class::Colour;
    grey = grey && t[0] == t[1] && t[1] == t[2];
    for (int c = 0; c < 3; ++c) sum[c] += t[c];
  }
  if (grey) return Class::Grey;
  std::string lower(name);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  const bool named = lower.find("normal") != std::string::npos || lower.find("_nrm") != std::string::npos ||
                     lower.find("bump") != std::string::npos;
  if (!named) return Class::Colour;
  const std::uint64_t r = sum[0] / count, g = sum[1] / count, b = sum[2] / count;
  if (b < 200 || distance(static_cast<std::uint32_t>(r), 128) > 40 || distance(static_cast<std::uint32_t>(g), 128) > 40) {
    return Class::Colour;
  }
  return Class::Normal;
}

std::uint64_t fnv1a64(ByteView bytes) { return rw_core::fnv1a64(bytes); }

}  // namespace rw_image::bc_encode
