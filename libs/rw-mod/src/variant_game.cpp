#include "rw/mod/variant_game.hpp"

#include "rw/core/text.hpp"
#include "rw/mod/variant.hpp"

namespace rw_mod {

using rw_core::cat;

std::vector<std::string> DatabaseReport::lines() const {
  std::vector<std::string> out;
  out.push_back(cat("GameData.cff: ", tables, " tables, ", records, " records"));
  if (!unread_chunks.empty()) {
    std::string ids;
    for (std::uint16_t id : unread_chunks) ids += ids.empty() ? cat(id) : cat(", ", id);
    out.push_back(cat("GameData.cff: chunk(s) [", ids, "] have no field map here and are kept unread"));
  }
  for (const Leftover& l : leftovers) {
    out.push_back(cat("GameData.cff: table ", l.id, " (", l.table, ") has ", l.bytes,
                      " byte(s) that fit no whole record; kept unread (a changed record layout?)"));
  }
  return out;
}

}  // namespace rw_mod

namespace rw_mod::variant {

std::optional<std::string> check_save(const std::vector<std::string>& entries,
                                      const std::optional<std::string>& running) {
  constexpr std::string_view kPrefix = "overhaul:";
  for (const std::string& e : entries) {
    if (!e.starts_with(kPrefix)) continue;
    const std::string saved = e.substr(kPrefix.size());
    if (!running) return cat("this savegame belongs to the game variant \"", saved, "\"; start that variant to load it");
    if (*running != saved) {
      return cat("this savegame belongs to the game variant \"", saved, "\"; \"", *running, "\" is running");
    }
    return std::nullopt;
  }
  if (running) return cat("this savegame belongs to the original game; the game variant \"", *running, "\" is running");
  return std::nullopt;
}

std::filesystem::path save_folder(const std::filesystem::path& base, std::string_view id) {
  return base / "variants" / std::string(id);
}

std::vector<std::filesystem::path> override_paks(const std::filesystem::path& dir) { return paks_in(dir / "overrides"); }

DatabaseReport report_of(const rw_data::Database& database) {
  DatabaseReport r;
  r.tables = database.tables.size();
  r.records = database.total_records();
  for (const rw_data::Undecoded& u : database.undecoded) r.unread_chunks.push_back(u.id);
  for (const rw_data::Table& t : database.tables) {
    if (!t.tail.empty()) r.leftovers.push_back(DatabaseReport::Leftover{t.name, t.id, t.tail.size()});
  }
  return r;
}

}  // namespace rw_mod::variant
