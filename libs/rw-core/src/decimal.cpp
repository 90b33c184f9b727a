#include "rw/core/decimal.hpp"

namespace rw_core {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<DecimalExponent> scan_exponent(std::string_view s, std::size_t at) {
  std::size_t i = at;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t digits_start = i;
  std::int64_t v = 0;
  while (i < s.size() && is_digit(s[i])) {
    if (v < 100'000'000'000LL) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == digits_start) return std::nullopt;
  return DecimalExponent{negative ? -v : v, i};
}

std::optional<DecimalNumeral> scan_decimal(std::string_view s) {
  DecimalNumeral n;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  n.digits_at = i;
  std::size_t digits = 0;
  // Digits from the first nonzero one on, before the point; zeros after the
  // point before the first nonzero digit.
  std::int64_t int_digits = 0;
  std::int64_t leading_frac_zeros = 0;
  while (i < s.size() && is_digit(s[i])) {
    if (s[i] != '0') n.nonzero = true;
    if (n.nonzero) ++int_digits;
    ++digits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      if (!n.nonzero) {
        if (s[i] == '0') {
          ++leading_frac_zeros;
        } else {
          n.nonzero = true;
        }
      }
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    if (auto e = scan_exponent(s, i + 1)) {
      exponent = e->value;
      i = e->end;
    }
  }
  n.end = i;
  n.magnitude = (int_digits > 0 ? int_digits - 1 : -(leading_frac_zeros + 1)) + exponent;
  return n;
}

}  // namespace rw_core
