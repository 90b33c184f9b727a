// Number conversions of the face analysis steps that must not be undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace rw_face::util {

// Truncation toward zero, saturating at the limits of i32, NaN as 0.
inline std::int32_t trunc_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace rw_face::util
