#include "rw/scriptapi/files.hpp"

#include <algorithm>
#include <system_error>

#include "rw/assets/gamedata_mount.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"

namespace rw_scriptapi {

namespace {

std::string with_slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The loose file under `root` for a path that scripts give. Script paths are
// relative to the install; an absolute path, or one whose ".." parts climb
// above the install folder, names no loose file, so scripts cannot reach
// files elsewhere on the machine.
std::optional<std::filesystem::path> loose_path(const std::filesystem::path& root, std::string_view slashed) {
  if (slashed.empty() || slashed.front() == '/') return std::nullopt;
  std::size_t depth = 0;
  std::size_t start = 0;
  while (start <= slashed.size()) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string_view::npos) end = slashed.size();
    const std::string_view part = slashed.substr(start, end - start);
    if (part == "..") {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  const std::filesystem::path rel(slashed);
  if (rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  return root / rel;
}

bool is_loose_file(const std::filesystem::path& root, std::string_view slashed) {
  const auto path = loose_path(root, slashed);
  if (!path) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(*path, ec);
}

}  // namespace

rw_core::Result<ScriptFiles> ScriptFiles::open_mounted(const std::filesystem::path& root, const MountFn& mount,
                                                       const std::optional<std::filesystem::path>& overlay) {
  ScriptFiles files;
  if (auto r = rw_assets::gamedata::mount_install_base(files.vfs, root, ""); !r) {
    return rw_core::Error(r.error().kind(),
                          rw_core::cat("cannot mount ", root.string(), ": ", r.error().display()));
  }
  for (std::string& key : files.vfs.keys()) files.base_keys.insert(std::move(key));
  if (mount) mount(files.vfs);
  if (overlay) {
    if (auto r = files.vfs.add_directory("", *overlay); !r) {
      return rw_core::Error(r.error().kind(), rw_core::cat("cannot mount the campaign overlay ", overlay->string(),
                                                           ": ", r.error().debug()));
    }
  }
  files.root = root;
  return files;
}

rw_core::Result<ScriptFiles> ScriptFiles::open_overlaid(const std::filesystem::path& root,
                                                        const std::optional<std::filesystem::path>& overlay) {
  return open_mounted(root, MountFn{}, overlay);
}

std::optional<std::vector<std::uint8_t>> ScriptFiles::read(std::string_view path) const {
  const std::string slashed = with_slashes(path);
  if (auto bytes = vfs.read_virtual(slashed)) return std::move(bytes).value();
  const auto loose = loose_path(root, slashed);
  if (!loose) return std::nullopt;
  auto bytes = rw_io::read_file(*loose);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

bool ScriptFiles::exists(std::string_view path) const {
  if (vfs.resolve(path)) return true;
  return is_loose_file(root, with_slashes(path));
}

bool ScriptFiles::base_exists(std::string_view path) const {
  const std::string key = rw_io::vfs::normalise(path);
  if (base_keys.contains(key)) return true;
  return is_loose_file(root, key);
}

std::vector<std::string> ScriptFiles::list(std::string_view prefix) const {
  const std::string p = rw_io::vfs::normalise(prefix);
  std::vector<std::string> out;
  for (std::string& key : vfs.keys()) {
    if (key.starts_with(p)) out.push_back(std::move(key));
  }
  return out;
}

std::string latin1_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) rw_core::append_utf8(out, static_cast<char32_t>(b));
  return out;
}

}  // namespace rw_scriptapi
