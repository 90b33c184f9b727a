// Text helpers shared by the des-based readers and the binary readers'
// messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rw_assets {

// Unicode White_Space.
bool is_unicode_space(char32_t c);

// UTF-8 text without white space at either end.
std::string_view trim(std::string_view text);

// A whole decimal number (optional sign, digits with an optional point and
// fraction, optional exponent) rounded to the nearest single, when finite.
std::optional<float> parse_finite_f32(std::string_view text);

// Messages: the shortest form that reads back, whole values without a
// fraction, "inf", "-inf", "NaN".
std::string show(float value);

}  // namespace rw_assets
