#include "rw/config/keys.hpp"

#include <array>

#include "rw/config/schema.hpp"
#include "rw/install/env.hpp"

namespace rw_config::keys {
namespace {

struct SectionInfo {
  std::string_view name;
  std::string_view title;
};

constexpr std::array<SectionInfo, kSectionCount> kSections{{
    {"camera", "the standard and third-person view"},
    {"input", "the mouse press and selection slop"},
    {"audio", "the software mixer and the footstep rule"},
    {"weather", "the weather and the ground's wetness"},
    {"effects", "the map-change veil"},
    {"render", "the picture's tone and the cast shadow's strength"},
    {"combat", "the battle's search, its aggro and its reach"},
    {"loot", "the loot roll, the reach and the stack limit"},
    {"campaign", "bind points, companions and respawn"},
    {"fog", "the fog of war's sight eyes and its decay"},
    {"rts", "the monument, the workers and the construction"},
    {"sim", "the simulation's own pacing"},
    {"light", "the Modern light's gains and caps"},
    {"net", "the LAN session's port, discovery, name and sync-check cadence"},
}};

constexpr std::array<KeyList, kSectionCount> kSchema{{
    camera_keys, input_keys, audio_keys, weather_keys, effects_keys, render_keys, combat_keys,
    loot_keys, campaign_keys, fog_keys, rts_keys, sim_keys, light_keys, net_keys,
}};

}  // namespace

std::string_view section_name(Section s) { return kSections[static_cast<std::size_t>(s)].name; }
std::string_view section_title(Section s) { return kSections[static_cast<std::size_t>(s)].title; }

std::optional<Section> parse_section(std::string_view text) {
  const std::string wanted = rw_install::ascii_lower(rw_install::trim(text));
  for (std::size_t i = 0; i < kSectionCount; ++i)
    if (kSections[i].name == wanted) return static_cast<Section>(i);
  return std::nullopt;
}

std::string Key::path() const {
  std::string out(section_name(section));
  out += '.';
  out += name;
  return out;
}

std::span<const KeyList> schema() { return kSchema; }

const Key* find_in(std::span<const KeyList> lists, Section section, std::string_view name) {
  for (const auto& list : lists)
    for (const Key* k : list)
      if (k->section == section && k->name == name) return k;
  return nullptr;
}

std::optional<std::filesystem::path> user_path() {
  namespace fs = std::filesystem;
  std::optional<fs::path> base;
  if (auto v = rw_install::env_nonempty("LOCALAPPDATA")) {
    base = fs::path(*v);
  } else if (auto x = rw_install::env_nonempty("XDG_DATA_HOME")) {
    base = fs::path(*x);
  } else if (auto home = rw_install::home_dir()) {
    base = *home / ".local" / "share";
  }
  if (!base) return std::nullopt;
  return *base / "Emberlane" / "tuning.conf";
}

}  // namespace rw_config::keys
