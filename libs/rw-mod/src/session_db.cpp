// The game database of a session: a session layer's own GameData.cff or the
// base file, then the planned mods' data overlays.
#include "rw/core/text.hpp"
#include "rw/mod/dboverlay.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/runtime.hpp"
#include "util.hpp"

namespace rw_mod {

namespace fs = std::filesystem;
using rw_core::cat;

TextResult<rw_data::Database> ModSet::load_database(const fs::path& base) const {
  std::optional<rw_data::Database> db;
  for (std::size_t i = std::min(session_layers, mods.size()); i-- > 0 && !db;) {
    const fs::path& dir = mods[i].directory;
    const std::string shown = detail::lossy(dir);
    auto files = ModFiles::open(dir);
    if (!files) continue;  // a package that does not open
    auto bytes = files->read_limited("data/GameData.cff", kSessionDatabaseMaxBytes);
    if (!bytes) return fail(cat(shown, ": ", bytes.error()));
    if (!*bytes) continue;
    auto parsed = rw_data::Database::parse(**bytes);
    if (!parsed) return fail(cat(shown, ": ", parsed.error().display()));
    parsed->path = cat(shown, " (data/GameData.cff)");
    db = std::move(*parsed);
  }
  if (!db) {
    auto loaded = rw_data::Database::load(base);
    if (!loaded) return fail(loaded.error().display());
    db = std::move(*loaded);
  }
  if (plan.mods.empty()) return std::move(*db);
  auto merged = loadorder::merge_overlays_with(
      plan, std::move(*db), [this](std::string_view mod_id, std::string_view key) { return stored(mod_id, key); });
  if (!merged) return fail(merged.error().display());
  return std::move(merged->database);
}

}  // namespace rw_mod
