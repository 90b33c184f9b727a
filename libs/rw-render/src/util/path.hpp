// Paths as the renderer compares and names them: component lists in which
// repeated separators, a trailing separator and inner "." parts do not count,
// file names and stems as text, and whole-file reads that keep the system's
// error code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace rw_render::util {

// The path's parts: empty parts dropped, "." dropped except as the first part.
std::vector<std::filesystem::path> path_components(const std::filesystem::path& path);

// The last part when it is a name (not a root, "." or ".."), as text with
// invalid UTF-8 replaced by U+FFFD.
std::optional<std::string> file_name_text(const std::filesystem::path& path);

// The whole path as text with invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The whole file, or the system's error.
std::variant<std::vector<std::uint8_t>, std::error_code> read_file(const std::filesystem::path& path);

}  // namespace rw_render::util
