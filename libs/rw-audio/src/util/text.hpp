// Text helpers of the cue, speech and music modules.
#pragma once

#include <string>
#include <string_view>

#include "rw/core/unicode_space.hpp"

namespace rw_audio::util {

// The text without Unicode white space at either end.
inline std::string_view trim_space(std::string_view text) { return rw_core::trim_unicode_space(text); }

// The part after the last '/' or '\' (the whole text when it has neither).
inline std::string_view last_segment(std::string_view text) {
  const auto slash = text.find_last_of("/\\");
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// trim_space, then ASCII capitals folded to small letters.
std::string trimmed_lower(std::string_view text);

}  // namespace rw_audio::util
