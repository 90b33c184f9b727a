// Computer-player profiles shipped by mods (ai/profiles.json), read from mod
// folders and packages and merged race by race over the active mod set.
//
// The mod layer does not look inside a profile: it keeps each one as its JSON
// text. The computer-player code installs its own reader (which checks every
// field) with `aiprofiles::set_reader`; until then the structural reader
// checks the file's shape, its version and its race numbers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/mod/text_result.hpp"

namespace rw_mod {

struct ModSet;

struct AiProfile {
  std::string json;  // the profile's value as compact JSON
  bool operator==(const AiProfile&) const = default;
};

struct AiProfileSet {
  std::uint32_t version = 1;
  std::map<std::uint8_t, AiProfile> races;

  // Parses and checks the text of a profile file; a failure text begins
  // with "ai/profiles.json: ".
  static TextResult<AiProfileSet> from_json(std::string_view text);
};

}  // namespace rw_mod

namespace rw_mod::aiprofiles {

inline constexpr std::uint64_t kMaxBytes = 65'536;

using Reader = TextResult<AiProfileSet> (*)(std::string_view text);
// Replaces the reader behind `AiProfileSet::from_json`; null restores the
// structural one.
void set_reader(Reader reader);
TextResult<AiProfileSet> structural_reader(std::string_view text);

TextResult<AiProfileSet> parse(std::string_view name, std::span<const std::uint8_t> bytes);
// <dir>/ai/profiles.json; none when the file does not exist.
TextResult<std::optional<AiProfileSet>> read_dir(const std::filesystem::path& dir);
void merge(std::map<std::uint8_t, AiProfile>& into, AiProfileSet set);

struct Merged {
  AiProfileSet set;
  std::vector<std::string> notes;
};
Merged read_set(const ModSet& mods);

}  // namespace rw_mod::aiprofiles
