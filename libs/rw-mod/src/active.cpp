// The game program's questions about the active mod set.
#include <algorithm>
#include <limits>
#include <set>

#include "rw/core/text.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/package.hpp"
#include "rw/mod/runtime.hpp"
#include "util.hpp"

namespace rw_mod {

namespace fs = std::filesystem;
using rw_core::cat;

namespace {

using detail::is_dir;
using detail::is_file;
using detail::is_dir_inside;

// The manifest of a mod whose files open and whose manifest reads.
std::optional<ModManifest> manifest_of(const fs::path& directory) {
  auto files = ModFiles::open(directory);
  if (!files) return std::nullopt;
  auto manifest = files->manifest();
  if (!manifest || !*manifest) return std::nullopt;
  return std::move(**manifest);
}

std::int32_t option_or_default(const ModOption& o, std::string_view mod_id, const ModSet::OptionLookup& lookup) {
  std::optional<std::int32_t> chosen = lookup ? lookup(mod_id, o.key) : std::nullopt;
  return o.clamp(chosen.value_or(o.default_value));
}

}  // namespace

std::vector<rw_assets::gamedata::SharedSource> ModSet::asset_layers() const {
  namespace gd = rw_assets::gamedata;
  std::vector<gd::SharedSource> out;
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
    const fs::path& dir = it->directory;
    if (ModFiles::is_package_path(dir) && is_file(dir)) {
      // A package that does not open is reported on standard error.
      if (auto source = gd::ArchiveSource::open(dir)) out.push_back(std::move(*source));
      continue;
    }
    for (const fs::path& base : {dir / "assets", dir}) {
      if (!is_dir_inside(dir, base)) continue;
      const bool holds_assets = std::any_of(std::begin(gd::kFolderPackNames), std::end(gd::kFolderPackNames),
                                            [&](std::string_view sub) { return is_dir_inside(dir, base / std::string(sub)); });
      if (holds_assets) out.push_back(std::make_shared<gd::LooseFolder>(base));
    }
  }
  return out;
}

void ModSet::register_asset_layers() const { rw_assets::gamedata::source::set_layers(asset_layers()); }

std::vector<std::string> ModSet::mount_scripts(rw_io::vfs::Vfs& vfs) const {
  std::vector<std::string> notes;
  for (const LoadedMod& l : mods) {
    if (ModFiles::is_package_path(l.directory)) {
      auto r = package::mount(vfs, "", l.directory);
      if (!r) notes.push_back(cat("mods: ", l.id, " package: ", r.error().display()));
      continue;
    }
    std::vector<fs::path> bases{l.directory};
    if (is_dir_inside(l.directory, l.directory / "assets")) bases.push_back(l.directory / "assets");
    for (const fs::path& base : bases) {
      for (const char* sub : {"script", "object", "figure_template"}) {
        if (!is_dir_inside(l.directory, base / sub)) continue;
        auto r = vfs.add_directory(sub, base / sub);
        if (!r) notes.push_back(cat("mods: ", l.id, " ", sub, "/: ", r.error().display()));
      }
    }
  }
  return notes;
}

std::vector<AddonLayer> ModSet::addon_layers(std::uint32_t platform, const OptionLookup& lookup) const {
  std::vector<AddonLayer> out;
  std::set<std::string> seen;
  for (const LoadedMod& l : mods) {
    auto manifest = manifest_of(l.directory);
    if (!manifest) continue;
    for (const ModAddon& a : manifest->addons) {
      if (a.platform != platform) continue;
      std::string script = rw_io::vfs::normalise(a.script);
      if (seen.count(script)) continue;
      const ModOption* o = manifest->option(a.option);
      if (!o) continue;
      seen.insert(script);
      out.push_back(AddonLayer{std::move(script), 0, option_or_default(*o, l.id, lookup) != 0});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const AddonLayer& a, const AddonLayer& b) { return a.script < b.script; });
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].index = static_cast<std::uint32_t>(std::min<std::size_t>(i, std::numeric_limits<std::uint32_t>::max()));
  }
  return out;
}

std::vector<std::string> ModSet::event_scripts(std::uint32_t platform) const {
  std::vector<std::string> out;
  for (const LoadedMod& l : mods) {
    auto manifest = manifest_of(l.directory);
    if (!manifest) continue;
    for (const ModScriptEntry& s : manifest->scripts) {
      if (s.platform && *s.platform != platform) continue;
      std::string script = rw_io::vfs::normalise(s.script);
      if (std::find(out.begin(), out.end(), script) == out.end()) out.push_back(std::move(script));
    }
  }
  return out;
}

std::optional<std::int32_t> ModSet::option_value(std::string_view mod_id, std::string_view key,
                                                 const OptionLookup& lookup) const {
  auto it = std::find_if(mods.begin(), mods.end(), [&](const LoadedMod& l) { return l.id == mod_id; });
  if (it == mods.end()) return std::nullopt;
  auto manifest = manifest_of(it->directory);
  if (!manifest) return std::nullopt;
  const ModOption* o = manifest->option(key);
  if (!o) return std::nullopt;
  return option_or_default(*o, mod_id, lookup);
}

ModSet ModSet::with_option(std::string_view mod_id, std::string_view key, std::int32_t value) && {
  options[cat(mod_id, ".", key)] = value;
  return std::move(*this);
}

bool ModSet::counts(std::string_view mod_id) const {
  auto it = std::find_if(mods.begin(), mods.end(), [&](const LoadedMod& l) { return l.id == mod_id; });
  return it == mods.end() || counts_loaded(*it);
}

std::vector<std::string> ModSet::counted_ids() const {
  std::vector<std::string> out;
  for (const LoadedMod& l : mods) {
    if (counts_loaded(l)) out.push_back(l.id);
  }
  return out;
}

std::vector<std::string> ModSet::session_ids() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < session_layers && i < mods.size(); ++i) {
    const std::string& id = mods[i].id;
    std::string head = id.substr(0, id.find('#'));
    if (std::find(out.begin(), out.end(), head) == out.end()) out.push_back(std::move(head));
  }
  return out;
}

std::vector<std::string> ModSet::overlay_labels() const {
  std::vector<std::string> out;
  for (const OverlayOption& o : overlay_options()) {
    if (o.on) out.push_back(cat(o.mod_id, " (option ", o.key, ")"));
  }
  return out;
}

std::vector<fs::path> ModSet::map_roots() const {
  std::vector<fs::path> out;
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
    if (is_dir(it->directory)) {
      if (is_dir_inside(it->directory, it->directory / "assets")) out.push_back(it->directory / "assets");
      out.push_back(it->directory);
    } else if (ModFiles::is_package_path(it->directory) && is_file(it->directory)) {
      out.push_back(it->directory);
    }
  }
  return out;
}

std::vector<std::pair<std::string, fs::path>> ModSet::named_loose_roots() const {
  std::vector<std::pair<std::string, fs::path>> out;
  for (const LoadedMod& l : mods) {
    if (!is_dir(l.directory)) continue;
    if (is_dir_inside(l.directory, l.directory / "assets")) out.emplace_back(l.id, l.directory / "assets");
    out.emplace_back(l.id, l.directory);
  }
  return out;
}

}  // namespace rw_mod
