// The game's side of the mods' database overlays: for the mods of a load
// plan, in load order, the overlay files of their data folders and of the
// folders their switched-on options bind, plus the overlays their Wardweave
// building files yield, merged into the base database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/data/database.hpp"
#include "rw/mod/loadorder.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/textmerge.hpp"

namespace rw_mod::loadorder {

// Most bytes of one overlay file.
inline constexpr std::uint64_t kOverlayFileMaxBytes = 33'554'432;

// The stored choice of (mod id, option key), none when nothing is stored.
using OptionLookup = std::function<std::optional<std::int32_t>(std::string_view mod_id, std::string_view key)>;

// The overlays of the regular files directly inside `folder` of the mod,
// each named "<table id>.json" (or "<table id>"), in table id order.
rw_core::Result<std::vector<TextOverlay>> read_overlay_folder(const ModFiles& files, std::string_view mod_id,
                                                             std::string_view folder);

// Every planned mod's overlays merged into `base` in plan order. On an error
// the base is dropped.
rw_core::Result<TextMergeReport> merge_overlays_with(const LoadPlan& plan, rw_data::Database base,
                                                     const OptionLookup& lookup);

// The plan's mod ids in plan order.
std::vector<std::string_view> ids(const LoadPlan& plan);

}  // namespace rw_mod::loadorder
