// The load list mods.json and the load plan made from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/mod/manifest.hpp"
#include "rw/mod/text_result.hpp"

namespace rw_mod {

inline constexpr std::uint64_t kLoadListMaxBytes = 262'144;
inline constexpr std::size_t kLoadListMaxEntries = 256;

struct LoadEntry {
  std::string id;
  std::string path;
  bool enabled = true;
};

struct LoadList {
  std::vector<LoadEntry> entries;

  // mods.json in the folder; none when it does not exist.
  static TextResult<std::optional<LoadList>> load(const std::filesystem::path& folder);
  static TextResult<LoadList> parse(std::string_view bytes);
};

struct PlannedMod {
  std::size_t order = 0;
  std::string id;
  std::filesystem::path directory;
  std::string name;
  ModVersion version;
  bool has_manifest = false;
  std::vector<Dependency> depends;
  std::vector<std::string> load_after;
  ModClaims claims;
};

struct LoadError {
  struct ListedTwice {
    std::string id;
    std::size_t first = 0;
    std::size_t second = 0;
  };
  struct BadEntry {
    std::size_t index = 0;
    std::string id;
    std::string problem;
    std::optional<std::string> declared;
  };
  struct NotEnabled {
    std::string id;
    std::string dependency;
  };
  struct LoadsAfter {
    std::string id;
    std::string other;
    bool is_dependency = false;
  };
  struct TooOld {
    std::string id;
    std::string dependency;
    ModVersion needed;
    ModVersion found;
  };
  struct Cycle {
    std::vector<std::string> ids;
  };
  std::variant<ListedTwice, BadEntry, NotEnabled, LoadsAfter, TooOld, Cycle> value;

  std::string describe() const;
};

inline constexpr std::string_view kLoadListRule =
    "the load list is mods.json at the mount root; the order in the file is the load order and later mods "
    "override earlier ones; the game data (install, corpus, curated gamedata) is the base; an absent list means "
    "no mods";

struct LoadPlan {
  std::vector<PlannedMod> mods;
  std::optional<std::filesystem::path> list_path;
  std::vector<std::string> notes;
  std::string rule;

  // A plan, the sorted problems, or the text of a list that does not read.
  using Outcome = std::variant<LoadPlan, std::vector<LoadError>, std::string>;
  static Outcome build(const std::filesystem::path& mount_root);
  static std::variant<LoadPlan, std::vector<LoadError>> from_list(const LoadList& list,
                                                                  const std::filesystem::path& base);
};

}  // namespace rw_mod
