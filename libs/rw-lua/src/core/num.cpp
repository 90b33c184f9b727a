#include "rw/lua/core/num.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rw/core/decimal.hpp"

namespace rw_lua::num {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::pair<double, std::size_t>> parse_hex(std::string_view s) {
  std::size_t i = 2;
  double value = 0.0;
  bool any = false;
  while (i < s.size() && hex_value(s[i]) >= 0) {
    value = value * 16.0 + hex_value(s[i]);
    any = true;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    int k = 0;
    while (i < s.size() && hex_value(s[i]) >= 0) {
      ++k;
      // 16^-k is a power of two: exact until it underflows.
      value += std::ldexp(static_cast<double>(hex_value(s[i])), k < 300 ? -4 * k : -1200);
      any = true;
      ++i;
    }
  }
  if (!any) return std::nullopt;
  if (i < s.size() && (s[i] == 'p' || s[i] == 'P')) {
    // An exponent beyond 32 bits is left unread.
    const auto e = rw_core::scan_exponent(s, i + 1);
    using Limits = std::numeric_limits<std::int32_t>;
    if (e && e->value >= Limits::min() && e->value <= Limits::max()) {
      value = std::ldexp(value, static_cast<int>(e->value));
      i = e->end;
    }
  }
  return std::pair{value, i};
}

std::optional<std::pair<double, std::size_t>> parse_decimal(std::string_view s) {
  const auto numeral = rw_core::scan_decimal(s);
  if (!numeral) return std::nullopt;
  const char* end = s.data() + numeral->end;
  double value = 0.0;
  auto res = std::from_chars(s.data() + numeral->digits_at, end, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    value = numeral->overflows() ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != end) {
    return std::nullopt;
  }
  return std::pair{numeral->negative ? -value : value, numeral->end};
}

}  // namespace

std::optional<std::pair<double, std::size_t>> parse_double_prefix(std::string_view s) {
  if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return parse_hex(s);
  return parse_decimal(s);
}

std::optional<double> string_to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_number_blank(static_cast<unsigned char>(s[i]))) ++i;
  auto r = parse_double_prefix(s.substr(i));
  if (!r) return std::nullopt;
  i += r->second;
  while (i < s.size() && is_number_blank(static_cast<unsigned char>(s[i]))) ++i;
  if (i != s.size()) return std::nullopt;
  return r->first;
}

std::string format_number_prec(double x, int precision) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0.0) return std::signbit(x) ? "-0" : "0";
  const int p = precision >= 1 ? precision : 1;
  const double ax = std::fabs(x);
  // Integral values below 10^(P-1) (and below 2^63) print as plain integers.
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                      1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
  if (precision <= 17 && ax < kPow10[p - 1] && std::trunc(ax) == ax) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
    return std::string(buf, res.ptr);
  }
  std::string out(static_cast<std::size_t>(p) + 32, '\0');
  auto res = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::general, p);
  if (res.ec != std::errc()) return "nan";  // cannot happen with the buffer above
  out.resize(static_cast<std::size_t>(res.ptr - out.data()));
  return out;
}

}  // namespace rw_lua::num
