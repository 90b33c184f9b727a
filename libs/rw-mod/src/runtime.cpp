#include "rw/mod/runtime.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "rw/core/fnv.hpp"
#include "rw/core/text.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/package.hpp"
#include "util.hpp"

namespace rw_mod {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {

std::string stem_text(const fs::path& p) { return detail::lossy(p.stem()); }

using detail::is_dir;
using detail::is_file;
using detail::is_dir_inside;
using detail::is_file_inside;

// The files of a layer: a package through the cache, else the folder.
std::optional<ModFiles> open_layer(const fs::path& directory) {
  auto files = ModFiles::open(directory);
  if (!files) return std::nullopt;
  return std::move(*files);
}

}  // namespace

ModSet ModSet::resolve(const fs::path& mods_root) {
  return resolve_session(mods_root, variant::active_id(), variant::campaign_payload());
}

ModSet ModSet::resolve_session(const fs::path& root, const std::optional<std::string>& variant_id,
                               const std::optional<fs::path>& payload) {
  ModSet set;
  set.mount_root = root;
  auto outcome = LoadPlan::build(root);
  if (auto* text = std::get_if<std::string>(&outcome)) {
    set.notes.push_back(cat("mods.json: ", *text, "; no mods are loaded"));
  } else if (auto* problems = std::get_if<std::vector<LoadError>>(&outcome)) {
    set.notes.push_back(cat((root / "mods.json").string(), ": the mod list does not load (", problems->size(),
                            " problem(s)); no mods are loaded"));
    for (const LoadError& e : *problems) set.notes.push_back(cat("mods.json: ", e.describe()));
  } else {
    set.plan = std::move(std::get<LoadPlan>(outcome));
    if (set.plan.list_path) set.notes.insert(set.notes.end(), set.plan.notes.begin(), set.plan.notes.end());
    for (const PlannedMod& m : set.plan.mods) {
      if (ModFiles::is_package_path(m.directory)) {
        auto opened = package::open_with_cache(m.directory);
        if (!opened) {
          set.notes.push_back(cat("mod \"", m.id, "\": cannot open ", m.directory.string(), ": ", opened.error()));
          continue;
        }
      }
      set.mods.push_back(LoadedMod{m.order, m.id, m.version.to_string(), m.directory, {}});
    }
  }

  std::vector<LoadedMod> session;
  auto add_layer = [&](std::string id, std::string version, fs::path directory) {
    std::string hash = is_dir(directory) ? variant::tree_identity(directory) : variant::file_identity(directory);
    session.push_back(LoadedMod{session.size(), std::move(id), std::move(version), std::move(directory), std::move(hash)});
  };
  if (variant_id) {
    if (auto found = variant::find(root, *variant_id)) {
      const Variant& w = *found;
      add_layer("overhaul:" + w.id, w.version, w.game_dir);
      if (!is_file(w.dir)) {
        for (const fs::path& p : variant::paks_in(w.dir / "overrides")) {
          add_layer(cat("overhaul:", w.id, "#", stem_text(p)), w.version, p);
        }
      }
      set.variant = std::move(found);
    } else {
      set.notes.push_back(cat("game variant \"", *variant_id, "\" is not installed under ", (root / "mods").string(),
                              "; the original game runs"));
    }
  }
  if (payload) {
    if (is_file(*payload) && ModFiles::is_package_path(*payload)) {
      add_layer("campaign:" + stem_text(*payload), "0", *payload);
    } else if (is_dir(*payload)) {
      const std::string name = detail::lossy(payload->filename());
      for (const fs::path& p : variant::paks_in(*payload / "overrides")) {
        add_layer(cat("campaign:", name, "#", stem_text(p)), "0", p);
      }
    }
  }
  if (!session.empty()) {
    for (LoadedMod& m : set.mods) m.order += session.size();
    set.session_layers = session.size();
    session.insert(session.end(), std::make_move_iterator(set.mods.begin()), std::make_move_iterator(set.mods.end()));
    set.mods = std::move(session);
  }
  return set;
}

discover::MountPlan ModSet::mount_plan() const {
  using discover::MountKind;
  discover::MountPlan plan;
  plan.layers = mods.size();
  for (const LoadedMod& l : mods) {
    if (ModFiles::is_package_path(l.directory)) {
      plan.add(l.directory, l.id + " package", MountKind::ModPackage);
      continue;
    }
    if (variant && l.order == 0) {
      std::vector<fs::path> paks;
      std::error_code ec;
      fs::directory_iterator it(l.directory / "pak", ec);
      if (!ec) {
        for (; it != fs::directory_iterator(); it.increment(ec)) {
          if (ec) break;
          if (detail::ascii_lower(it->path().extension().native()) == ".pak") paks.push_back(it->path());
        }
      }
      std::sort(paks.begin(), paks.end(),
                [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
      for (fs::path& p : paks) plan.add(std::move(p), l.id + " pak (ours)", MountKind::ModArchive);
    }
    // Only what the folder holds itself: a link inside a mod is not part of it.
    if (is_file_inside(l.directory, l.directory / "assets.pak")) {
      plan.add(l.directory / "assets.pak", l.id + " assets.pak", MountKind::ModArchive, true);
    }
    if (is_dir_inside(l.directory, l.directory / "assets")) {
      plan.add(l.directory / "assets", l.id + " loose tree (ours)", MountKind::ModTree);
    } else if (is_dir(l.directory)) {
      plan.add(l.directory, l.id + " loose tree (ours)", MountKind::ModTree);
    }
  }
  return plan;
}

std::vector<std::string> ModSet::mount(rw_io::vfs::Vfs& vfs) const {
  std::vector<std::string> lines;
  if (mods.empty()) return lines;
  const discover::MountPlan plan = mount_plan();
  const discover::MountReport report = discover::apply(vfs, plan);
  for (const std::string& e : report.errors) lines.push_back("mods: " + e);
  std::unordered_map<std::string_view, bool> labels;
  for (const auto& e : plan.entries) labels.emplace(e.label, true);
  std::size_t written = 0;
  for (const discover::Shadowed& s : report.shadowed) {
    if (!labels.count(s.first) && !labels.count(s.by)) continue;
    lines.push_back(cat("mods: ", s.by, " serves ", s.key, " from ", s.first, " (the later mount wins)"));
    ++written;
  }
  std::vector<std::uint32_t> ids;
  for (const auto& [index, id] : report.mount_ids()) ids.push_back(id);
  const std::size_t total = discover::shadowed_by_mounts(vfs, ids);
  if (written < total) {
    lines.push_back(cat("mods: ", total, " key(s) an earlier mount contributed are served by a later one"));
  }
  return lines;
}

std::vector<std::string> ModSet::mount_audio(rw_io::vfs::Vfs& vfs) const {
  std::vector<std::string> lines;
  for (const LoadedMod& l : mods) {
    if (ModFiles::is_package_path(l.directory)) {
      auto r = source::mount_archive_folder(vfs, l.directory, "audio", "");
      if (!r) lines.push_back(cat("mods: ", l.id, " audio: ", r.error().display()));
      continue;
    }
    for (const fs::path& base : {l.directory / "assets", l.directory}) {
      if (!is_dir_inside(l.directory, base / "audio")) continue;
      auto r = vfs.add_directory("", base / "audio");
      if (!r) lines.push_back(cat("mods: ", l.id, " audio: ", r.error().display()));
    }
  }
  return lines;
}

std::vector<fs::path> ModSet::loose_roots() const {
  std::vector<fs::path> out;
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
    if (!is_dir(it->directory)) continue;
    if (is_dir_inside(it->directory, it->directory / "assets")) out.push_back(it->directory / "assets");
    out.push_back(it->directory);
  }
  return out;
}

std::vector<fs::path> ModSet::package_paths() const {
  std::vector<fs::path> out;
  for (const LoadedMod& l : mods) {
    if (ModFiles::is_package_path(l.directory) && is_file(l.directory)) out.push_back(l.directory);
  }
  return out;
}

std::vector<std::string> ModSet::ids() const {
  std::vector<std::string> out;
  for (const LoadedMod& l : mods) out.push_back(l.id);
  return out;
}

std::optional<std::int32_t> ModSet::stored(std::string_view mod_id, std::string_view key) const {
  if (auto it = options.find(cat(mod_id, ".", key)); it != options.end()) return it->second;
  return runtime::stored_option(mod_id, key);
}

std::vector<OverlayOption> ModSet::overlay_options() const {
  std::vector<OverlayOption> out;
  for (const LoadedMod& l : mods) {
    auto files = open_layer(l.directory);
    if (!files) continue;
    auto manifest = files->manifest();
    if (!manifest || !*manifest) continue;
    for (const ModOverlayBinding& b : (*manifest)->overlays) {
      const ModOption* o = (*manifest)->option(b.option);
      if (!o) continue;
      const std::int32_t value = o->clamp(stored(l.id, o->key).value_or(o->default_value));
      out.push_back(OverlayOption{l.id, o->key, value != 0});
    }
  }
  return out;
}

bool ModSet::counts_loaded(const LoadedMod& layer) const {
  if (layer.order < session_layers) return true;
  auto files = open_layer(layer.directory);
  if (!files) return true;
  auto manifest = files->manifest();
  if (!manifest || !*manifest) return true;
  const ModManifest& m = **manifest;
  if (m.options.empty()) return true;
  for (const ModOption& o : m.options) {
    if (o.clamp(stored(layer.id, o.key).value_or(o.default_value)) != 0) return true;
  }
  std::vector<std::string> scripts;
  for (const ModAddon& a : m.addons) scripts.push_back(rw_io::vfs::normalise(a.script));
  std::vector<std::string> folders;
  for (const ModOverlayBinding& b : m.overlays) {
    std::string_view d = b.data;
    while (!d.empty() && d.back() == '/') d.remove_suffix(1);
    folders.push_back(rw_io::vfs::normalise(d) + "/");
  }
  for (const std::string& f : files->all_files()) {
    const std::string name = rw_io::vfs::normalise(f);
    if (name == "rwmod.json" || name == "ui/text/own_text.json") continue;
    if (std::find(scripts.begin(), scripts.end(), name) != scripts.end()) continue;
    if (std::any_of(folders.begin(), folders.end(), [&](const std::string& d) { return name.starts_with(d); })) continue;
    return true;
  }
  return false;
}

std::string ModSet::hash() const {
  std::vector<const LoadedMod*> counted;
  for (const LoadedMod& l : mods) {
    if (counts_loaded(l)) counted.push_back(&l);
  }
  if (counted.empty()) return "";
  // Overlay switches go to the first counted layer of their mod's id.
  std::unordered_map<std::string_view, std::size_t> first_of;
  for (std::size_t i = 0; i < counted.size(); ++i) first_of.emplace(counted[i]->id, i);
  std::vector<std::string> extras(counted.size());
  for (const OverlayOption& o : overlay_options()) {
    if (auto it = first_of.find(o.mod_id); it != first_of.end()) {
      extras[it->second] += cat("overlay:", o.key, "=", o.on ? 1 : 0, "\n");
    }
  }
  const std::string_view zero("\0", 1);
  std::string text;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    const LoadedMod& l = *counted[i];
    const std::string digest = l.hash.empty() ? runtime::content_hash(l.directory) : l.hash;
    text += cat(i, zero, l.id, zero, l.version, zero, digest);
    if (!extras[i].empty()) text += cat(zero, extras[i]);
    text += "\n";
  }
  return detail::hex16(detail::fnv(text, rw_core::kFnv64OffsetBasis));
}

}  // namespace rw_mod

namespace rw_mod::runtime {

fs::path mods_root(const fs::path& default_path) {
  const char* env = std::getenv("EMBERLANE_MODS_ROOT");
  if (env && *env) return fs::path(env);
  return default_path;
}

namespace {
std::atomic<const std::map<std::string, std::int32_t>*> g_stored{nullptr};
std::once_flag g_stored_once;
}  // namespace

bool install_stored_options(std::map<std::string, std::int32_t> values) {
  bool installed = false;
  std::call_once(g_stored_once, [&] {
    // Kept for the life of the process: readers hold no lock.
    g_stored.store(new std::map<std::string, std::int32_t>(std::move(values)), std::memory_order_release);
    installed = true;
  });
  return installed;
}

std::optional<std::int32_t> stored_option(std::string_view mod_id, std::string_view key) {
  const auto* map = g_stored.load(std::memory_order_acquire);
  if (!map) return std::nullopt;
  if (auto it = map->find(cat(mod_id, ".", key)); it != map->end()) return it->second;
  return std::nullopt;
}

namespace {
struct HashCache {
  std::mutex mutex;
  std::map<fs::path, std::pair<std::uint64_t, std::string>> entries;
};
HashCache& hash_cache() {
  static HashCache* c = new HashCache();
  return *c;
}

}  // namespace

// The size and modification time of `p`, links followed when `follow`.
static std::optional<tree_stamp::Metadata> metadata(const fs::path& p, bool follow, bool* is_dir = nullptr) {
  struct stat st {};
  if ((follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) return std::nullopt;
  if (is_dir) *is_dir = S_ISDIR(st.st_mode);
  tree_stamp::Metadata m;
  m.size = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_sec >= 0) {
    m.modified_ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000u +
                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  }
  return m;
}

std::string content_hash(const fs::path& path) {
  std::vector<std::string> lines;
  bool dir = false;
  if (auto meta = metadata(path, true, &dir)) {
    if (dir) {
      tree_stamp::walk(path, "", lines);
    } else {
      lines.push_back(tree_stamp::stamp_line("", *meta));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::uint64_t stamp = rw_core::kFnv64OffsetBasis;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) stamp = detail::fnv("\n", stamp);
    stamp = detail::fnv(lines[i], stamp);
  }
  HashCache& c = hash_cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.entries.find(path); it != c.entries.end() && it->second.first == stamp) return it->second.second;
  }
  auto files = ModFiles::open(path);
  if (!files) return "unreadable";
  auto h = files->hash();
  if (!h) return "unreadable";
  std::lock_guard lock(c.mutex);
  c.entries[path] = {stamp, h->hash};
  return h->hash;
}

}  // namespace rw_mod::runtime

namespace rw_mod::tree_stamp {

std::string stamp_line(std::string_view rel, const Metadata& meta) {
  return cat(rel, " ", meta.size, " ", meta.modified_ns);
}

void walk(const fs::path& folder, std::string_view prefix, std::vector<std::string>& lines) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = detail::lossy(it->path().filename());
    const std::string rel = prefix.empty() ? name : cat(prefix, "/", name);
    bool dir = false;
    auto meta = runtime::metadata(it->path(), false, &dir);
    if (!meta) {
      lines.push_back(rel + " ?");
    } else if (dir) {
      walk(it->path(), rel, lines);
    } else {
      lines.push_back(stamp_line(rel, *meta));
    }
  }
}

}  // namespace rw_mod::tree_stamp
