#include "rw/assets/gamedata.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "fs_util.hpp"
#include "rw/core/audit.hpp"
#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"

namespace rw_assets::gamedata {

namespace fs = std::filesystem;
using detail::env_nonempty;
using detail::is_dir;
using detail::is_file;
using rw_core::cat;

void debug_fmt(std::string& out, const FileSource& source) { source.debug(out); }

// ---- archive layer ---------------------------------------------------------

std::optional<std::shared_ptr<ArchiveSource>> ArchiveSource::open(const fs::path& path) {
  auto archive = rw_pack::Archive::open(path);
  if (!archive) {
    std::fprintf(stderr, "gamedata: archive unusable (%s); reading the loose folder\n",
                 archive.error().display().c_str());
    return std::nullopt;
  }
  return std::make_shared<ArchiveSource>(std::move(*archive));
}

void ArchiveSource::debug(std::string& out) const {
  rw_core::debug::Struct(out, "ArchiveSource").field("archive", detail::ArchiveView{archive_}).finish();
}

std::optional<Bytes> ArchiveSource::read(std::string_view name) const {
  const rw_pack::ArchiveEntry* e = archive_.entry(name);
  if (!e) return std::nullopt;
  auto bytes = archive_.read_entry(*e);
  if (!bytes) {
    std::fprintf(stderr, "gamedata: archive entry '%.*s' unusable (%s); reading the loose file\n",
                 static_cast<int>(name.size()), name.data(), bytes.error().display().c_str());
    return std::nullopt;
  }
  return std::move(*bytes);
}

bool ArchiveSource::contains(std::string_view name) const { return archive_.contains(name); }

std::optional<Bytes> ArchiveSource::read_prefix(std::string_view name, std::size_t n) const {
  return archive_.read_prefix(name, n);
}

std::vector<std::string> ArchiveSource::names_under(std::string_view prefix) const {
  std::vector<std::string> out;
  const auto& entries = archive_.entries();
  // The index is sorted by name bytes, so the matches form one run.
  auto it = std::lower_bound(entries.begin(), entries.end(), prefix,
                             [](const rw_pack::ArchiveEntry& e, std::string_view p) { return e.name < p; });
  for (; it != entries.end() && std::string_view(it->name).starts_with(prefix); ++it) out.push_back(it->name);
  return out;
}

std::string ArchiveSource::describe() const {
  if (archive_.memory()) return "archive (memory)";
  return "archive " + archive_.source().string();
}

// ---- loose folder layer ----------------------------------------------------

struct detail::NameIndex::Listing {
  fs::file_time_type stamp;
  // Listed so soon after the folder changed that a change within the same
  // clock tick may be missing: a miss lists the folder again.
  bool racy = false;
  std::unordered_map<std::string, std::string> names;  // folded -> on disk
};

std::optional<std::string> detail::NameIndex::find(const fs::path& folder, const std::string& folded) const {
  std::error_code ec;
  const auto stamp = fs::last_write_time(folder, ec);
  if (ec) return std::nullopt;
  const std::string key = folder.native();
  std::shared_ptr<const Listing> listing;
  {
    std::shared_lock lock(mutex_);
    auto it = listings_.find(key);
    if (it != listings_.end() && it->second->stamp == stamp) listing = it->second;
  }
  if (listing) {
    auto it = listing->names.find(folded);
    if (it != listing->names.end()) return it->second;
    if (!listing->racy) return std::nullopt;
  }
  auto built = std::make_shared<Listing>();
  built->stamp = stamp;
  built->racy = fs::file_time_type::clock::now() - stamp < std::chrono::seconds(2);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string on_disk = it->path().filename().native();
    built->names.emplace(fold_(on_disk), std::move(on_disk));
  }
  if (ec) return std::nullopt;
  auto it = built->names.find(folded);
  std::optional<std::string> out;
  if (it != built->names.end()) out = it->second;
  std::unique_lock lock(mutex_);
  listings_[key] = std::move(built);
  return out;
}

LooseFolder::LooseFolder(fs::path root) : root_(std::move(root)), index_(detail::lower_file_name) {}

void LooseFolder::debug(std::string& out) const {
  rw_core::debug::Struct(out, "LooseFolder").field("root", root_.string()).finish();
}

std::optional<fs::path> LooseFolder::resolve(std::string_view name) const {
  auto parts = detail::relative_parts(name);
  if (!parts) return std::nullopt;
  fs::path exact = root_;
  for (std::string_view p : *parts) exact /= p;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  // Walk part by part through each folder's index of lower-cased names.
  fs::path at = root_;
  for (std::string_view p : *parts) {
    auto on_disk = index_.find(at, detail::lower_file_name(p));
    if (!on_disk) return std::nullopt;
    at /= *on_disk;
  }
  return at;
}

std::optional<fs::path> LooseFolder::locate(std::string_view name) const {
  auto path = resolve(name);
  if (!path || !is_file(*path)) return std::nullopt;
  return path;
}

std::optional<Bytes> LooseFolder::read(std::string_view name) const {
  auto path = locate(name);
  if (!path) return std::nullopt;
  auto bytes = rw_io::read_file(*path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool LooseFolder::contains(std::string_view name) const { return locate(name).has_value(); }

std::optional<Bytes> LooseFolder::read_prefix(std::string_view name, std::size_t n) const {
  auto path = locate(name);
  if (!path) return std::nullopt;
  return detail::read_prefix_of(*path, n);
}

namespace {

void list_into(const fs::path& folder, const std::string& prefix, unsigned depth, std::vector<std::string>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const auto st = it->symlink_status(sec);
    if (sec) continue;
    std::string lower = detail::lower_file_name(it->path().filename().native());
    std::string name = prefix.empty() ? lower : cat(prefix, "/", lower);
    if (st.type() == fs::file_type::directory) {
      if (depth < kMaxListDepth) list_into(it->path(), name, depth + 1, out);
    } else if (st.type() == fs::file_type::regular) {
      out.push_back(std::move(name));
    }
  }
}

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

std::vector<std::string> LooseFolder::names_under(std::string_view prefix) const {
  while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  fs::path folder = root_;
  if (!prefix.empty()) {
    auto found = resolve(prefix);
    if (!found) return {};
    folder = *found;
  }
  if (!is_dir(folder)) return {};
  std::vector<std::string> out;
  list_into(folder, std::string(prefix), 0, out);
  sort_unique(out);
  return out;
}

std::string LooseFolder::describe() const { return "folder " + root_.string(); }

void HeadsFolder::debug(std::string& out) const {
  rw_core::debug::Struct(out, "HeadsFolder").field("root", folder_.root().string()).finish();
}

// ---- the registered layers -------------------------------------------------

namespace source {
namespace {

struct Slot {
  std::shared_mutex mutex;
  std::uint64_t generation = 0;
  std::vector<SharedSource> layers;
};

// Created on first use and never destroyed: layers may be read during exit.
Slot& slot() {
  static Slot* s = new Slot;
  return *s;
}

}  // namespace

std::vector<SharedSource> layers() {
  Slot& s = slot();
  std::shared_lock lock(s.mutex);
  return s.layers;
}

std::uint64_t layers_generation() {
  Slot& s = slot();
  std::shared_lock lock(s.mutex);
  return s.generation;
}

void set_layers(std::vector<SharedSource> list) {
  Slot& s = slot();
  {
    std::unique_lock lock(s.mutex);
    s.generation += 1;
    s.layers.swap(list);
  }
  // The old layers are released here, outside the lock.
}

fs::path base_pack_path(const fs::path& folder) { return folder / "base.elpak"; }

}  // namespace source

// ---- Sources ---------------------------------------------------------------

namespace {

bool switch_on() {
  const char* v = std::getenv(std::string(kArchiveSwitch).c_str());
  return v != nullptr && std::string_view(v) == "1";
}

void push_archive(Sources& s, const fs::path& folder) {
  if (auto a = ArchiveSource::open(folder / kArchiveName)) s.push(std::move(*a));
}

}  // namespace

Sources Sources::layers_only() { return Sources(source::layers()); }

Sources Sources::for_dir(const fs::path& folder) {
  Sources s = layers_only();
  s.push_patch_packs(folder);
  if (archive_first(folder)) push_archive(s, folder);
  const bool on = switch_on();
  if (on) s.push_folder_packs(folder);
  s.push(std::make_shared<LooseFolder>(folder));
  if (!on) s.push_folder_packs(folder);
  return s;
}

Sources Sources::archive_then_folder(const fs::path& folder) {
  Sources s = layers_only();
  s.push_patch_packs(folder);
  if (is_file(folder / kArchiveName)) push_archive(s, folder);
  s.push_folder_packs(folder);
  s.push(std::make_shared<LooseFolder>(folder));
  return s;
}

void Sources::push_patch_packs(const fs::path& folder) {
  auto packs = patch_packs(folder);
  for (auto it = packs.rbegin(); it != packs.rend(); ++it) {
    if (auto a = ArchiveSource::open(*it)) push(std::move(*a));
  }
}

void Sources::push_folder_packs(const fs::path& folder) {
  for (const auto& [name, path] : GamedataDir(folder).folder_packs()) {
    if (auto a = ArchiveSource::open(path)) push(std::move(*a));
  }
}

namespace {

// The read audit's record of a lookup: the first layer holding the name.
void audit_lookup(const std::vector<SharedSource>& layers, std::string_view name) {
  for (const auto& l : layers) {
    if (l->contains(name)) {
      rw_core::audit::record("sources", name, l->describe());
      return;
    }
  }
  rw_core::audit::record("sources", name, std::nullopt);
}

}  // namespace

std::optional<Bytes> Sources::read(std::string_view name) const {
  if (rw_core::audit::enabled()) audit_lookup(layers_, name);
  for (const auto& l : layers_) {
    if (auto bytes = l->read(name)) return bytes;
  }
  return std::nullopt;
}

bool Sources::contains(std::string_view name) const {
  if (rw_core::audit::enabled()) audit_lookup(layers_, name);
  return std::any_of(layers_.begin(), layers_.end(), [&](const SharedSource& l) { return l->contains(name); });
}

std::optional<Bytes> Sources::read_prefix(std::string_view name, std::size_t n) const {
  for (const auto& l : layers_) {
    if (!l->contains(name)) continue;
    if (rw_core::audit::enabled()) rw_core::audit::record("sources", name, l->describe());
    return l->read_prefix(name, n);
  }
  return std::nullopt;
}

std::vector<std::string> Sources::names_under(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& l : layers_) {
    auto names = l->names_under(prefix);
    out.insert(out.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  }
  sort_unique(out);
  return out;
}

// ---- the folder ------------------------------------------------------------

bool holds_converted(const fs::path& folder) {
  if (is_file(folder / "emberlane-setup.json")) return true;
  for (const char* sub : {"textures", "textures_hd", "models_hd"})
    if (is_dir(folder / sub)) return true;
  return false;
}

namespace {

struct PublishedSlot {
  std::mutex mutex;
  std::optional<fs::path> folder;
};
PublishedSlot& published_slot() {
  static PublishedSlot* s = new PublishedSlot();
  return *s;
}

}  // namespace

std::optional<fs::path> published_gamedata() {
  {
    PublishedSlot& s = published_slot();
    std::lock_guard lock(s.mutex);
    if (s.folder) return s.folder;
  }
  if (auto v = env_nonempty("EMBERLANE_GAMEDATA")) return fs::path(*v);
  return std::nullopt;
}

void publish_gamedata(const fs::path& folder) {
  PublishedSlot& s = published_slot();
  std::lock_guard lock(s.mutex);
  s.folder = folder;
}

std::optional<GamedataDir> GamedataDir::resolve() {
  if (auto v = published_gamedata()) return GamedataDir(std::move(*v));
  if (auto shard = shard_gamedata()) return GamedataDir(std::move(*shard));
  if (env_nonempty("EMBERLANE_NO_PER_USER_GAMEDATA")) return std::nullopt;
  if (auto v = env_nonempty("LOCALAPPDATA")) return GamedataDir(fs::path(*v) / "Emberlane" / "gamedata");
  return std::nullopt;
}

std::optional<fs::path> shard_gamedata() {
  for (const char* var : {"RUNEWARDEN_INSTALL", "RUNEWARDEN_CORPUS"}) {
    auto v = env_nonempty(var);
    if (!v) continue;
    const fs::path p(*v);
    if (holds_conversion(p)) return p;
    if (holds_conversion(p / "gamedata")) return p / "gamedata";
  }
  return std::nullopt;
}

bool holds_conversion(const fs::path& path) {
  if (!is_dir(path)) return false;
  if (holds_converted(path)) return true;
  for (const char* name : {"textures", "textures_hd", "models_hd", "faces", "audio"}) {
    if (is_dir(path / name) || is_file(path / cat(name, ".elpak"))) return true;
  }
  return is_file(path / kArchiveName);
}

std::vector<fs::path> patch_packs(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder / "patches", ec), end; !ec && it != end; it.increment(ec)) {
    if (detail::has_extension(it->path(), "elpak") && is_file(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool archive_first(const fs::path& folder) {
  if (!is_file(folder / kArchiveName)) return false;
  return switch_on() || (!is_dir(folder / "textures") && !is_dir(folder / "textures_hd"));
}

bool GamedataDir::has_archive() const { return is_file(path_ / kArchiveName) || !folder_packs().empty(); }

fs::path GamedataDir::folder_pack_path(std::string_view name) const { return path_ / cat(name, ".elpak"); }

std::optional<fs::path> GamedataDir::hd_model(std::string_view name) const {
  const std::string file = cat(name, ".glb");
  fs::path exact = models_hd_dir() / file;
  if (is_file(exact)) return exact;
  // Models are asked for by the hundred: the folder's listing is kept until
  // the folder changes.
  static const detail::NameIndex index(
      [](std::string_view entry) { return rw_core::ascii_lower(rw_core::lossy_utf8(entry)); });
  auto on_disk = index.find(models_hd_dir(), rw_core::ascii_lower(file));
  if (!on_disk) return std::nullopt;
  return models_hd_dir() / *on_disk;
}

fs::path GamedataDir::hd_texture(std::string_view stem) const { return textures_hd_dir() / cat(stem, ".ktx2"); }

fs::path GamedataDir::converted_texture(std::string_view stem) const {
  return textures_dir() / cat(stem, ".ktx2");
}

std::vector<std::pair<std::string, fs::path>> GamedataDir::folder_packs() const {
  std::vector<std::pair<std::string, fs::path>> out;
  for (std::string_view name : kFolderPackNames) {
    fs::path p = folder_pack_path(name);
    if (is_file(p)) out.emplace_back(std::string(name), std::move(p));
  }
  return out;
}

}  // namespace rw_assets::gamedata
