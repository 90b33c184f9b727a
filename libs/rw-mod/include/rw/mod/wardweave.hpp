// The data files of mods made for the Wardweave script framework, read by
// the game without the framework: the loading-screen table
// (wardweave/screens.json), campaign manifests (wardweave/campaigns/) and
// building files (wardweave/<mod id>/buildings/<name>.json), which become
// overlays of the building tables. Every other file is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/mod/footprint.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/runtime.hpp"
#include "rw/mod/text_result.hpp"
#include "rw/mod/textoverlay.hpp"

namespace rw_mod::screens {

inline constexpr std::size_t kMaxEntries = 128;
inline constexpr std::size_t kMaxMapKeyBytes = 128;
inline constexpr std::size_t kMaxMeshBytes = 128;

struct ScreenEntry {
  std::string map;   // the normalised map key
  std::string mesh;  // trimmed, ends in ".msb" in any letter case
  bool operator==(const ScreenEntry&) const = default;
};

// Sorted by map key, no key twice.
using ScreenTable = std::vector<ScreenEntry>;

// screens.json: one JSON object of map name to mesh file.
TextResult<ScreenTable> parse_screens_json(std::span<const std::uint8_t> bytes);
// Trimmed, ASCII lower case, "\\" as "/"; the last "/" piece without its
// extension and without everything up to its first "_" ("Maps\\002_Pass.map"
// gives "pass"). May be empty.
std::string map_key(std::string_view name);
// The mesh of the map, or none.
std::optional<std::string> lookup(const ScreenTable& table, std::string_view name);

}  // namespace rw_mod::screens

namespace rw_mod::wardweave {

enum class JsonKind : std::uint8_t { Screens = 0, Campaign = 1, Building = 2, Other = 3 };

inline constexpr std::size_t kMaxJsonFiles = 4096;
inline constexpr std::size_t kMaxInspectedFiles = 4096;
inline constexpr std::uint64_t kMaxJsonBytes = 1'048'576;

// What a mod-relative path ("/" separators) is; names compare ignoring ASCII case.
JsonKind json_kind(std::string_view path);
// The second piece of a four-piece path whose third is "buildings" and
// whose last ends in ".json".
std::optional<std::string> building_group(std::string_view path);

// The JSON files below wardweave/, sorted by their ASCII lower-case form.
TextResult<std::vector<std::string>> json_paths(const ModFiles& files, std::string_view mod_id);
TextResult<std::vector<std::uint8_t>> read_json(const ModFiles& files, std::string_view mod_id, std::string_view path,
                                                std::uint64_t limit);
// The mod's loading-screen table; empty without screens.json.
TextResult<screens::ScreenTable> read_screens(const ModFiles& files, std::string_view mod_id);
// The tables of the mods in load order as one, a later mod winning.
screens::ScreenTable merge_screens(const std::vector<screens::ScreenTable>& tables);

// The good number of a resource name, 0 for a name the game has no good for.
std::uint8_t resource_id(std::string_view name);

// The three overlays of one building (tables 2029, 2030, 2031). `label` (the
// file's path) starts every error text. A cost whose resource the game does
// not know keeps its row as good 0 with amount 0, and a line naming it is
// added to `warnings` when given.
TextResult<std::vector<TextOverlay>> building_overlays(const BuildingFootprint& footprint, std::string_view label,
                                                       std::vector<std::string>* warnings = nullptr);
// The overlays of every building file of the mod's own group, three per
// file in path order.
TextResult<std::vector<TextOverlay>> read_building_overlays(const ModFiles& files, std::string_view mod_id,
                                                            std::vector<std::string>* warnings = nullptr);
// Lines about the files below wardweave/ the game does not read, about
// building costs of unknown resources, and about native plugins.
std::vector<std::string> unknown_format_warnings(const ModFiles& files, std::string_view mod_id);

// The mod set's side: the merged loading screens of all layers in load
// order, their warnings, and the folders that may hold wardweave/campaigns
// (the planned mods that are folders).
TextResult<screens::ScreenTable> mod_set_screens(const ModSet& set);
std::vector<std::string> mod_set_warnings(const ModSet& set);
std::vector<std::filesystem::path> mod_set_campaign_roots(const ModSet& set);

}  // namespace rw_mod::wardweave
