#include "movie/text_util.hpp"

namespace rw_io::movie_text {

std::size_t utf8_sequence(std::string_view s) { return s.empty() ? 0 : rw_core::utf8_sequence_length(s, 0); }

std::string utf8_lossy(std::string_view s) { return rw_core::lossy_utf8(s); }

}  // namespace rw_io::movie_text
