// Text overlay files: one JSON file per game database table ("2002.json"
// changes table 2002), addressing rows by the table's integer identity field
// and values by the fields' schema names. The reader checks everything and
// yields typed values; write_value puts one value into a record's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/data/schema.hpp"
#include "rw/mod/text_result.hpp"

namespace rw_mod {

// Most top-level entries of one overlay file, and most rows of one row set.
inline constexpr std::size_t kOverlayMaxEntries = 1'000'000;
// Most outline records of one key, and the OutlineID range 1..=5.
inline constexpr std::size_t kOutlineMaxRows = 5;
// Points of one outline record: 3..=255.
inline constexpr std::size_t kOutlineMinPoints = 3;
inline constexpr std::size_t kOutlineMaxPoints = 255;

// A fixed text already encoded in its code page and padded with zero bytes
// to the field's length.
struct TextValue {
  std::vector<std::uint8_t> bytes;
  bool operator==(const TextValue&) const = default;
};
// Raw bytes of exactly the field's length.
struct BytesValue {
  std::vector<std::uint8_t> bytes;
  bool operator==(const BytesValue&) const = default;
};
// Int (known to fit the field's kind), Float (finite), Text, Bytes.
using FieldValue = std::variant<std::int64_t, float, TextValue, BytesValue>;

struct FieldSet {
  // The field's canonical schema name; points at static storage (the
  // schema's own names or a literal).
  std::string_view name;
  FieldValue value;
  bool operator==(const FieldSet&) const = default;
};

struct OverlayRow {
  std::uint64_t key = 0;
  // In ascending byte order of the JSON keys that produced them.
  std::vector<FieldSet> fields;
  bool operator==(const OverlayRow&) const = default;
};

struct RowSet {
  std::uint64_t key = 0;
  std::vector<OverlayRow> rows;
  bool operator==(const RowSet&) const = default;
};

struct OutlinePoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

struct OutlineRow {
  OverlayRow row;
  std::vector<OutlinePoint> points;
  bool operator==(const OutlineRow&) const = default;
};

struct OutlineSet {
  std::uint64_t key = 0;
  std::vector<OutlineRow> rows;
  bool operator==(const OutlineSet&) const = default;
};

struct TextOverlay {
  std::uint16_t chunk = 0;
  std::vector<OverlayRow> rows;
  std::vector<RowSet> row_sets;
  std::vector<OverlayRow> append_rows;
  std::vector<OutlineSet> outline_sets;

  // Reads one overlay file of table `chunk` (the id of its file name). The
  // failure is one line naming the first problem met.
  static TextResult<TextOverlay> parse(std::uint16_t chunk, std::span<const std::uint8_t> bytes);
  // "{id}.json".
  static std::string file_name(std::uint16_t chunk);

  bool operator==(const TextOverlay&) const = default;
};

namespace overlay {

enum class KeyKind : std::uint8_t { None, U8, U16, U32 };

// Bytes of a key kind: 1, 2 or 4 (0 for None).
unsigned key_width(KeyKind kind) noexcept;
// The largest key of the kind.
std::uint64_t key_max(KeyKind kind) noexcept;

// The identity field of a table: its first field when that is u8, u16 or
// u32. KeyKind::None (and an empty name) when the table has none.
std::pair<std::string_view, KeyKind> identity_key(std::uint16_t table_id) noexcept;
std::optional<std::string_view> identity_field(std::uint16_t table_id) noexcept;

// Writes `value` into `record` at `offset` for a field of `kind` (and, for
// the fixed text and bytes kinds, length `size`). Fails, leaving the record
// unchanged, with "field offset overflow" (internal) or "field outside the
// record" (schema).
rw_core::Status write_value(std::span<std::uint8_t> record, std::size_t offset, rw_data::FieldKind kind,
                            std::size_t size, const FieldValue& value);

}  // namespace overlay
}  // namespace rw_mod
