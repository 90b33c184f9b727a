// Synthetic RGBA8 pictures for the encoder tests and benchmarks, and the
// peak signal-to-noise ratio between two pictures.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { Gradient, Waves, Noise, Stripes, Cutout, SoftAlpha };

inline std::string name(Kind k) {
  switch (k) {
    case Kind::Gradient: return "gradient";
    case Kind::Waves: return "waves";
    case Kind::Noise: return "noise";
    case Kind::Stripes: return "stripes";
    case Kind::Cutout: return "cutout";
    case Kind::SoftAlpha: return "soft_alpha";
  }
  return "?";
}

inline std::uint8_t clamp8(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

inline Bytes make(Kind kind, std::uint32_t w, std::uint32_t h) {
  Bytes out(std::size_t{w} * h * 4);
  std::uint32_t seed = 0x9e3779b9u;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      std::uint8_t* p = &out[(std::size_t{y} * w + x) * 4];
      double r = 0, g = 0, b = 0, a = 255;
      switch (kind) {
        case Kind::Gradient: r = 255 * u, g = 255 * v, b = 128 + 100 * (u - v); break;
        case Kind::Waves:
          r = 128 + 100 * std::sin(u * 6.0 + v * 2.0);
          g = 128 + 90 * std::cos(v * 5.0 - u);
          b = 120 + 80 * std::sin((u + v) * 4.0);
          break;
        case Kind::Noise:
          seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
          r = 60 + (seed & 127), g = 40 + ((seed >> 8) & 127), b = 100 + ((seed >> 16) & 63);
          break;
        case Kind::Stripes: {
          const bool on = ((x / 3) + (y / 5)) % 2 == 0;
          r = on ? 230 : 20, g = on ? 200 : 60, b = on ? 40 : 180;
          break;
        }
        case Kind::Cutout: {
          const double dx = u - 0.5, dy = v - 0.5;
          r = 200 * u + 30, g = 180 * v + 20, b = 90;
          a = dx * dx + dy * dy < 0.12 ? 255 : 0;
          break;
        }
        case Kind::SoftAlpha: r = 255 * v, g = 140, b = 255 * u, a = 255 * (0.5 + 0.5 * std::sin(u * 5.0 + v * 3.0)); break;
      }
      p[0] = clamp8(r), p[1] = clamp8(g), p[2] = clamp8(b), p[3] = clamp8(a);
    }
  }
  return out;
}

// PSNR over the channels [0, channels) of two RGBA8 pictures of one size.
inline double psnr(const Bytes& a, const Bytes& b, int channels = 4) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    for (int c = 0; c < channels; ++c) {
      const double d = static_cast<double>(a[i + static_cast<std::size_t>(c)]) - b[i + static_cast<std::size_t>(c)];
      sum += d * d;
      ++n;
    }
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

}  // namespace pictures
