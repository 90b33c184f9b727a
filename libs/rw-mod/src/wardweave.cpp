#include "rw/mod/wardweave.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "rw/core/text.hpp"
#include "json_values.hpp"
#include "util.hpp"

namespace rw_mod {
namespace {

using nlohmann::json;
using rw_core::cat;

std::vector<std::string_view> pieces(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    out.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

bool same_ascii(std::string_view a, std::string_view b) { return rw_data::names_match(a, b); }

bool ends_ascii(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && same_ascii(text.substr(text.size() - ending.size()), ending);
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

namespace screens {

std::string map_key(std::string_view name) {
  std::string text = rw_core::ascii_lower(detail::trim(name));
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string_view key = text;
  if (auto slash = key.rfind('/'); slash != std::string_view::npos) key.remove_prefix(slash + 1);
  if (auto dot = key.rfind('.'); dot != std::string_view::npos) key = key.substr(0, dot);
  if (auto under = key.find('_'); under != std::string_view::npos) key.remove_prefix(under + 1);
  return std::string(key);
}

TextResult<ScreenTable> parse_screens_json(std::span<const std::uint8_t> bytes) {
  auto doc = detail::parse_json(as_text(bytes));
  if (!doc) return fail(cat("not valid JSON: ", doc.error()));
  if (!doc->is_object()) return fail("screens.json must be a single JSON object of map name : mesh file");
  if (doc->size() > kMaxEntries) return fail(cat("screens.json has ", doc->size(), " entries; the maximum is ", kMaxEntries));
  ScreenTable out;
  std::set<std::string> seen;
  for (const auto& [raw, value] : doc->items()) {
    if (detail::trim(raw).empty()) return fail("screens.json has an empty map name");
    std::string map = map_key(raw);
    if (map.empty()) return fail("screens.json has an empty map name after normalization");
    const std::string shown = detail::quote_lit(map);
    if (map.size() > kMaxMapKeyBytes) return fail(cat("map name ", shown, " is ", map.size(), " bytes; the maximum is ", kMaxMapKeyBytes));
    if (!value.is_string()) return fail(cat("the screen for map ", shown, " must be a string, got ", detail::compact(value)));
    std::string mesh = detail::trim(value.get_ref<const std::string&>());
    if (mesh.empty()) return fail(cat("the screen for map ", shown, " is empty"));
    if (mesh.size() > kMaxMeshBytes) {
      return fail(cat("mesh file ", detail::quote_lit(mesh), " is ", mesh.size(), " bytes; the maximum is ", kMaxMeshBytes));
    }
    if (!ends_ascii(mesh, ".msb")) {
      return fail(cat("the screen for map ", shown, " is ", detail::quote_lit(mesh), ", which is not a .msb mesh"));
    }
    if (!seen.insert(map).second) return fail(cat("screens.json lists map ", shown, " twice"));
    out.push_back(ScreenEntry{std::move(map), std::move(mesh)});
  }
  std::sort(out.begin(), out.end(), [](const ScreenEntry& a, const ScreenEntry& b) { return a.map < b.map; });
  return out;
}

std::optional<std::string> lookup(const ScreenTable& table, std::string_view name) {
  const std::string key = map_key(name);
  for (const ScreenEntry& e : table) {
    if (e.map == key) return e.mesh;
  }
  return std::nullopt;
}

}  // namespace screens

namespace wardweave {
namespace {

constexpr std::string_view kRoot = "wardweave";

struct Good {
  std::string_view name;
  std::uint8_t id;
};
constexpr Good kGoods[] = {{"wood", 1}, {"stone", 2}, {"moonsilver", 4}, {"food", 5},
                           {"iron", 7}, {"aria", 18}, {"lenya", 19}};

FieldSet int_field(std::string_view name, std::int64_t value) { return FieldSet{name, FieldValue(value)}; }

}  // namespace

std::optional<std::string> building_group(std::string_view path) {
  const auto p = pieces(path);
  if (p.size() != 4 || !same_ascii(p[2], "buildings") || !ends_ascii(p[3], ".json")) return std::nullopt;
  return std::string(p[1]);
}

JsonKind json_kind(std::string_view path) {
  const auto p = pieces(path);
  if (!same_ascii(p[0], kRoot)) return JsonKind::Other;
  if (p.size() == 2 && same_ascii(p[1], "screens.json")) return JsonKind::Screens;
  if (p.size() == 3 && same_ascii(p[1], "campaigns") && ends_ascii(p[2], ".json")) return JsonKind::Campaign;
  if (building_group(path)) return JsonKind::Building;
  return JsonKind::Other;
}

TextResult<std::vector<std::string>> json_paths(const ModFiles& files, std::string_view mod_id) {
  std::vector<std::string> paths = files.files_under(kRoot, ".json");
  if (paths.size() > kMaxJsonFiles) {
    return fail(cat("mod \"", mod_id, "\": ", paths.size(), " Wardweave JSON files; the maximum is ", kMaxJsonFiles));
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (std::string& p : paths) keyed.emplace_back(rw_core::ascii_lower(p), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  paths.clear();
  for (auto& [lower, p] : keyed) paths.push_back(std::move(p));
  return paths;
}

TextResult<std::vector<std::uint8_t>> read_json(const ModFiles& files, std::string_view mod_id, std::string_view path,
                                                std::uint64_t limit) {
  auto bytes = files.read_limited(path, limit);
  if (!bytes) return fail(cat("mod \"", mod_id, "\": ", bytes.error()));
  if (!bytes->has_value()) return fail(cat("mod \"", mod_id, "\": ", path, " vanished"));
  return std::move(**bytes);
}

TextResult<screens::ScreenTable> read_screens(const ModFiles& files, std::string_view mod_id) {
  auto paths = json_paths(files, mod_id);
  if (!paths) return fail(paths.error());
  for (const std::string& path : *paths) {
    if (!same_ascii(path, "wardweave/screens.json")) continue;
    auto bytes = read_json(files, mod_id, path, kMaxJsonBytes);
    if (!bytes) return fail(bytes.error());
    auto table = screens::parse_screens_json(*bytes);
    if (!table) return fail(cat("mod \"", mod_id, "\": ", path, ": ", table.error()));
    return std::move(*table);
  }
  return screens::ScreenTable{};
}

screens::ScreenTable merge_screens(const std::vector<screens::ScreenTable>& tables) {
  std::map<std::string, std::string> merged;
  for (const auto& table : tables) {
    for (const auto& e : table) merged[e.map] = e.mesh;
  }
  screens::ScreenTable out;
  for (auto& [map, mesh] : merged) out.push_back(screens::ScreenEntry{map, mesh});
  return out;
}

std::uint8_t resource_id(std::string_view name) {
  for (const Good& g : kGoods) {
    if (g.name == name) return g.id;
  }
  return 0;
}

TextResult<std::vector<TextOverlay>> building_overlays(const BuildingFootprint& fp, std::string_view label,
                                                       std::vector<std::string>* warnings) {
  for (std::size_t i = 0; i < fp.collisions.size(); ++i) {
    const auto& points = fp.collisions[i].points;
    if (points.size() < kOutlineMinPoints || points.size() > kOutlineMaxPoints) {
      return fail(cat(label, ": collision ", i, " has ", points.size(), " points; the range is ", kOutlineMinPoints, "..=",
                      kOutlineMaxPoints));
    }
    for (const FootprintPoint& p : points) {
      for (auto [axis, v] : {std::pair{"x", p.x}, std::pair{"y", p.y}}) {
        if (v < -32768 || v > 32767) return fail(cat(label, ": collision ", i, " ", axis, " ", v, " is outside i16"));
      }
    }
  }
  const std::uint64_t key = fp.id;

  TextOverlay building;
  building.chunk = 2029;
  building.rows.push_back(OverlayRow{
      key,
      {int_field("BuildingID", fp.id), int_field("RaceID", fp.race), int_field("WorkerPlaces", fp.can_enter ? 1 : 0),
       int_field("MaxWorkers", fp.slot_count), int_field("LifePoints", fp.health), int_field("StringID", fp.name_id),
       int_field("CenterOfRotationX", fp.center_x), int_field("CenterOfRotationY", fp.center_y),
       int_field("OutlineCount", static_cast<std::int64_t>(fp.collisions.size())), int_field("SpecialWalkJobDuration", 0),
       int_field("DependentBuildingID", fp.building_required), int_field("AngleOffset", 0),
       int_field("UIExtTTId", fp.description_id), int_field("Flags", fp.flags)}});

  TextOverlay polygons;
  polygons.chunk = 2030;
  OutlineSet outlines{key, {}};
  for (std::size_t i = 0; i < fp.collisions.size(); ++i) {
    OutlineRow row{OverlayRow{key, {int_field("OutlineID", static_cast<std::int64_t>(i + 1)),
                                    int_field("bCastShadow", fp.collisions[i].shadow ? 1 : 0)}},
                   {}};
    for (const FootprintPoint& p : fp.collisions[i].points) {
      row.points.push_back(OutlinePoint{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)});
    }
    outlines.rows.push_back(std::move(row));
  }
  polygons.outline_sets.push_back(std::move(outlines));

  TextOverlay costs;
  costs.chunk = 2031;
  RowSet requirements{key, {}};
  for (const ResourceCost& cost : fp.resources) {
    const std::uint8_t good = resource_id(cost.type);
    if (good == 0 && warnings != nullptr) {
      warnings->push_back(cat(label, ": unknown resource type ", detail::quote_lit(cost.type),
                              "; its cost line is kept as good 0 with amount 0"));
    }
    requirements.rows.push_back(OverlayRow{key, {int_field("GoodID", good), int_field("Amount", good != 0 ? cost.amount : 0)}});
  }
  costs.row_sets.push_back(std::move(requirements));

  std::vector<TextOverlay> out;
  out.push_back(std::move(building));
  out.push_back(std::move(polygons));
  out.push_back(std::move(costs));
  return out;
}

TextResult<std::vector<TextOverlay>> read_building_overlays(const ModFiles& files, std::string_view mod_id,
                                                            std::vector<std::string>* warnings) {
  auto paths = json_paths(files, mod_id);
  if (!paths) return fail(paths.error());
  std::vector<TextOverlay> out;
  std::set<std::uint16_t> ids;
  std::vector<std::string> lines;
  for (const std::string& path : *paths) {
    if (json_kind(path) != JsonKind::Building || !same_ascii(*building_group(path), mod_id)) continue;
    auto bytes = read_json(files, mod_id, path, kMaxJsonBytes);
    if (!bytes) return fail(bytes.error());
    auto fp = BuildingFootprint::parse(*bytes);
    if (!fp) return fail(cat("mod \"", mod_id, "\": ", path, ": ", fp.error()));
    if (!ids.insert(fp->id).second) {
      return fail(cat("mod \"", mod_id, "\": ", path, ": building id ", fp->id, " is declared by more than one JSON"));
    }
    auto overlays = building_overlays(*fp, path, &lines);
    if (!overlays) return fail(overlays.error());
    for (TextOverlay& o : *overlays) out.push_back(std::move(o));
  }
  if (warnings != nullptr) {
    for (std::string& line : lines) warnings->push_back(cat("mod \"", mod_id, "\": ", line));
  }
  return out;
}

std::vector<std::string> unknown_format_warnings(const ModFiles& files, std::string_view mod_id) {
  std::vector<std::string> out;
  std::vector<std::string> paths = files.files_under(kRoot, "");
  if (paths.size() > kMaxInspectedFiles) {
    out.push_back(cat("mod \"", mod_id, "\": wardweave has ", paths.size(), " files; only the first ", kMaxInspectedFiles,
                      " are inspected"));
    paths.resize(kMaxInspectedFiles);
  }
  bool plugin = false;
  std::set<std::string> unread;
  for (const std::string& path : paths) {
    const std::string lower = rw_core::ascii_lower(path);
    if (lower.ends_with(".asi") || lower.ends_with(".rwm")) {
      plugin = true;
      continue;
    }
    if (!lower.ends_with(".json")) continue;
    const JsonKind kind = json_kind(path);
    const bool foreign = kind == JsonKind::Building && !same_ascii(*building_group(path), mod_id);
    if (kind != JsonKind::Other && !foreign) continue;
    const auto p = pieces(path);
    unread.insert(std::string(p.size() > 1 ? p[1] : std::string_view{}));
  }
  for (const std::string& name : unread) {
    out.push_back(cat("mod \"", mod_id, "\": unknown Wardweave format: wardweave/", name, " (not read by Wardweave 5.0.2-RC)"));
  }
  // Costs of resources the game has no good for; a building file that does
  // not read is the overlay load's to report.
  (void)read_building_overlays(files, mod_id, &out);
  if (plugin) {
    out.push_back(cat("mod \"", mod_id, "\": native Wardweave plugin (.rwm/.asi) is not loaded; port its behaviour to Lua or data"));
  }
  return out;
}

TextResult<screens::ScreenTable> mod_set_screens(const ModSet& set) {
  std::vector<screens::ScreenTable> tables;
  for (const LoadedMod& mod : set.mods) {
    auto files = ModFiles::open(mod.directory);
    if (!files) return fail(files.error());
    auto table = read_screens(*files, mod.id);
    if (!table) return fail(table.error());
    tables.push_back(std::move(*table));
  }
  return merge_screens(tables);
}

std::vector<std::string> mod_set_warnings(const ModSet& set) {
  std::vector<std::string> out;
  for (const LoadedMod& mod : set.mods) {
    auto files = ModFiles::open(mod.directory);
    if (!files) continue;
    auto lines = unknown_format_warnings(*files, mod.id);
    out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
  return out;
}

std::vector<std::filesystem::path> mod_set_campaign_roots(const ModSet& set) {
  std::vector<std::filesystem::path> out;
  for (const PlannedMod& mod : set.plan.mods) {
    if (detail::is_dir(mod.directory)) out.push_back(mod.directory);
  }
  return out;
}

}  // namespace wardweave
}  // namespace rw_mod
