#include "rw/mod/variant.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "rw/core/fnv.hpp"
#include "rw/core/text.hpp"
#include "rw/mod/discover.hpp"
#include "rw/mod/modfiles.hpp"
#include "util.hpp"

namespace rw_mod::variant {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {

struct ActiveSlot {
  std::mutex mutex;
  bool set = false;
  std::optional<std::string> id;
};
ActiveSlot& active_slot() {
  static ActiveSlot* s = new ActiveSlot();
  return *s;
}

struct PayloadSlot {
  std::mutex mutex;
  std::optional<fs::path> path;
};
PayloadSlot& payload_slot() {
  static PayloadSlot* s = new PayloadSlot();
  return *s;
}

struct TreeCache {
  std::mutex mutex;
  std::map<fs::path, std::string> identities;  // fs::path orders by components
};
TreeCache& tree_cache() {
  static TreeCache* c = new TreeCache();
  return *c;
}

void walk(const fs::path& root, const fs::path& dir, unsigned depth, std::vector<std::string>& lines) {
  if (depth > kMaxTreeDepth) return;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    const fs::file_status st = it->symlink_status(sec);
    if (sec) continue;
    if (st.type() == fs::file_type::directory) {
      walk(root, it->path(), depth + 1, lines);
      continue;
    }
    std::error_code zec;
    std::uint64_t size = 0;
    if (st.type() == fs::file_type::regular) {
      size = fs::file_size(it->path(), zec);
      if (zec) size = 0;
    } else if (st.type() == fs::file_type::symlink) {
      size = fs::read_symlink(it->path(), zec).native().size();
    }
    const fs::path rel = it->path().lexically_relative(root);
    std::string text = rel.empty() ? std::string() : detail::lossy(rel);
    std::replace(text.begin(), text.end(), '\\', '/');
    lines.push_back(cat(detail::ascii_lower(text), std::string_view("\0", 1), size));
  }
}

}  // namespace

VariantScan list(const fs::path& mods_root) {
  VariantScan scan;
  for (discover::FoundMod& found : discover::scan_mod_folder(mods_root / "mods")) {
    if (!found.manifest || found.manifest->kind != ModKind::Overhaul) continue;
    if (scan.variants.size() == kMaxVariants) {
      scan.notes.push_back(cat(found.path.string(), ": more than ", kMaxVariants, " overhauls; the rest are not listed"));
      break;
    }
    std::error_code ec;
    Variant v;
    if (ModFiles::is_package_path(found.path) && fs::is_regular_file(found.path, ec)) {
      v.dir = v.game_dir = found.path;
    } else if (!fs::is_directory(found.path, ec)) {
      scan.notes.push_back(cat(found.path.string(), ": an overhaul is a folder or a package"));
      continue;
    } else if (!fs::is_directory(found.path / "game", ec)) {
      scan.notes.push_back(cat(found.path.string(), ": an overhaul keeps its files in a \"game\" folder; there is none"));
      continue;
    } else {
      v.dir = found.path;
      v.game_dir = found.path / "game";
    }
    const ModManifest& m = *found.manifest;
    v.id = m.id;
    v.title = m.name;
    v.author = m.author;
    v.description = m.description;
    v.version = m.version.to_string();
    auto same = std::find_if(scan.variants.begin(), scan.variants.end(), [&](const Variant& w) { return w.id == v.id; });
    if (same != scan.variants.end()) {
      scan.notes.push_back(cat(found.path.string(), ": id \"", v.id, "\" is already used by ", same->dir.string()));
      continue;
    }
    scan.variants.push_back(std::move(v));
  }
  return scan;
}

std::optional<Variant> find(const fs::path& mods_root, std::string_view id) {
  for (Variant& v : list(mods_root).variants) {
    if (v.id == id) return std::move(v);
  }
  return std::nullopt;
}

std::optional<std::string> active_id() {
  {
    ActiveSlot& s = active_slot();
    std::lock_guard lock(s.mutex);
    if (s.set) return s.id;
  }
  const char* env = std::getenv("EMBERLANE_VARIANT");
  if (!env || !rw_core::valid_utf8(env)) return std::nullopt;
  std::string id = detail::trim(env);
  if (id.empty()) return std::nullopt;
  return id;
}

void set_active(std::optional<std::string> id) {
  ActiveSlot& s = active_slot();
  std::lock_guard lock(s.mutex);
  s.set = true;
  s.id = std::move(id);
}

std::optional<fs::path> campaign_payload() {
  PayloadSlot& s = payload_slot();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void set_campaign_payload(std::optional<fs::path> path) {
  PayloadSlot& s = payload_slot();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
}

std::vector<fs::path> paks_in(const fs::path& dir) {
  auto out = detail::listed(dir, [](const fs::path& p) { return detail::is_file(p) && ModFiles::is_package_path(p); });
  if (out.size() > kMaxOverridePackages) out.resize(kMaxOverridePackages);
  return out;
}

std::string file_identity(const fs::path& path) {
  std::error_code ec;
  std::uint64_t size = fs::file_size(path, ec);
  if (ec) size = 0;
  const std::string name = detail::ascii_lower(detail::lossy(path.filename()));
  const std::string text = cat(name, std::string_view("\0", 1), size);
  return detail::hex16(detail::fnv(text, rw_core::kFnv64OffsetBasis));
}

std::string tree_identity(const fs::path& root) {
  TreeCache& c = tree_cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.identities.find(root); it != c.identities.end()) return it->second;
  }
  std::vector<std::string> lines;
  walk(root, root, 0, lines);
  std::sort(lines.begin(), lines.end());
  std::uint64_t h = rw_core::kFnv64OffsetBasis;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) h = detail::fnv("\n", h);
    h = detail::fnv(lines[i], h);
  }
  std::string id = detail::hex16(h);
  std::lock_guard lock(c.mutex);
  c.identities[root] = id;
  return id;
}

}  // namespace rw_mod::variant
