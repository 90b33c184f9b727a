// The merge of the mods' text overlays, in load order, into a game database,
// with a report of what each table and row went through; and the retail
// game loader's table list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/data/database.hpp"
#include "rw/mod/textoverlay.hpp"

namespace rw_mod {

// The overlays of one mod, in the order they apply.
struct ModOverlay {
  std::string mod_id;
  std::vector<TextOverlay> overlays;
};

struct RowWriter {
  std::string mod_id;
  std::vector<std::string> fields;  // ascending, no repeats
  bool replaces = false;            // a row set or outline set
  bool operator==(const RowWriter&) const = default;
};

struct RowConflict {
  std::uint16_t chunk = 0;
  std::uint64_t key = 0;
  std::string table;
  std::vector<RowWriter> writers;  // in application order, at least two
  std::vector<std::string> fields;
  bool in_baseline = false;
  bool operator==(const RowConflict&) const = default;
};

struct OverlayChunkDelta {
  std::uint16_t chunk = 0;
  std::string table;
  std::size_t baseline_rows = 0;
  std::size_t rows_touched = 0;
  std::size_t rows_untouched = 0;
  std::size_t rows_added = 0;
  std::size_t fields_touched = 0;
  bool operator==(const OverlayChunkDelta&) const = default;
};

inline constexpr std::string_view kTextMergeRule =
    "text overlays apply in load order, the later mod wins; a row is addressed by the chunk's declared integer "
    "identity field and a change by the field's name from rw-data's field map; a field a later overlay names "
    "replaces the earlier value, a field it does not name keeps it (per-row, per-field); a row the baseline does "
    "not have is appended; the baseline is the install/corpus database, and no list means no mods";

struct TextMergeReport {
  rw_data::Database database;
  std::vector<OverlayChunkDelta> deltas;  // ascending table id
  std::vector<RowConflict> conflicts;     // ascending (table id, key)
  std::string_view rule = kTextMergeRule;
  std::size_t rows_touched = 0;
  std::size_t rows_added = 0;
};

namespace textoverlay {

// Applies every mod's overlays in order to `base`. On a failure the base is
// gone; the caller keeps only the error.
rw_core::Result<TextMergeReport> merge_text_overlays(rw_data::Database base, const std::vector<ModOverlay>& mods);

}  // namespace textoverlay

namespace loader {

// Whether the retail game's loader reads the table at that data version,
// and whether it reads the table at all.
bool opens(std::uint16_t table_id, std::uint16_t version) noexcept;
bool opens_id(std::uint16_t table_id) noexcept;

}  // namespace loader
}  // namespace rw_mod
