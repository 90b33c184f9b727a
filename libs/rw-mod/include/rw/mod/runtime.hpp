// The mod set of one session: the planned load-list mods plus the session
// layers (the active game variant and the campaign payload), its mounting,
// its hash and the cached content digests of its mods.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/assets/gamedata.hpp"
#include "rw/data/database.hpp"
#include "rw/io/vfs.hpp"
#include "rw/mod/discover.hpp"
#include "rw/mod/loadorder.hpp"
#include "rw/mod/variant.hpp"

namespace rw_mod {

struct LoadedMod {
  std::size_t order = 0;
  std::string id;
  std::string version;
  std::filesystem::path directory;
  std::string hash;  // set for session layers; load-list mods hash on demand
};

struct OverlayOption {
  std::string mod_id;
  std::string key;
  bool on = false;
};

// One addon script chosen for a script platform.
struct AddonLayer {
  std::string script;  // normalised
  std::uint32_t index = 0;
  bool enabled = false;
  bool operator==(const AddonLayer&) const = default;
};

inline constexpr std::uint64_t kSessionDatabaseMaxBytes = 2'147'483'648;

struct ModSet {
  std::filesystem::path mount_root;
  LoadPlan plan;
  std::vector<LoadedMod> mods;
  std::vector<std::string> notes;
  std::optional<Variant> variant;
  std::size_t session_layers = 0;
  std::map<std::string, std::int32_t> options;

  static ModSet resolve(const std::filesystem::path& mods_root);
  static ModSet resolve_session(const std::filesystem::path& mods_root, const std::optional<std::string>& variant_id,
                                const std::optional<std::filesystem::path>& payload);

  discover::MountPlan mount_plan() const;
  std::vector<std::string> mount(rw_io::vfs::Vfs& vfs) const;
  std::vector<std::string> mount_audio(rw_io::vfs::Vfs& vfs) const;
  std::vector<std::filesystem::path> loose_roots() const;
  std::vector<std::filesystem::path> package_paths() const;
  std::vector<std::string> ids() const;

  std::optional<std::int32_t> stored(std::string_view mod_id, std::string_view key) const;
  std::vector<OverlayOption> overlay_options() const;
  bool counts_loaded(const LoadedMod& layer) const;
  // 16 hex digits, or empty when no layer counts.
  std::string hash() const;

  // The game program's questions about the active set.

  // The session's database: the last session layer's own data/GameData.cff,
  // else the base file; then the planned mods' data overlays.
  TextResult<rw_data::Database> load_database(const std::filesystem::path& base) const;
  using OptionLookup = std::function<std::optional<std::int32_t>(std::string_view mod_id, std::string_view key)>;
  // The mods' converted-asset layers, highest priority first.
  std::vector<rw_assets::gamedata::SharedSource> asset_layers() const;
  // The same, made the process-wide gamedata layers.
  void register_asset_layers() const;
  std::vector<std::string> mount_scripts(rw_io::vfs::Vfs& vfs) const;
  std::vector<AddonLayer> addon_layers(std::uint32_t platform, const OptionLookup& lookup) const;
  std::vector<std::string> event_scripts(std::uint32_t platform) const;
  std::optional<std::int32_t> option_value(std::string_view mod_id, std::string_view key,
                                           const OptionLookup& lookup) const;
  ModSet with_option(std::string_view mod_id, std::string_view key, std::int32_t value) &&;
  bool counts(std::string_view mod_id) const;
  std::vector<std::string> counted_ids() const;
  std::vector<std::string> session_ids() const;
  std::vector<std::string> overlay_labels() const;
  // Highest priority first.
  std::vector<std::filesystem::path> map_roots() const;
  // Load order; a mod's assets folder before the mod folder.
  std::vector<std::pair<std::string, std::filesystem::path>> named_loose_roots() const;
};

}  // namespace rw_mod

namespace rw_mod::runtime {

// EMBERLANE_MODS_ROOT when set and non-empty, else the default.
std::filesystem::path mods_root(const std::filesystem::path& default_path);

// The player's option values, installed once per process by the game.
// Returns false when values were installed before.
bool install_stored_options(std::map<std::string, std::int32_t> values);
inline bool set_stored_options(std::map<std::string, std::int32_t> values) {
  return install_stored_options(std::move(values));
}
std::optional<std::int32_t> stored_option(std::string_view mod_id, std::string_view key);

// The content digest of a mod folder or package, cached per path and
// revalidated by a stamp of sizes and modification times.
std::string content_hash(const std::filesystem::path& path);

}  // namespace rw_mod::runtime

namespace rw_mod::tree_stamp {

struct Metadata {
  std::uint64_t size = 0;
  std::uint64_t modified_ns = 0;  // 0 when unknown or before the epoch
};
// "{rel} {size} {modification time}".
std::string stamp_line(std::string_view rel, const Metadata& meta);
void walk(const std::filesystem::path& folder, std::string_view prefix, std::vector<std::string>& lines);

}  // namespace rw_mod::tree_stamp
