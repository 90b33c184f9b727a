// The static schema of the game database: per table id a name, a record size
// and the named, typed fields of each layout.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rw_data {

enum class FieldKind : std::uint8_t { U8, U16, U32, I8, I16, I32, F32, Text, Bytes };

struct Field {
  FieldKind kind = FieldKind::U8;
  std::uint32_t len = 0;  // n for Text and Bytes, else 0
  std::string name;
  std::vector<std::string> aliases;

  // Bytes the field occupies in a record: 1, 2 or 4 by kind, `len` for Text and Bytes.
  std::uint32_t width() const noexcept;
};

// A field at its byte offset within a record.
struct Bound : Field {
  std::uint32_t offset = 0;
};

using BoundList = std::vector<Bound>;
// Immutable and shared by all records of a fixed-size table.
using SharedBoundList = std::shared_ptr<const BoundList>;

struct TableSpec {
  std::uint16_t id = 0;
  std::string name;
  std::uint16_t record_size = 0;
  std::vector<std::uint16_t> older_sizes;
  std::vector<Field> fields;
  std::vector<Field> older_fields;
  bool variable = false;
};

// The name of the item field of an outline record.
inline constexpr std::string_view kOutlineItemsField = "Coords2D";
// Id range of the database's tables.
inline constexpr std::uint16_t kFirstTableId = 2001;
inline constexpr std::uint16_t kLastTableId = 2072;

namespace fields {
// The schema of a table id; nullptr for ids outside 2001..2072 and ids
// without a schema.
const TableSpec* spec(std::uint16_t id) noexcept;
}  // namespace fields

// The fields in order with running offsets. With `variable` set, a last field
// Coords2D of kind Bytes and length `item_bytes` follows the fixed ones.
BoundList bound_fields(std::span<const Field> fields, bool variable = false, std::uint32_t item_bytes = 0);

// Field names match ignoring ASCII letter case (same length, bytes equal after
// mapping A-Z to a-z).
bool names_match(std::string_view a, std::string_view b) noexcept;

}  // namespace rw_data
