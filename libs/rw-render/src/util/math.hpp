// Number helpers shared by the whole renderer: clamps that never hit
// undefined behaviour, the smoothstep curve, angle wrapping, the one
// saturating float-to-integer conversion and saturating or checked integer
// arithmetic.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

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

// x as an integer the way every float-to-integer conversion of the renderer
// goes: truncated toward zero, NaN gives 0 and values beyond the type's range
// give its nearest end (a plain cast is undefined out of range).
template <std::integral I, std::floating_point F>
I saturate_cast(F x) {
  if (std::isnan(x)) return 0;
  // 2^digits is the first value past the largest one; a power of two is
  // exact in every floating type.
  const F past = std::ldexp(F(1), std::numeric_limits<I>::digits);
  const F lowest = std::is_signed_v<I> ? -past : F(0);
  const F t = std::trunc(x);
  if (t >= past) return std::numeric_limits<I>::max();
  if (t < lowest) return std::numeric_limits<I>::min();
  return static_cast<I>(t);
}

// floor(x) as an integer, saturating as above.
inline std::int32_t floor_i32(float x) { return saturate_cast<std::int32_t>(std::floor(x)); }
inline std::uint32_t floor_u32(float x) { return saturate_cast<std::uint32_t>(std::floor(x)); }

// a + b, the type's largest value where the sum would pass it.
template <std::unsigned_integral T>
constexpr T saturating_add(T a, T b) {
  return a > std::numeric_limits<T>::max() - b ? std::numeric_limits<T>::max() : static_cast<T>(a + b);
}

// a · b, none where the product does not fit.
template <std::unsigned_integral T>
constexpr std::optional<T> checked_mul(T a, T b) {
  T out{};
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

}  // namespace rw_render::util
