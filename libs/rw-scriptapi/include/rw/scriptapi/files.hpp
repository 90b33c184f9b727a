// The read-only file system of a map's scripts: the install's base data, the
// caller's mounts (mods, patches) and an optional campaign overlay on top,
// with loose files under the install folder as the last resort.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"

namespace rw_scriptapi {

class ScriptFiles {
 public:
  using MountFn = std::function<void(rw_io::vfs::Vfs&)>;

  rw_io::vfs::Vfs vfs;
  std::filesystem::path root;
  std::set<std::string> base_keys;  // the keys of the install's base data alone

  // Mounts the install's base data (patch packs included), then calls `mount`
  // once for further mounts, then mounts `overlay` over everything. Fails
  // with "cannot mount {root}: {error}" or "cannot mount the campaign overlay
  // {dir}: {error}" as the error's only context line.
  static rw_core::Result<ScriptFiles> open_mounted(const std::filesystem::path& root, const MountFn& mount,
                                                   const std::optional<std::filesystem::path>& overlay);
  // The same without further mounts; without an overlay it is the base-only
  // file system.
  static rw_core::Result<ScriptFiles> open_overlaid(const std::filesystem::path& root,
                                                    const std::optional<std::filesystem::path>& overlay);

  // The bytes of the mounted file, else of the loose file under `root`; none
  // when neither is there.
  std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;
  // The lookup is recorded in the read audit.
  bool exists(std::string_view path) const;
  // Whether the install's base data (or a loose file under `root`) holds it.
  bool base_exists(std::string_view path) const;
  // Every mounted key that begins with the normalised prefix, ascending.
  std::vector<std::string> list(std::string_view prefix) const;
};

// Bytes as text, each byte the character of the same number (ISO 8859-1).
std::string latin1_text(std::span<const std::uint8_t> bytes);

}  // namespace rw_scriptapi
