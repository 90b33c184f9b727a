#include "rw/render/scene/art.hpp"

#include <algorithm>
#include <iostream>
#include <thread>
#include <tuple>

#include "rw/assets/bob.hpp"
#include "rw/core/text.hpp"
#include "rw/data/database.hpp"
#include "rw/io/pak.hpp"
#include "rw/render/scene/art_tables.hpp"
#include "util/env.hpp"
#include "util/math.hpp"
#include "util/thread.hpp"

namespace rw_render::art {

namespace {

constexpr std::uint16_t kCreatureTable = 2005;
constexpr std::uint16_t kWeaponMaterialTable = 2015;
constexpr std::uint16_t kUnitTable = 2024;
constexpr std::uint16_t kEquipmentTable = 2025;

constexpr std::string_view kUndefined = "<undefined>";

// A text field, empty when absent or "<undefined>".
std::string mesh_field(const rw_lua::Value& row, std::string_view name) {
  auto text = field(row, name);
  if (!text || *text == kUndefined) return {};
  return std::move(*text);
}

std::optional<std::uint16_t> key_id(const rw_lua::Value& key) {
  const auto number = key.as_number();
  if (!number) return std::nullopt;
  return to_u16(*number);
}

std::map<std::uint16_t, ItemArt> read_items(const std::vector<Row>& rows) {
  std::map<std::uint16_t, ItemArt> items;
  for (const auto& [key, row] : rows) {
    const auto id = key_id(key);
    if (!id) continue;
    ItemArt item;
    item.mesh_male_cold = mesh_field(row, "meshmalecold");
    item.mesh_female_cold = mesh_field(row, "meshfemalecold");
    if (item.mesh_male_cold.empty() && item.mesh_female_cold.empty()) continue;
    item.animset = field(row, "animset").value_or("");
    item.subcat = to_u8(number_field(row, "subcat").value_or(0));
    item.cat = to_u8(number_field(row, "cat").value_or(0));
    item.race = to_u16(number_field(row, "race").value_or(0));
    items[*id] = std::move(item);
  }
  return items;
}

std::map<std::uint16_t, std::pair<std::string, std::string>> read_heads(const std::vector<Row>& rows) {
  std::map<std::uint16_t, std::pair<std::string, std::string>> heads;
  for (const auto& [key, row] : rows) {
    if (const auto id = key_id(key)) heads[*id] = {mesh_field(row, "meshmale"), mesh_field(row, "meshfemale")};
  }
  return heads;
}

std::map<std::uint16_t, std::uint16_t> read_race_scaling(const std::vector<Row>& rows) {
  std::map<std::uint16_t, std::uint16_t> scaling;
  for (const auto& [key, row] : rows) {
    const auto id = key_id(key);
    const auto value = number_field(row, "equipmentscaling");
    if (id && value) scaling[*id] = to_u16(*value);
  }
  return scaling;
}

void apply_weapon_materials(const rw_data::Database& database, std::map<std::uint16_t, ItemArt>& items) {
  const rw_data::Table* table = database.table(kWeaponMaterialTable);
  if (!table) return;
  for (const rw_data::Record& record : table->records) {
    const auto item = record.u16("ItemID");
    const auto material = record.u16("WeaponMaterial");
    if (!item || !material) continue;
    if (auto found = items.find(*item); found != items.end()) found->second.weapon_material = *material;
  }
}

std::map<std::uint16_t, std::vector<std::pair<std::uint8_t, std::uint16_t>>> read_equipment(
    const rw_data::Database& database) {
  std::map<std::uint16_t, std::vector<std::pair<std::uint8_t, std::uint16_t>>> equipment;
  const rw_data::Table* table = database.table(kEquipmentTable);
  if (!table) return equipment;
  std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint16_t>> triples;
  for (const rw_data::Record& record : table->records) {
    const auto unit = record.u16("UnitID");
    const auto slot = record.u8("SlotType");
    const auto item = record.u16("ItemID");
    if (unit && slot && item) triples.emplace_back(*unit, *slot, *item);
  }
  std::sort(triples.begin(), triples.end());
  for (const auto& [unit, slot, item] : triples) equipment[unit].emplace_back(slot, item);
  return equipment;
}

// The creature table's heads, flags and scalings, kept while the units are
// built.
struct Creatures {
  std::map<std::uint16_t, std::uint16_t> heads;
  std::set<std::uint16_t> flagged;
  std::map<std::uint16_t, std::uint16_t> scalings;
};

Creatures read_creatures(const rw_data::Database& database) {
  Creatures creatures;
  const rw_data::Table* table = database.table(kCreatureTable);
  if (!table) return creatures;
  for (const rw_data::Record& record : table->records) {
    const auto creature = record.u16("CreoID");
    if (!creature) continue;
    if (const auto head = record.u16("Head")) creatures.heads[*creature] = *head;
    if (const auto flags = record.u8("Flags")) {
      if (*flags & 1) creatures.flagged.insert(*creature);
    }
    if (const auto scaling = record.u16("Scaling")) creatures.scalings[*creature] = *scaling;
  }
  return creatures;
}

void read_units(const rw_data::Database& database, const Creatures& creatures, Art& art) {
  const rw_data::Table* table = database.table(kUnitTable);
  if (!table) return;
  for (const rw_data::Record& record : table->records) {
    const auto unit = record.u16("UnitID");
    const auto creature = record.u16("CreoID");
    if (!unit || !creature) continue;
    if (auto s = creatures.scalings.find(*creature); s != creatures.scalings.end() && s->second != 0) {
      const float scale = static_cast<float>(std::clamp<std::uint16_t>(s->second, 50, 200)) / 100.0f;
      art.unit_scales[*unit] = scale;
      art.unit_clip_scales[*unit] = scale;
    }
    if (creatures.flagged.contains(*creature)) art.flag_units.insert(*unit);
    if (auto h = creatures.heads.find(*creature); h != creatures.heads.end() && h->second != 0) {
      art.unit_heads[*unit] = h->second;
    }
  }
}

constexpr std::string_view kIslandPrefix = "texture/landscape_island_";
constexpr std::string_view kDds = ".dds";
constexpr std::size_t kMinIslandKey = 32;

// The island number of a landscape texture key: three digits, or "+" and two
// digits, after the prefix.
std::optional<std::uint16_t> island_number(std::string_view key) {
  if (key.size() < kMinIslandKey || !key.starts_with(kIslandPrefix) || !key.ends_with(kDds)) return std::nullopt;
  const std::string_view digits = key.substr(kIslandPrefix.size(), 3);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t first = digits[0] == '+' ? 1 : 0;
  std::uint16_t n = 0;
  for (std::size_t i = first; i < 3; ++i) {
    if (!is_digit(digits[i])) return std::nullopt;
    n = static_cast<std::uint16_t>(n * 10 + (digits[i] - '0'));
  }
  return n;
}

std::string with_twin_suffix(std::string_view key) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = key.find(kDds, at);
    if (found == std::string_view::npos) break;
    out.append(key.substr(at, found - at));
    out += "d.dds";
    at = found + kDds.size();
  }
  out.append(key.substr(at));
  return out;
}

std::map<std::uint16_t, std::string> read_landscape_names(const std::vector<std::string>& keys) {
  std::map<std::uint16_t, std::vector<std::string>> groups;
  for (const std::string& key : keys) {
    if (const auto n = island_number(key)) groups[*n].push_back(key);
  }
  std::map<std::uint16_t, std::string> names;
  for (auto& [n, group] : groups) {
    const std::set<std::string_view> members(group.begin(), group.end());
    const auto twin = std::find_if(group.begin(), group.end(),
                                   [&](const std::string& k) { return members.contains(with_twin_suffix(k)); });
    if (twin != group.end()) {
      names[n] = *twin;
      continue;
    }
    // min_element keeps the first of equally short keys.
    names[n] = *std::min_element(group.begin(), group.end(),
                                 [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  }
  return names;
}

}  // namespace

std::uint16_t to_u16(double value) { return util::saturate_cast<std::uint16_t>(value); }
std::uint8_t to_u8(double value) { return util::saturate_cast<std::uint8_t>(value); }

std::string_view mount_name(Mount mount) {
  switch (mount) {
    case Mount::RightHand: return "RightHand";
    case Mount::LeftHand: return "LeftHand";
    case Mount::LeftForearm: return "LeftForearm";
    case Mount::Head: return "Head";
    case Mount::Spine1: return "Spine1";
    case Mount::Pelvis: return "Pelvis";
  }
  return "RightHand";
}

void TextureLoadStats::merge(const TextureLoadStats& other) {
  block_textures = util::saturating_add(block_textures, other.block_textures);
  curated_textures = util::saturating_add(curated_textures, other.curated_textures);
  decoded_textures = util::saturating_add(decoded_textures, other.decoded_textures);
  block_bytes = util::saturating_add(block_bytes, other.block_bytes);
  decoded_bytes = util::saturating_add(decoded_bytes, other.decoded_bytes);
  load_nanos = util::saturating_add(load_nanos, other.load_nanos);
}

ReadAheadHold& ReadAheadHold::operator=(ReadAheadHold&& other) noexcept {
  if (this != &other) {
    end();
    held_ = std::move(other.held_);
  }
  return *this;
}

void ReadAheadHold::install(std::shared_ptr<texture_source::Prefetched> next) {
  if (auto before = std::exchange(held_, std::move(next))) before->cancel();
}

void ReadAheadHold::end() {
  if (auto before = std::exchange(held_, nullptr)) before->cancel();
}

rw_core::Result<Art> Art::from_vfs(rw_io::vfs::Vfs vfs, const rw_data::Database& database) {
  auto item_rows = lua_table(vfs, "script/sql_item.lua");
  if (!item_rows) return std::move(item_rows).error();
  std::map<std::uint16_t, ItemArt> items = read_items(*item_rows);
  apply_weapon_materials(database, items);

  auto head_rows = lua_table(vfs, "script/sql_head.lua");
  if (!head_rows) return std::move(head_rows).error();

  Art art;
  art.items = std::move(items);
  art.heads = read_heads(*head_rows);
  art.unit_equipment = read_equipment(database);
  const Creatures creatures = read_creatures(database);
  if (auto race_rows = lua_table(vfs, "script/sql_race.lua")) art.race_scaling = read_race_scaling(*race_rows);
  read_units(database, creatures, art);
  art.landscape_names = read_landscape_names(vfs.keys());

  art.vfs = std::make_shared<const rw_io::vfs::Vfs>(std::move(vfs));
  art.objects = std::make_shared<ObjectsCell>();
  art.figures = std::make_shared<sync::PoisonLock<FigureCache>>();
  art.curated = curated::CuratedTextures::from_environment();
  art.prefetched_verdicts = std::make_shared<SharedVerdicts>();
  return art;
}

Art Art::copy() const {
  Art out;
  out.objects = objects;
  out.vfs = vfs;
  out.items = items;
  out.heads = heads;
  out.unit_equipment = unit_equipment;
  out.unit_heads = unit_heads;
  out.flag_units = flag_units;
  out.unit_scales = unit_scales;
  out.unit_clip_scales = unit_clip_scales;
  out.race_scaling = race_scaling;
  out.landscape_names = landscape_names;
  out.load_stats = load_stats;
  out.curated = curated;
  out.prefetched_verdicts = prefetched_verdicts;
  out.streaming = streaming;
  out.figures = figures;
  return out;
}

Art Art::clone() const {
  Art out = copy();
  out.prefetched.share(prefetched);
  out.verdict_job = verdict_job;
  return out;
}

Art Art::detached() const {
  Art out = copy();
  out.load_stats = {};
  return out;
}

std::optional<std::vector<std::uint8_t>> Art::read(std::string_view path) const {
  auto bytes = vfs->read_virtual(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool Art::exists(std::string_view path) const { return vfs->resolve(path).has_value(); }

bool Art::mesh_exists(std::string_view stem) const {
  return exists(rw_core::cat("skinning/b20/", stem, ".msb")) || exists(rw_core::cat("mesh/", stem, ".msb"));
}

std::optional<anim::Animation> Art::movie(std::string_view path) const {
  const std::string key(path);
  {
    auto cache = figures->lock();
    if (!cache.poisoned()) {
      if (auto found = cache->movies.find(key); found != cache->movies.end()) return found->second;
    }
  }
  std::optional<anim::Animation> clip;
  if (auto document = bob(path)) clip = anim::Animation::from_bob(*document);
  {
    auto cache = figures->lock();
    if (!cache.poisoned()) cache->movies[key] = clip;
  }
  return clip;
}

std::shared_ptr<std::mutex> Art::loading_lock(const SharedFigureCache& cache, std::string_view name) {
  auto held = cache->lock();
  if (held.poisoned()) return nullptr;
  auto& slot = held->loading_locks[std::string(name)];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

float Art::unit_scale(std::uint16_t unit) const {
  const auto found = unit_scales.find(unit);
  return found == unit_scales.end() ? 1.0f : found->second;
}

float Art::unit_clip_scale(std::uint16_t unit) const {
  const auto found = unit_clip_scales.find(unit);
  return found == unit_clip_scales.end() ? 1.0f : found->second;
}

void Art::set_streaming(bool on) {
  streaming = on;
  if (on) end_read_ahead();
}

void Art::sort_paks(std::vector<std::filesystem::path>& paths) { rw_io::sort_mount_order(paths); }

rw_core::Result<void> Art::read_ahead(std::vector<std::string> names, std::uint64_t budget) const {
  if (util::env_present("EMBERLANE_NO_TEXTURE_PREFETCH") || names.empty() || streaming) return {};
  auto job = std::make_shared<texture_source::Prefetched>(std::move(names), budget);
  prefetched.install(job);
  // The thread owns what it reads through: the read-ahead, its own copy of
  // the index and a share of the file system. It is not joined; a cancel
  // stops its workers after the reads in hand.
  try {
    std::thread([job, index = curated, files = vfs, threads = texture_source::threads_from_env()] {
      util::set_thread_name("texture-read-ahead");
      const SourceLookup lookup{index, *files};
      job->fill(threads, [&](const std::string& name) { return lookup.bytes(name); });
    }).detach();
  } catch (const std::system_error& e) {
    end_read_ahead();
    return rw_core::Error(rw_core::ErrorKind::Io, rw_core::cat("start texture-read-ahead: ", e.what()));
  }
  return {};
}

rw_core::Result<void> Art::prefetch_textures(std::vector<std::string> names) const {
  return read_ahead(std::move(names), texture_source::budget_from_env());
}

rw_core::Result<void> Art::prefetch_textures_async(std::vector<std::string> names) const {
  return read_ahead(std::move(names), std::min(texture_source::budget_from_env(), texture_source::kAsyncBudgetCap));
}

void Art::end_read_ahead() const {
  prefetched.end();
  finish_verdict_read_ahead();
}

}  // namespace rw_render::art
