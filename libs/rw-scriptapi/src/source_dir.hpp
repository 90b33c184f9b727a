// A developer's source folder that replaces script files by the same relative
// path, found without regard to ASCII letter case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace rw_scriptapi::source_dir {

// The bytes of the file under `folder` that stands for the script path
// (backslashes as slashes, leading "./" dropped), each component matched
// case-insensitively; none when a component has no match, the file cannot be
// read, or the path is absolute or climbs out of the folder.
std::optional<std::vector<std::uint8_t>> replacement(const std::filesystem::path& folder, std::string_view script_path);

}  // namespace rw_scriptapi::source_dir
