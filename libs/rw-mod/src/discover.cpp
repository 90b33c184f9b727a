#include "rw/mod/discover.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "rw/assets/gamedata_mount.hpp"
#include "rw/core/text.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/package.hpp"
#include "util.hpp"

namespace rw_mod::discover {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
namespace fs = std::filesystem;

void collect_files(const fs::path& dir, std::vector<fs::path>& out, unsigned depth) {
  if (depth > kMaxWalkDepth || out.size() >= kMaxWalkPaths) return;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<fs::path> folders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code tec;
    const fs::file_status st = it->symlink_status(tec);
    if (tec) continue;
    if (st.type() == fs::file_type::regular) {
      out.push_back(it->path());
    } else if (st.type() == fs::file_type::directory) {
      folders.push_back(it->path());
    }
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : folders) collect_files(f, out, depth + 1);
}

rw_core::Result<ContentHash> hash_dir(const fs::path& dir) {
  std::vector<fs::path> paths;
  collect_files(dir, paths, 0);
  std::vector<std::pair<std::string, fs::path>> named;
  named.reserve(paths.size());
  for (fs::path& p : paths) {
    std::string rel = detail::lossy(p.lexically_relative(dir));
    std::replace(rel.begin(), rel.end(), '\\', '/');
    named.emplace_back(std::move(rel), std::move(p));
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return detail::less_by_parts(a.first, b.first); });
  package::StreamHasher h;
  ContentHash out;
  std::vector<std::uint8_t> buf(65'536);
  for (const auto& [rel, path] : named) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      return Error(ErrorKind::Io, {cat("stat ", path.string()), std::strerror(errno)});
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kHashBound) {
      return Error(ErrorKind::Limit, cat(path.string(), " is ", size, " bytes; the hash bound is ", kHashBound));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error(ErrorKind::Io, {cat("open ", path.string()), std::strerror(errno)});
    h.begin(rel, size);
    // Feed exactly the size the header announced: a file that changes while
    // it is read is an error, not a hash of other bytes.
    std::uint64_t left = size;
    while (left > 0) {
      const ssize_t got = ::read(fd, buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size())));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        const std::string why = got < 0 ? std::strerror(errno) : std::string("the file ended early");
        ::close(fd);
        return Error(ErrorKind::Io, {cat("read ", path.string()), why});
      }
      h.feed({buf.data(), static_cast<std::size_t>(got)});
      left -= static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    out.bytes = out.bytes > UINT64_MAX - size ? UINT64_MAX : out.bytes + size;
  }
  out.files = named.size();
  out.hash = h.finish();
  return out;
}

std::vector<FoundMod> scan_mod_folder(const fs::path& dir) {
  std::vector<fs::path> paths;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<FoundMod> out;
  for (const fs::path& p : paths) {
    const bool pkg = ModFiles::is_package_path(p);
    std::error_code sec;
    const fs::file_status st = fs::status(p, sec);
    if (!(st.type() == fs::file_type::directory || (pkg && st.type() == fs::file_type::regular))) continue;
    FoundMod found{p, pkg, std::nullopt, std::nullopt};
    auto files = ModFiles::open(p);
    if (!files) {
      found.error = files.error();
    } else if (auto m = files->manifest(); !m) {
      found.error = m.error();
    } else {
      found.manifest = std::move(*m);
    }
    out.push_back(std::move(found));
  }
  return out;
}

void MountPlan::add(fs::path path, std::string label, MountKind kind, bool flag) {
  entries.push_back(MountEntry{std::move(path), std::move(label), entries.size(), flag, kind});
}

std::vector<std::pair<std::size_t, std::uint32_t>> MountReport::mount_ids() const {
  std::vector<std::pair<std::size_t, std::uint32_t>> out;
  for (const MountedEntry& m : mounted) {
    if (m.mount) out.emplace_back(m.index, *m.mount);
  }
  return out;
}

namespace {

rw_core::Result<std::uint32_t> mount_one(rw_io::vfs::Vfs& vfs, const MountEntry& e) {
  switch (e.kind) {
    case MountKind::RootPack: {
      std::error_code ec;
      if (!fs::exists(e.path, ec)) return Error(ErrorKind::Io, cat(e.path.string(), " is missing"));
      return source::mount_root_pack(vfs, e.path);
    }
    case MountKind::BaseTree:
    case MountKind::ModTree: return vfs.add_directory("", e.path);
    case MountKind::ModPackage: return package::mount(vfs, "", e.path);
    case MountKind::GameArchive:
    case MountKind::ModArchive:
    default: return vfs.add_pak("", e.path);
  }
}

const rw_io::vfs::Mount* find_mount(const rw_io::vfs::Vfs& vfs, std::uint32_t id) {
  for (const auto& m : vfs.mounts()) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

}  // namespace

MountReport apply(rw_io::vfs::Vfs& vfs, const MountPlan& plan) {
  MountReport report;
  report.mods_first = plan.mods_first;
  for (const MountEntry& e : plan.entries) {
    MountedEntry m{e.label, e.path, std::nullopt, std::nullopt, e.index, 0, e.flag, e.kind};
    auto id = mount_one(vfs, e);
    if (id) {
      m.mount = *id;
      if (const auto* mount = find_mount(vfs, *id)) m.keys = mount->keys.size();
    } else {
      m.error = id.error().display();
      report.errors.push_back(cat(e.label, ": ", *m.error));
    }
    report.mounted.push_back(std::move(m));
  }
  std::unordered_map<std::uint32_t, std::string> names;
  for (const MountedEntry& m : report.mounted) {
    if (m.mount) names.emplace(*m.mount, m.label);
  }
  auto name_of = [&](std::uint32_t id) {
    auto it = names.find(id);
    return it != names.end() ? it->second : cat("mount ", id);
  };
  for (const auto& mount : vfs.mounts()) {
    for (const std::string& key : mount.keys) {
      const auto* serving = vfs.serving_mount(key);
      if (!serving || serving->id == mount.id) continue;
      report.shadowed_count = report.shadowed_count == SIZE_MAX ? SIZE_MAX : report.shadowed_count + 1;
      if (report.shadowed.size() < kMaxShadowedRecords) {
        report.shadowed.push_back(Shadowed{key, name_of(mount.id), name_of(serving->id)});
      }
    }
  }
  report.keys = vfs.keys().size();
  return report;
}

std::size_t shadowed_by_mounts(const rw_io::vfs::Vfs& vfs, const std::vector<std::uint32_t>& ids) {
  const std::unordered_set<std::uint32_t> wanted(ids.begin(), ids.end());
  std::size_t count = 0;
  for (const auto& mount : vfs.mounts()) {
    const bool mine = wanted.count(mount.id) != 0;
    for (const std::string& key : mount.keys) {
      const auto* serving = vfs.serving_mount(key);
      if (!serving || serving->id == mount.id) continue;
      if ((mine || wanted.count(serving->id)) && count != SIZE_MAX) ++count;
    }
  }
  return count;
}

}  // namespace rw_mod::discover

namespace rw_mod::source {

rw_core::Result<std::uint32_t> mount_root_pack(rw_io::vfs::Vfs& vfs, const std::filesystem::path& path) {
  RW_TRY_ASSIGN(auto mounted, rw_assets::gamedata::mount_root_pack(vfs, path, ""));
  if (!mounted) return rw_core::Error(rw_core::ErrorKind::Io, rw_core::cat(path.string(), " is not a package file"));
  return *mounted;
}

rw_core::Result<std::optional<std::uint32_t>> mount_archive_folder(rw_io::vfs::Vfs& vfs, const std::filesystem::path& path,
                                                                   std::string_view folder, std::string_view prefix) {
  return rw_assets::gamedata::mount_archive_folder(vfs, path, folder, prefix);
}

}  // namespace rw_mod::source
