#include "rw/mod/dboverlay.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "rw/mod/wardweave.hpp"

namespace rw_mod::loadorder {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

// The table id of an overlay file name: decimal digits (a "+" before them
// allowed), optionally followed by ".json".
std::optional<std::uint16_t> table_of(std::string_view name) {
  if (name.ends_with(".json")) name.remove_suffix(5);
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

rw_core::Result<std::vector<TextOverlay>> read_overlay_folder(const ModFiles& files, std::string_view mod_id,
                                                             std::string_view folder) {
  auto names = files.list_dir(folder);
  if (!names) return Error(ErrorKind::Io, names.error());
  std::vector<std::pair<std::uint16_t, std::string>> found;
  found.reserve(names->size());
  for (std::string& name : *names) {
    auto id = table_of(name);
    if (!id) return Error(ErrorKind::Schema, cat("mod \"", mod_id, "\": ", folder, "/", name, " is not named <chunk id>.json"));
    found.emplace_back(*id, std::move(name));
  }
  std::sort(found.begin(), found.end());
  std::vector<TextOverlay> out;
  out.reserve(found.size());
  for (const auto& [id, name] : found) {
    const std::string path = cat(folder, "/", name);
    auto bytes = files.read_limited(path, kOverlayFileMaxBytes);
    if (!bytes) return Error(ErrorKind::Limit, cat("mod \"", mod_id, "\": ", bytes.error()));
    if (!bytes->has_value()) return Error(ErrorKind::Io, cat("mod \"", mod_id, "\": ", path, " vanished"));
    auto overlay = TextOverlay::parse(id, **bytes);
    if (!overlay) return Error(ErrorKind::Schema, {cat("mod \"", mod_id, "\": ", path), overlay.error()});
    out.push_back(std::move(*overlay));
  }
  return out;
}

rw_core::Result<TextMergeReport> merge_overlays_with(const LoadPlan& plan, rw_data::Database base,
                                                     const OptionLookup& lookup) {
  std::vector<ModOverlay> mods;
  mods.reserve(plan.mods.size());
  for (const PlannedMod& mod : plan.mods) {
    auto files = ModFiles::open(mod.directory);
    if (!files) return Error(ErrorKind::Io, cat("mod \"", mod.id, "\": ", files.error()));
    RW_TRY_ASSIGN(std::vector<TextOverlay> overlays, read_overlay_folder(*files, mod.id, "data"));

    auto manifest = files->manifest();
    if (!manifest) return Error(ErrorKind::Schema, cat("mod \"", mod.id, "\": ", manifest.error()));
    if (manifest->has_value()) {
      const ModManifest& m = **manifest;
      for (const ModOverlayBinding& binding : m.overlays) {
        const ModOption* option = m.option(binding.option);
        if (option == nullptr) continue;
        std::optional<std::int32_t> stored = lookup ? lookup(mod.id, option->key) : std::nullopt;
        if (option->clamp(stored.value_or(option->default_value)) == 0) continue;
        RW_TRY_ASSIGN(std::vector<TextOverlay> bound, read_overlay_folder(*files, mod.id, binding.data));
        for (TextOverlay& o : bound) overlays.push_back(std::move(o));
      }
    }

    auto buildings = wardweave::read_building_overlays(*files, mod.id);
    if (!buildings) return Error(ErrorKind::Schema, buildings.error());
    for (TextOverlay& o : *buildings) overlays.push_back(std::move(o));
    mods.push_back(ModOverlay{mod.id, std::move(overlays)});
  }
  return textoverlay::merge_text_overlays(std::move(base), mods);
}

std::vector<std::string_view> ids(const LoadPlan& plan) {
  std::vector<std::string_view> out;
  out.reserve(plan.mods.size());
  for (const PlannedMod& mod : plan.mods) out.push_back(mod.id);
  return out;
}

}  // namespace rw_mod::loadorder
