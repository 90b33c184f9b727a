// The game program's side of game variants: whether a savegame may be loaded
// under the running variant, a variant's save folder and override packages,
// and a short report on a loaded game database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/data/database.hpp"

namespace rw_mod {

struct DatabaseReport {
  struct Leftover {
    std::string table;
    std::uint16_t id = 0;
    std::size_t bytes = 0;
    bool operator==(const Leftover&) const = default;
  };
  std::size_t tables = 0;
  std::size_t records = 0;
  std::vector<std::uint16_t> unread_chunks;
  std::vector<Leftover> leftovers;

  std::vector<std::string> lines() const;
};

}  // namespace rw_mod

namespace rw_mod::variant {

// None when a savegame with these mod entries may be loaded while the
// variant `running` (none: the plain game) is active; else why not.
std::optional<std::string> check_save(const std::vector<std::string>& entries,
                                      const std::optional<std::string>& running);
// <base>/variants/<id>
std::filesystem::path save_folder(const std::filesystem::path& base, std::string_view id);
// The .elpak files of <dir>/overrides, in path order, at most 64.
std::vector<std::filesystem::path> override_paks(const std::filesystem::path& dir);
DatabaseReport report_of(const rw_data::Database& database);

}  // namespace rw_mod::variant
