// Integer arithmetic of the simulation. Every wrapping or floored operation on
// simulation state goes through these helpers: they compute in the unsigned
// type of the same width, so nothing overflows a signed type, and they round
// divisions towards minus infinity where the rules say "floor".
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace rw_game::arith {

template <std::integral T>
using Unsigned = std::make_unsigned_t<T>;

// Two's-complement wrapping add, subtract, multiply and negate.
template <std::integral T>
constexpr T wrapping_add(T a, T b) noexcept {
  return static_cast<T>(static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(a) + static_cast<Unsigned<T>>(b)));
}
template <std::integral T>
constexpr T wrapping_sub(T a, T b) noexcept {
  return static_cast<T>(static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(a) - static_cast<Unsigned<T>>(b)));
}
template <std::integral T>
constexpr T wrapping_mul(T a, T b) noexcept {
  // Promote below int width so the product cannot overflow a signed int.
  using W = std::conditional_t<(sizeof(T) < sizeof(unsigned)), unsigned, Unsigned<T>>;
  return static_cast<T>(static_cast<Unsigned<T>>(static_cast<W>(static_cast<Unsigned<T>>(a)) *
                                                 static_cast<W>(static_cast<Unsigned<T>>(b))));
}
template <std::integral T>
constexpr T wrapping_neg(T a) noexcept {
  return wrapping_sub(T{0}, a);
}

// Saturating add and subtract (clamp to the type's range).
template <std::integral T>
constexpr T saturating_add(T a, T b) noexcept {
  T r{};
  if (!__builtin_add_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  else return std::numeric_limits<T>::max();
}
template <std::integral T>
constexpr T saturating_sub(T a, T b) noexcept {
  T r{};
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  else return T{0};
}

// Floor division and the matching non-negative-for-positive-divisor modulo.
// The divisor must not be zero; MIN / -1 wraps to MIN.
template <std::integral T>
constexpr T floor_div(T a, T b) noexcept {
  if constexpr (std::is_signed_v<T>) {
    if (b == -1) return wrapping_neg(a);
    T q = static_cast<T>(a / b);
    if ((a % b != 0) && ((a < 0) != (b < 0))) q = static_cast<T>(q - 1);
    return q;
  } else {
    return static_cast<T>(a / b);
  }
}
template <std::integral T>
constexpr T floor_mod(T a, T b) noexcept {
  if constexpr (std::is_signed_v<T>) {
    if (b == -1) return T{0};
    T r = static_cast<T>(a % b);
    if (r != 0 && ((r < 0) != (b < 0))) r = static_cast<T>(r + b);
    return r;
  } else {
    return static_cast<T>(a % b);
  }
}

// Value conversion that wraps into the target width (an `as` cast).
template <std::integral To, std::integral From>
constexpr To wrap_cast(From v) noexcept {
  return static_cast<To>(static_cast<Unsigned<To>>(static_cast<std::make_unsigned_t<From>>(v)));
}

// Value conversion that clamps into the target range.
template <std::integral To, std::integral From>
constexpr To clamp_cast(From v) noexcept {
  if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

}  // namespace rw_game::arith
