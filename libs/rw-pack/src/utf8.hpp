// Text helpers for names from outside: UTF-8 checks, lossy decoding and name parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_pack::utf8 {

struct Invalid {
  std::size_t valid_up_to = 0;
  // Length of the invalid sequence; none when the input ends inside one.
  std::optional<std::size_t> error_len;
  // "invalid utf-8 sequence of 1 bytes from index 3", ...
  std::string text() const;
};

// None when the bytes are valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
std::optional<Invalid> check(std::string_view bytes);

// The parts of a slash- or backslash-separated name joined by single
// slashes, empty and "." parts dropped; none when a part is ".." or no part
// is left.
std::optional<std::string> join_parts(std::string_view name);

// Every maximal invalid sequence replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The code points of valid UTF-8.
std::vector<char32_t> code_points(std::string_view valid);

}  // namespace rw_pack::utf8
