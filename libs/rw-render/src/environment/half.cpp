#include "rw/render/environment/half.hpp"

#include <bit>
#include <cmath>

namespace rw_render::half {

std::uint16_t nearest_saturating(float value) {
  if (std::isnan(value)) return 0x7E00;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  if (std::fabs(value) >= 65504.0f) return static_cast<std::uint16_t>(sign | 0x7BFFu);
  const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127 + 15;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  std::uint32_t half = 0;
  std::uint32_t rest = 0;
  std::uint32_t halfway = 0;
  if (exponent >= 1) {
    half = (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
    rest = mantissa & 0x1FFFu;
    halfway = 0x1000u;
  } else if (exponent >= -10) {
    const std::uint32_t full = mantissa | 0x800000u;
    const auto shift = static_cast<std::uint32_t>(14 - exponent);
    half = full >> shift;
    rest = full & ((1u << shift) - 1);
    halfway = 1u << (shift - 1);
  } else {
    return sign;
  }
  if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
  return static_cast<std::uint16_t>(sign | half);
}

}  // namespace rw_render::half
