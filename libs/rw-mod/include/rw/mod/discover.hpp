// Folder-level operations of the mod system: the bounded file walk and the
// folder hash, the scan of a folder of mods, and mount plans with their
// execution and report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"
#include "rw/mod/manifest.hpp"

namespace rw_mod {

// The content hash of a mod: byte and file counts and the 16-digit digest.
struct ContentHash {
  std::uint64_t bytes = 0;
  std::size_t files = 0;
  std::string hash;
};

}  // namespace rw_mod

namespace rw_mod::discover {

inline constexpr unsigned kMaxWalkDepth = 7;
inline constexpr std::size_t kMaxWalkPaths = 100'000;
inline constexpr std::uint64_t kHashBound = 536'870'912;
inline constexpr std::size_t kMaxShadowedRecords = 50;

void collect_files(const std::filesystem::path& dir, std::vector<std::filesystem::path>& out, unsigned depth);
rw_core::Result<ContentHash> hash_dir(const std::filesystem::path& dir);

struct FoundMod {
  std::filesystem::path path;
  bool package = false;
  std::optional<ModManifest> manifest;
  std::optional<std::string> error;
};
std::vector<FoundMod> scan_mod_folder(const std::filesystem::path& dir);

enum class MountKind : std::uint8_t { GameArchive, RootPack, BaseTree, ModArchive, ModTree, ModPackage };

struct MountEntry {
  std::filesystem::path path;
  std::string label;
  std::size_t index = 0;
  bool flag = false;
  MountKind kind = MountKind::GameArchive;
};

struct MountPlan {
  std::vector<MountEntry> entries;
  std::size_t archives = 0;
  std::size_t layers = 0;
  bool mods_first = false;

  // Appends an entry at the next position.
  void add(std::filesystem::path path, std::string label, MountKind kind, bool flag = false);
};

struct MountedEntry {
  std::string label;
  std::filesystem::path path;
  std::optional<std::string> error;
  std::optional<std::uint32_t> mount;
  std::size_t index = 0;
  std::size_t keys = 0;
  bool flag = false;
  MountKind kind = MountKind::GameArchive;
};

struct Shadowed {
  std::string key;
  std::string first;
  std::string by;
};

struct MountReport {
  std::vector<MountedEntry> mounted;
  std::vector<Shadowed> shadowed;
  std::vector<std::string> errors;
  std::size_t keys = 0;
  std::size_t shadowed_count = 0;
  bool mods_first = false;

  std::vector<std::pair<std::size_t, std::uint32_t>> mount_ids() const;
};

MountReport apply(rw_io::vfs::Vfs& vfs, const MountPlan& plan);
std::size_t shadowed_by_mounts(const rw_io::vfs::Vfs& vfs, const std::vector<std::uint32_t>& ids);

}  // namespace rw_mod::discover

namespace rw_mod::source {

// The whole package at `path` at the root of the key space (forwards to the
// game-data mounts); a path that is not a file is an Io error.
rw_core::Result<std::uint32_t> mount_root_pack(rw_io::vfs::Vfs& vfs, const std::filesystem::path& path);
// Mounts folder `folder` of the package at `path` under `prefix`, keys
// relative to that folder; none when the path is not a file or the package
// has no such folder (forwards to the game-data mounts).
rw_core::Result<std::optional<std::uint32_t>> mount_archive_folder(rw_io::vfs::Vfs& vfs,
                                                                   const std::filesystem::path& path,
                                                                   std::string_view folder,
                                                                   std::string_view prefix);

}  // namespace rw_mod::source
