// File-system helpers of the game-data layers and the install mounts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/pack/archive.hpp"

namespace rw_assets::gamedata::detail {

bool is_file(const std::filesystem::path& p);
bool is_dir(const std::filesystem::path& p);
// The variable's value when it is set and not empty.
std::optional<std::string> env_nonempty(const char* name);
// The extension (without its dot) equals `ext` in any ASCII case.
bool has_extension(const std::filesystem::path& p, std::string_view ext);
// A file name as text (invalid bytes replaced), in full Unicode lower case.
std::string lower_file_name(std::string_view name);
// The parts of a layer name: split at '/', empty and "." parts dropped; none
// for an empty name, a leading '/', a backslash or a ".." part.
std::optional<std::vector<std::string_view>> relative_parts(std::string_view name);
// At most the first n bytes of a file; none when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_prefix_of(const std::filesystem::path& p, std::size_t n);

// A package as its debug form shows it: where it lives, members and length.
struct ArchiveView {
  const rw_pack::Archive& archive;
};
void debug_fmt(std::string& out, const ArchiveView& v);

}  // namespace rw_assets::gamedata::detail
