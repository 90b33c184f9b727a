// Float helpers shared by the renderer's CPU models: clamps that never hit
// undefined behaviour, the smoothstep curve, angle wrapping and saturating
// floor-to-integer conversions.
#pragma once

#include <cmath>
#include <cstdint>

namespace rw_render::util {

// 2π as the f32 that the light and weather formulas use.
inline constexpr float kTwoPi = 6.2831855f;

// min(max(x, lo), hi): a NaN x gives lo, a NaN bound is ignored, and lo above
// hi gives hi (no precondition on the bounds, unlike std::clamp).
inline float clampf(float x, float lo, float hi) { return std::fmin(std::fmax(x, lo), hi); }
inline float clamp01(float x) { return clampf(x, 0.0f, 1.0f); }

// (3 − 2a) a², the Hermite curve on 0..1 (callers clamp a first).
inline float smoothstep(float a) { return (3.0f - 2.0f * a) * (a * a); }

// a + (b − a) t
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// x mod 360 in [0, 360); a non-finite angle counts as 0.
inline float wrap_degrees(float x) {
  if (!std::isfinite(x)) return 0.0f;
  float a = std::fmod(x, 360.0f);
  if (a < 0.0f) a += 360.0f;
  return a < 360.0f ? a : 0.0f;
}

// floor(x) as an integer: NaN gives 0, values beyond the type's range give
// its nearest end (never a raw out-of-range conversion).
inline std::int32_t floor_i32(float x) {
  if (std::isnan(x)) return 0;
  const float f = std::floor(x);
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}
inline std::uint32_t floor_u32(float x) {
  if (std::isnan(x)) return 0;
  const float f = std::floor(x);
  if (f >= 4294967296.0f) return UINT32_MAX;
  if (f <= 0.0f) return 0;
  return static_cast<std::uint32_t>(f);
}

}  // namespace rw_render::util
