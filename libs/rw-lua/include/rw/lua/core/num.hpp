// Numbers to text and text to numbers, for every dialect.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rw_lua::num {

// %g with `precision` significant digits (0 counts as 1): "nan", "inf",
// "-inf", "0", "-0", integers below 10^(P-1) plainly, fixed notation for
// decimal exponents -4..P-1, otherwise d.ddde+XX; trailing zeros removed.
std::string format_number_prec(double x, int precision);

// The classic and host form: 16 significant digits.
inline std::string format_number(double x) { return format_number_prec(x, 16); }

// The longest number at the start of `text` (no white space skipped): its
// value and the bytes it used, or nullopt when none starts there.
std::optional<std::pair<double, std::size_t>> parse_double_prefix(std::string_view text);

// The whole text as one number, surrounded by optional blanks (space, tab,
// line feed, form feed, carriage return).
std::optional<double> string_to_number(std::string_view text);

// The blank bytes that string_to_number skips.
inline bool is_number_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace rw_lua::num
