// The mod manifest rwmod.json: who a mod is, what it depends on, the options
// it offers and what those options switch on.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/mod/text_result.hpp"

namespace rw_mod {

inline constexpr std::uint64_t kManifestMaxBytes = 65'536;

enum class ModKind : std::uint8_t { Mod, Overlay, Pack, Campaign, Overhaul };

// Trims, lower-cases ASCII letters and matches the five names.
std::optional<ModKind> parse_mod_kind(std::string_view text);
std::string_view mod_kind_name(ModKind kind);

// Up to four dotted unsigned numbers; ordered part by part, missing parts 0.
struct ModVersion {
  std::array<std::uint32_t, 4> parts{};
  std::uint8_t len = 0;

  static std::optional<ModVersion> parse(std::string_view text);
  // The written parts joined by "."; "0" when none was written.
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const ModVersion& a, const ModVersion& b) { return a.parts <=> b.parts; }
  friend bool operator==(const ModVersion& a, const ModVersion& b) { return a.parts == b.parts; }
};

struct Dependency {
  std::string id;
  std::optional<ModVersion> min_version;
};

struct BoolOption {};
struct IntOption {
  std::int32_t min = 0;
  std::int32_t max = 100;
};
struct ChoiceOption {
  std::vector<std::string> choices;
};
using OptionKind = std::variant<BoolOption, IntOption, ChoiceOption>;

struct ModOption {
  std::string key;
  std::string label;
  std::string description;
  OptionKind kind;
  std::int32_t default_value = 0;

  // The settings file's (section, key) of the player's choice.
  std::pair<std::string, std::string> setting_key(std::string_view mod_id) const;
  std::int32_t clamp(std::int64_t value) const;
  bool is_bool() const { return std::holds_alternative<BoolOption>(kind); }
};

struct ModClaims {
  std::vector<std::uint16_t> spell_lines;
  std::vector<std::uint16_t> buildings;
};

struct ModAddon {
  std::string option;
  std::uint32_t platform = 0;
  std::string script;
};

struct ModScriptEntry {
  std::string script;
  std::optional<std::uint32_t> platform;  // none: every platform
};

struct ModOverlayBinding {
  std::string option;
  std::string data;
};

struct ModManifest {
  ModKind kind = ModKind::Mod;
  std::string id;
  std::string name;
  ModVersion version;
  std::vector<Dependency> depends;
  std::vector<std::string> load_after;
  std::string author;
  std::string description;
  std::string licence;
  std::vector<ModOption> options;
  ModClaims claims;
  std::vector<ModAddon> addons;
  std::vector<ModScriptEntry> scripts;
  std::vector<ModOverlayBinding> overlays;

  // rwmod.json in the folder; none when the file does not exist.
  static TextResult<std::optional<ModManifest>> load(const std::filesystem::path& folder);
  // The whole file content; problems as "rwmod.json: {message}".
  static TextResult<ModManifest> parse(std::span<const std::uint8_t> bytes);
  static TextResult<ModManifest> parse(std::string_view bytes);

  const ModOption* option(std::string_view key) const;
};

// 1 to 64 bytes of ASCII letters, digits, "-", "." and "_".
bool is_plain_id(std::string_view text);
// A `script/...lua` path with "/" separators and no empty, "." or ".." piece.
bool is_plain_script(std::string_view text);
// A folder below "data/" with "/" separators and no empty, "." or ".." piece.
bool is_data_folder(std::string_view text);

}  // namespace rw_mod
