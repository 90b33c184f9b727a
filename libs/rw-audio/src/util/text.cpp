#include "util/text.hpp"

#include "rw/core/text.hpp"
#include "rw/core/unicode_space.hpp"

namespace rw_audio::util {
std::string trimmed_lower(std::string_view text) { return rw_core::ascii_lower(trim_space(text)); }

}  // namespace rw_audio::util
