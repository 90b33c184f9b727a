// A mod opened as a folder or as a package, with the few file operations the
// mod system needs of either form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/mod/discover.hpp"
#include "rw/mod/manifest.hpp"
#include "rw/mod/package.hpp"
#include "rw/mod/text_result.hpp"

namespace rw_mod {

// A folder mod is read as its hash sees it: listings leave symbolic links out,
// and a read whose way passes one is refused with a message naming the link.
class ModFiles {
 public:
  // Extension "elpak" in any ASCII letter case.
  static bool is_package_path(const std::filesystem::path& path);
  // A package path opens through the package cache; anything else is a folder.
  static TextResult<ModFiles> open(const std::filesystem::path& path);
  static ModFiles folder(std::filesystem::path path) { return ModFiles(std::move(path), nullptr); }
  static ModFiles package(std::shared_ptr<const package::Package> pkg) { return ModFiles({}, std::move(pkg)); }

  TextResult<std::optional<ModManifest>> manifest() const;
  TextResult<std::optional<std::vector<std::uint8_t>>> read_limited(std::string_view path, std::uint64_t limit) const;
  TextResult<std::vector<std::string>> list_dir(std::string_view dir) const;
  std::vector<std::string> all_files() const;
  std::vector<std::string> files_under(std::string_view dir, std::string_view ending) const;
  TextResult<ContentHash> hash() const;

  bool is_package() const { return package_ != nullptr; }
  const std::filesystem::path& folder_path() const { return folder_; }
  const std::shared_ptr<const package::Package>& package_handle() const { return package_; }

 private:
  ModFiles(std::filesystem::path folder, std::shared_ptr<const package::Package> pkg)
      : folder_(std::move(folder)), package_(std::move(pkg)) {}
  // The folder path joined with the "/" pieces of `rel` as the package name
  // rule reads them: "\\" as "/", empty and "." pieces dropped; none for a
  // ".." piece or no piece at all. A leading "/" is an empty piece, so the
  // result never leaves the folder.
  std::optional<std::filesystem::path> join(std::string_view rel) const;
  // The folder `dir` of the mod (the mod root for an empty text).
  std::optional<std::filesystem::path> subfolder(std::string_view dir) const;

  std::filesystem::path folder_;
  std::shared_ptr<const package::Package> package_;
};

}  // namespace rw_mod
