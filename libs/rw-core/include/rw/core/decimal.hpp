// The shape of decimal number text, for the readers that turn such text into
// floating-point values each by their own rules: where the numeral ends,
// where its digits start, and, for a value too far out for the target type,
// whether it is too large or too small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rw_core {

// "[+-]digits[.digits][(e|E)[+-]digits]": at least one digit before or after
// the point; an exponent letter with no digit after it (and its sign) is not
// part of the numeral.
struct DecimalNumeral {
  bool negative = false;
  std::size_t digits_at = 0;  // where the text after the sign starts
  std::size_t end = 0;        // one past the numeral
  bool nonzero = false;       // some digit before the exponent is not 0
  // The decimal exponent of the first nonzero digit plus the written
  // exponent: the value is about 10^magnitude. The written exponent is
  // saturated far beyond any floating-point range.
  std::int64_t magnitude = 0;

  // Whether a value that a conversion finds out of range is too large (as
  // opposed to too close to zero).
  bool overflows() const noexcept { return nonzero && magnitude >= 0; }
};

// The numeral at the start of `text`; none without a digit.
std::optional<DecimalNumeral> scan_decimal(std::string_view text);

struct DecimalExponent {
  std::int64_t value = 0;  // saturated at about ±10^12
  std::size_t end = 0;     // one past the last digit
};

// "[+-]digits" from byte `at` (the byte after an exponent letter); none
// without a digit.
std::optional<DecimalExponent> scan_exponent(std::string_view text, std::size_t at);

}  // namespace rw_core
