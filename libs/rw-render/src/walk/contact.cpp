#include "rw/render/walk/contact.hpp"

#include <algorithm>
#include <cmath>

namespace rw_render::walk {
namespace {

// A darkening value scaled from 0..1 to the map's byte, clamped and truncated.
std::uint8_t shade(float v) {
  return static_cast<std::uint8_t>(std::clamp(v * 0.45f * 255.0f + 0.5f, 0.0f, 255.0f));
}

// The texels a patch of this reach around `centre` may touch along one
// axis, as a half-open range clamped to [0, side].
std::pair<std::size_t, std::size_t> texel_range(float centre, float reach, std::size_t side) {
  const double lo = std::max(std::floor(static_cast<double>(centre - reach) / kContactTexel), 0.0);
  const double hi = std::min(std::ceil(static_cast<double>(centre + reach) / kContactTexel) + 1.0, static_cast<double>(side));
  if (!(lo < hi)) return {0, 0};
  return {static_cast<std::size_t>(lo), static_cast<std::size_t>(hi)};
}

}  // namespace

std::vector<std::uint8_t> contact_map(std::size_t edge, std::span<const ContactPatch> patches) {
  const std::size_t side = edge * 4;
  std::vector<std::uint8_t> map(side * side, 0);
  if (side == 0) return map;
  for (const ContactPatch& p : patches) {
    if (!std::isfinite(p.fade) || !(p.fade > 0.0f)) continue;
    float reach = 0.0f;
    if (p.shape == 0) {
      reach = (std::isnan(p.b) ? p.a : std::max(p.a, p.b)) + p.fade;
    } else if (p.shape == 1) {
      reach = p.a + p.fade;
    } else {
      reach = p.a;
    }
    const auto [c0, c1] = texel_range(p.x, reach, side);
    const auto [r0, r1] = texel_range(p.y, reach, side);
    for (std::size_t i = r0; i < r1; ++i) {
      for (std::size_t j = c0; j < c1; ++j) {
        const float px = (static_cast<float>(j) + 0.5f) * kContactTexel;
        const float py = (static_cast<float>(i) + 0.5f) * kContactTexel;
        std::uint8_t value = 0;
        if (p.shape <= 1) {
          const float d = p.shape == 0 ? std::max(std::fabs(px - p.x) - p.a, std::fabs(py - p.y) - p.b)
                                       : std::hypot(px - p.x, py - p.y) - p.a;
          if (d <= 0.0f) {
            value = kContactFull;
          } else if (d < p.fade) {
            const float s = d / p.fade;
            value = shade(1.0f - (3.0f - 2.0f * s) * s * s);
          } else {
            continue;
          }
        } else {
          const float t = std::hypot(px - p.x, py - p.y) / std::max(p.a, 0.0001f);
          if (!(t < 1.0f)) continue;
          value = shade(1.0f - std::pow(t, 2.6f));
        }
        std::uint8_t& texel = map[i * side + j];
        texel = std::max(texel, value);
      }
    }
  }
  return map;
}

}  // namespace rw_render::walk
