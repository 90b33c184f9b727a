#include "rw/mod/modfiles.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "util.hpp"

namespace rw_mod {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stable sort by the full lower-case form, compared by bytes.
void sort_caseless(std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (std::string& p : paths) keyed.emplace_back(detail::lower(p), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  paths.clear();
  for (auto& [key, path] : keyed) paths.push_back(std::move(path));
}

// The package member prefix of a folder: trailing "/" removed, lower-cased,
// one "/" appended.
std::string member_prefix(std::string_view dir) {
  while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  return detail::lower(dir) + "/";
}

// Paths found below the mod folder, made relative to it with "/" separators.
std::vector<std::string> relative_to(const fs::path& root, const std::vector<fs::path>& found) {
  std::vector<std::string> out;
  out.reserve(found.size());
  const std::string base = root.native();
  for (const fs::path& p : found) {
    const std::string& s = p.native();
    if (s.size() <= base.size() || s.compare(0, base.size(), base) != 0) continue;
    std::string_view rest(s);
    rest.remove_prefix(base.size());
    if (!base.empty() && base.back() != '/') {
      if (rest.front() != '/') continue;
      rest.remove_prefix(1);
    }
    std::string rel = detail::lossy(rest);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    out.push_back(std::move(rel));
  }
  return out;
}

}  // namespace

bool ModFiles::is_package_path(const fs::path& path) {
  const fs::path ext = path.extension();
  const std::string& e = ext.native();
  if (e.size() != 6 || !rw_core::valid_utf8(e)) return false;
  return detail::ascii_lower(e) == ".elpak";
}

TextResult<ModFiles> ModFiles::open(const fs::path& path) {
  if (!is_package_path(path)) return folder(path);
  auto pkg = package::open_with_cache(path);
  if (!pkg) return fail(pkg.error());
  return package(std::move(*pkg));
}

TextResult<std::optional<ModManifest>> ModFiles::manifest() const {
  if (package_) return std::optional<ModManifest>(package_->manifest);
  return ModManifest::load(folder_);
}

std::optional<fs::path> ModFiles::join(std::string_view rel) const {
  std::string text(rel);
  std::replace(text.begin(), text.end(), '\\', '/');
  rel = text;
  fs::path out = folder_;
  bool any = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = rel.find('/', start);
    const std::string_view piece = rel.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (piece == "..") return std::nullopt;
    if (!piece.empty() && piece != ".") {
      out /= fs::path(piece);
      any = true;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!any) return std::nullopt;
  return out;
}

std::optional<fs::path> ModFiles::subfolder(std::string_view dir) const {
  while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  if (dir.empty()) return folder_;
  return join(dir);
}

TextResult<std::optional<Bytes>> ModFiles::read_limited(std::string_view path, std::uint64_t limit) const {
  if (package_) {
    auto wanted = rw_pack::normalise_name(path);
    if (!wanted) return std::optional<Bytes>();
    for (const package::IndexFile& f : package_->index.files) {
      if (rw_pack::normalise_name(f.rel) != wanted) continue;
      if (f.bytes > limit) {
        return fail(cat(f.rel, " is ", f.bytes, " bytes in ", package_->path.string(), "; the maximum is ", limit));
      }
      auto bytes = package_->archive.read(f.rel);
      if (!bytes) return fail(cat(f.rel, ": ", bytes.error().display()));
      return std::optional<Bytes>(std::move(*bytes));
    }
    return std::optional<Bytes>();
  }
  // A path that leaves the mod folder is refused as the package form refuses
  // it; so is one through a symbolic link, which the mod's hash leaves out.
  auto full = join(path);
  if (!full) return std::optional<Bytes>();
  return detail::read_mod_file(folder_, *full, limit, true);
}

TextResult<std::vector<std::string>> ModFiles::list_dir(std::string_view dir) const {
  std::vector<std::string> names;
  if (package_) {
    const std::string prefix = member_prefix(dir);
    for (const package::IndexFile& f : package_->index.files) {
      if (!detail::lower(f.rel).starts_with(prefix)) continue;
      if (f.rel.size() < prefix.size()) continue;
      const auto cut = static_cast<unsigned char>(f.rel.size() == prefix.size() ? 0 : f.rel[prefix.size()]);
      if ((cut & 0xC0) == 0x80) continue;  // not a character boundary
      std::string rest = f.rel.substr(prefix.size());
      if (rest.find('/') != std::string::npos) continue;
      names.push_back(std::move(rest));
    }
  } else {
    auto folder = subfolder(dir);
    if (!folder) return names;
    const fs::path& full = *folder;
    if (auto link = detail::link_below(folder_, full)) return fail(detail::link_refused(*link));
    std::error_code ec;
    if (!fs::is_directory(full, ec)) return names;
    fs::directory_iterator it(full, ec);
    if (ec) return fail(cat("cannot list ", full.string(), ": ", detail::sys(ec)));
    // Files only as the mod's hash takes them: links are left out.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code fec;
      if (it->symlink_status(fec).type() == fs::file_type::regular) names.push_back(detail::lossy(it->path().filename()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder form lists exactly the files the mod's hash covers: the walk
// that hashes it neither lists nor follows symbolic links.
std::vector<std::string> ModFiles::all_files() const {
  std::vector<std::string> out;
  if (package_) {
    for (const package::IndexFile& f : package_->index.files) out.push_back(f.rel);
  } else {
    std::vector<fs::path> found;
    discover::collect_files(folder_, found, 0);
    out = relative_to(folder_, found);
  }
  sort_caseless(out);
  return out;
}

std::vector<std::string> ModFiles::files_under(std::string_view dir, std::string_view ending) const {
  const std::string end = detail::lower(ending);
  std::vector<std::string> out;
  if (package_) {
    const std::string prefix = member_prefix(dir);
    for (const package::IndexFile& f : package_->index.files) {
      if (detail::lower(f.rel).starts_with(prefix)) out.push_back(f.rel);
    }
  } else {
    auto start = subfolder(dir);
    if (!start || detail::link_below(folder_, *start)) return out;
    std::vector<fs::path> found;
    discover::collect_files(*start, found, 0);
    out = relative_to(folder_, found);
  }
  std::erase_if(out, [&](const std::string& p) { return !detail::lower(p).ends_with(end); });
  sort_caseless(out);
  return out;
}

TextResult<ContentHash> ModFiles::hash() const {
  if (!package_) {
    auto h = discover::hash_dir(folder_);
    if (!h) return fail(h.error().display());
    return std::move(*h);
  }
  // The identity is always computed from the content: a recorded stream
  // hash is only trusted after `package::verify`, which checks it.
  const auto& files = package_->index.files;
  std::vector<const package::IndexFile*> order;
  order.reserve(files.size());
  for (const auto& f : files) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return detail::less_by_parts(a->rel, b->rel); });
  package::StreamHasher h;
  ContentHash out;
  out.files = files.size();
  for (const package::IndexFile* f : order) {
    auto bytes = package_->archive.read(f->rel);
    if (!bytes) return fail(cat(f->rel, ": ", bytes.error().display()));
    h.add(f->rel, *bytes);
    const std::uint64_t n = bytes->size();
    out.bytes = out.bytes > UINT64_MAX - n ? UINT64_MAX : out.bytes + n;
  }
  out.hash = h.finish();
  return out;
}

}  // namespace rw_mod
