// Case-insensitive lookup of relative paths under a root folder, the way the
// game's data names its files: the exact spelling first, and only when that
// does not exist, a folder entry that differs in ASCII letter case alone.
// Paths that would leave the root are refused. Every failure is the answer none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace rw_io::casefs {

inline constexpr std::size_t kMaxParts = 32;

// The parts of a relative path split at '/' and '\', without empty and "."
// parts; none for a ".." part, no parts, or more than 32 parts.
std::optional<std::vector<std::string_view>> parts(std::string_view relative);

// The existing path that `relative` names under `root`, checked part by part.
// A part with ':' is refused; a symbolic link whose target lies outside the
// root is treated as absent.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& root, std::string_view relative);

// The whole file that `relative` names under `root`.
std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path& root, std::string_view relative);

}  // namespace rw_io::casefs
