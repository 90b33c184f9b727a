// One row of a game database table: its bytes and the bound fields of its
// table. Every read goes by field name and gives none rather than an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "rw/data/schema.hpp"

namespace rw_data {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

class Record {
 public:
  Bytes raw;
  SharedBoundList fields;
  std::size_t index = 0;

  Record() = default;
  Record(Bytes raw_bytes, SharedBoundList bound, std::size_t row) : raw(std::move(raw_bytes)), fields(std::move(bound)), index(row) {}

  // A record of the given bytes with `spec_fields` bound in order.
  static Record from_raw(Bytes raw_bytes, std::size_t row, std::span<const Field> spec_fields);

  // The field by name (ASCII case ignored); names win over aliases, earlier
  // fields over later ones. nullptr when there is none.
  const Bound* field(std::string_view name) const noexcept;

  // The field's bytes when they lie inside the record.
  std::optional<ByteSpan> raw_field(std::string_view name) const noexcept;

  // Little-endian reads at the field's offset, whatever its kind.
  std::optional<std::uint8_t> u8(std::string_view name) const noexcept;
  std::optional<std::int8_t> i8(std::string_view name) const noexcept;
  std::optional<std::uint16_t> u16(std::string_view name) const noexcept;
  std::optional<std::int16_t> i16(std::string_view name) const noexcept;
  std::optional<std::uint32_t> u32(std::string_view name) const noexcept;
  std::optional<float> f32(std::string_view name) const noexcept;

  // A Text field decoded whole (byte-order mark, else windows-1252); NUL
  // padding becomes U+0000 characters.
  std::optional<std::string> string(std::string_view name) const;
  // As string(), cut before the first U+0000.
  std::optional<std::string> string_display(std::string_view name) const;
  // A Text field in the code page of the row's own language when the table
  // has a language field, else string_display().
  std::optional<std::string> display_text(std::string_view name) const;
  // A Text field decoded in the code page of `language`.
  std::optional<std::string> text_in(std::string_view name, std::uint8_t language) const;

  // The field as a JSON value by its kind (numbers, text, lower-case hex).
  std::optional<nlohmann::json> value(std::string_view name) const;

  // The (x, y) points of an outline record; empty for other records.
  std::vector<std::pair<std::int16_t, std::int16_t>> points() const;

 private:
  // `width` bytes at the field's offset when they lie inside the record.
  const std::uint8_t* at(const Bound* b, std::uint32_t width) const noexcept;
  const Bound* text_field(std::string_view name) const noexcept;
};

}  // namespace rw_data
