// Mounting an install's base data into the virtual file system: the base
// package, the game archives of the `pak` folder and the converted patch
// packages on top; a single package at a key prefix; one folder of a package
// as if it were the package's root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"
#include "rw/pack/archive.hpp"

namespace rw_assets::gamedata {

// A package made mountable: the members whose names begin with `strip`,
// presented without it (an empty strip presents the whole package).
class FolderPackSource final : public rw_io::vfs::PackageSource {
 public:
  FolderPackSource(rw_pack::Archive archive, std::string strip)
      : archive_(std::move(archive)), strip_(std::move(strip)) {}
  // The debug form: FolderPackSource { archive: .., strip: ".." }.
  std::string describe() const override;
  std::vector<Member> entries() const override;
  rw_core::Result<std::vector<std::uint8_t>> read(std::string_view name) const override;

  const rw_pack::Archive& archive() const { return archive_; }
  const std::string& strip() const { return strip_; }

 private:
  rw_pack::Archive archive_;
  std::string strip_;
};

// What the install mounts placed. The counts stop at their largest value.
struct MountSummary {
  std::uint32_t archives = 0;
  std::uint32_t patches = 0;
  bool base = false;
  bool operator==(const MountSummary&) const = default;
};

// The id of the new mount, none when there was nothing to mount, or the error.
using MountOutcome = rw_core::Result<std::optional<std::uint32_t>>;

// base.elpak (when it is a file), then every game archive of FOLDER/pak in
// the game's mount order; stops at the first failing mount.
rw_core::Result<MountSummary> mount_install_unpatched(rw_io::vfs::Vfs& vfs, const std::filesystem::path& folder,
                                                      std::string_view prefix);
// The same, then the patch packages of FOLDER/patches in name order, so the
// last one wins. A patch package that does not open is skipped with one
// warning on standard error, as the game-data layers skip it.
rw_core::Result<MountSummary> mount_install_base(rw_io::vfs::Vfs& vfs, const std::filesystem::path& folder,
                                                 std::string_view prefix);
// The whole package at `path`; none when the path is not a file.
MountOutcome mount_root_pack(rw_io::vfs::Vfs& vfs, const std::filesystem::path& path, std::string_view prefix);
// Folder `folder` of the package at `path`, its files under `prefix` without
// the folder part; none when the path is not a file or holds no such folder.
MountOutcome mount_archive_folder(rw_io::vfs::Vfs& vfs, const std::filesystem::path& path, std::string_view folder,
                                  std::string_view prefix);
// mount_archive_folder on the game-data folder's NAME.elpak.
MountOutcome mount_folder_pack(rw_io::vfs::Vfs& vfs, const std::filesystem::path& gamedata, std::string_view name,
                               std::string_view prefix);

// Every member name of FOLDER/base.elpak in index order; empty when it does
// not open.
std::vector<std::string> base_pack_names(const std::filesystem::path& folder);
std::filesystem::path videos_pack_path(const std::filesystem::path& gamedata);

}  // namespace rw_assets::gamedata
