// Environment and home-folder helpers shared by the install and settings code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rw/core/text.hpp"

namespace rw_install {

// The variable's value when it is set and not empty.
std::optional<std::string> env_nonempty(const char* name);

// The user's home folder: HOME when set and not empty, else the passwd entry
// of the running user, else none.
std::optional<std::filesystem::path> home_dir();

// Text helpers shared by the whole system.
using rw_core::ascii_lower;
using rw_core::lossy_utf8;
using rw_core::trim;
using rw_core::valid_utf8;

// A decimal unsigned 32-bit number with at most one leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Whether the path names an existing folder / regular file (errors count as no).
bool is_dir(const std::filesystem::path& p);
bool is_file(const std::filesystem::path& p);

// The whole file as UTF-8 text, or none when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8(const std::filesystem::path& path);

// Calls f with every line of the text, split at line feeds, a carriage
// return before the feed dropped. A final line feed ends the last line rather
// than starting an empty one.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    start = end + 1;
  }
}

}  // namespace rw_install

namespace rw_install {

// The path made absolute without touching the file system: a relative path is
// joined to the working folder, "." parts and doubled separators dropped, ".."
// parts and links kept. None when the working folder cannot be had.
std::optional<std::filesystem::path> absolute_lexical(const std::filesystem::path& path);

}  // namespace rw_install
