#include "rw/assets/gamedata_mount.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "fs_util.hpp"
#include "rw/assets/gamedata.hpp"
#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"
#include "rw/io/pak.hpp"

namespace rw_assets::gamedata {

namespace fs = std::filesystem;
using rw_core::cat;
using rw_core::Result;

std::string FolderPackSource::describe() const {
  std::string out;
  rw_core::debug::Struct(out, "FolderPackSource")
      .field("archive", detail::ArchiveView{archive_})
      .field("strip", strip_)
      .finish();
  return out;
}

std::vector<rw_io::vfs::PackageSource::Member> FolderPackSource::entries() const {
  std::vector<Member> out;
  for (const rw_pack::ArchiveEntry& e : archive_.entries()) {
    if (std::string_view(e.name).starts_with(strip_)) out.push_back(Member{e.name.substr(strip_.size()), e.original_size});
  }
  return out;
}

Result<std::vector<std::uint8_t>> FolderPackSource::read(std::string_view name) const {
  return archive_.read(strip_ + std::string(name)).into_result();
}

namespace {

void bump(std::uint32_t& count) {
  if (count != UINT32_MAX) ++count;
}

MountOutcome mount_source(rw_io::vfs::Vfs& vfs, const fs::path& path, std::string_view prefix,
                          rw_pack::Archive archive, std::string strip) {
  auto source = std::make_shared<FolderPackSource>(std::move(archive), std::move(strip));
  RW_TRY_ASSIGN(std::uint32_t id, vfs.add_package(prefix, path, std::move(source)));
  return std::optional<std::uint32_t>(id);
}

}  // namespace

Result<MountSummary> mount_install_unpatched(rw_io::vfs::Vfs& vfs, const fs::path& folder, std::string_view prefix) {
  MountSummary summary;
  const fs::path base = source::base_pack_path(folder);
  if (detail::is_file(base)) {
    RW_TRY_ASSIGN(rw_pack::Archive archive, rw_pack::Archive::open(base).into_result());
    RW_TRY(mount_source(vfs, base, prefix, std::move(archive), ""));
    summary.base = true;
  }
  std::vector<fs::path> paks;
  std::error_code ec;
  for (fs::directory_iterator it(folder / "pak", ec), end; !ec && it != end; it.increment(ec)) {
    if (detail::has_extension(it->path(), "pak")) paks.push_back(it->path());
  }
  rw_io::sort_mount_order(paks);
  for (const fs::path& p : paks) {
    RW_TRY(vfs.add_pak(prefix, p));
    bump(summary.archives);
  }
  return summary;
}

Result<MountSummary> mount_install_base(rw_io::vfs::Vfs& vfs, const fs::path& folder, std::string_view prefix) {
  RW_TRY_ASSIGN(MountSummary summary, mount_install_unpatched(vfs, folder, prefix));
  for (const fs::path& p : patch_packs(folder)) {
    // A patch that does not open is passed over, as the layers pass it over;
    // the rest of the install still mounts in full.
    auto archive = rw_pack::Archive::open(p);
    if (!archive) {
      std::fprintf(stderr, "gamedata: patch package unusable (%s); mounting without it\n",
                   archive.error().display().c_str());
      continue;
    }
    RW_TRY(mount_source(vfs, p, prefix, std::move(*archive), ""));
    bump(summary.patches);
  }
  return summary;
}

MountOutcome mount_root_pack(rw_io::vfs::Vfs& vfs, const fs::path& path, std::string_view prefix) {
  if (!detail::is_file(path)) return std::optional<std::uint32_t>();
  RW_TRY_ASSIGN(rw_pack::Archive archive, rw_pack::Archive::open(path).into_result());
  return mount_source(vfs, path, prefix, std::move(archive), "");
}

MountOutcome mount_archive_folder(rw_io::vfs::Vfs& vfs, const fs::path& path, std::string_view folder,
                                  std::string_view prefix) {
  if (!detail::is_file(path)) return std::optional<std::uint32_t>();
  auto name = rw_pack::normalise_name(folder);
  if (!name) return std::optional<std::uint32_t>();
  std::string strip = *name + "/";
  RW_TRY_ASSIGN(rw_pack::Archive archive, rw_pack::Archive::open(path).into_result());
  const auto& entries = archive.entries();
  if (std::none_of(entries.begin(), entries.end(),
                   [&](const rw_pack::ArchiveEntry& e) { return std::string_view(e.name).starts_with(strip); }))
    return std::optional<std::uint32_t>();
  return mount_source(vfs, path, prefix, std::move(archive), std::move(strip));
}

MountOutcome mount_folder_pack(rw_io::vfs::Vfs& vfs, const fs::path& gamedata, std::string_view name,
                               std::string_view prefix) {
  return mount_archive_folder(vfs, GamedataDir(gamedata).folder_pack_path(name), name, prefix);
}

std::vector<std::string> base_pack_names(const fs::path& folder) {
  std::vector<std::string> out;
  auto archive = rw_pack::Archive::open(source::base_pack_path(folder));
  if (!archive) return out;
  for (const auto& e : archive->entries()) out.push_back(e.name);
  return out;
}

fs::path videos_pack_path(const fs::path& gamedata) { return gamedata / "videos.elpak"; }

}  // namespace rw_assets::gamedata
