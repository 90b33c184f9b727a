// How the music library reads numbers out of script values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace rw_audio::stream::detail {

// A number of magnitude below 9e15 cut toward zero; none for anything else
// (not-a-number included).
inline std::optional<std::int64_t> whole_number(double x) {
  if (!(std::fabs(x) < 9e15)) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(x));
}

// The nearest 32-bit float, infinite past the float range (a plain cast of
// such a value is undefined).
inline float to_f32(double x) {
  // Halfway between the largest float and the next power of two: from here
  // on, rounding to nearest gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (x >= kOverflow) return std::numeric_limits<float>::infinity();
  if (x <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

}  // namespace rw_audio::stream::detail
