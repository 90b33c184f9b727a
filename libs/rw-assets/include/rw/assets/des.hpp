// Des text: the bracketed key-and-value text of the game's skeletons, text
// meshes and tables. The tree keeps every source line, so a caller can tell
// exactly which line a value came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using rw_io::ByteView;

// Windows-1252 as the web decodes it: the five unassigned bytes map to the
// control characters of the same number. Returns UTF-8.
std::string decode_cp1252(ByteView bytes);

// One key and value pair.
struct DesRecord {
  std::string line;   // the whole source line
  std::string key;
  std::string value;  // cut at a comment and trimmed

  std::optional<std::uint32_t> as_u32() const;
  std::optional<std::int32_t> as_i32() const;
  // A finite decimal number rounded to the nearest single; no white space.
  std::optional<float> as_f32() const;
  // Comma-separated numbers; one part that does not read spoils the list.
  std::optional<std::vector<float>> as_f32_list() const;
  // Comma-separated unsigned numbers ("+" allowed); one piece that does not
  // read, or an empty value, spoils the list.
  std::optional<std::vector<std::uint32_t>> as_u32_list() const;
  // The text between double quotes that begin and end the value.
  std::optional<std::string_view> as_quoted() const;
};

struct DesBlock;

// A source line that produced no token (blank, comment, or a word without "=").
struct DesLine {
  std::string text;
};

// One item of a section: a kept line, a record or a nested section.
using DesItem = std::variant<DesLine, DesRecord, DesBlock>;

struct IndexedRecord {
  std::uint64_t number;
  const DesRecord* record;
};

struct DesBlock {
  std::string header_line;  // the line holding the bracketed name
  std::string name;
  std::string open_line;    // the next line when the brace stood alone there
  std::vector<DesItem> items;
  std::string close_line;   // the line whose brace closed this section first

  // The first record with exactly this key; nested sections are not searched.
  const DesRecord* record(std::string_view key) const;
  // The nested sections, in order.
  std::vector<const DesBlock*> children() const;
  // Records whose key is `prefix` followed by decimal digits, with their number.
  std::vector<IndexedRecord> indexed_records(std::string_view prefix) const;

  const std::string& display() const { return name; }
};

struct DesDocument {
  DesBlock root;  // unnamed; its items are the file's top-level items

  static Result<DesDocument> parse(ByteView bytes);
  // The first top-level section of that name.
  const DesBlock* section(std::string_view name) const;
  // The names of the top-level sections in order, joined by ", ".
  std::string section_names() const;
};

// Reading steps of the parser, open for tests of the section stack.
void push_item(std::vector<DesBlock>& stack, DesItem item);
Status close_blocks(std::vector<DesBlock>& stack, std::size_t count, std::size_t line_number,
                    std::string_view line);

// The first record of `key` in `block`, read as a number; nothing when it is
// absent or does not read.
std::optional<std::uint32_t> u32_of(const DesBlock& block, std::string_view key);
std::optional<std::int32_t> i32_of(const DesBlock& block, std::string_view key);
std::optional<float> f32_of(const DesBlock& block, std::string_view key);

// Whether `name` is `prefix` followed by one or more decimal digits.
bool is_numbered(std::string_view name, std::string_view prefix);

// The nested sections of `parent` read with T::read, keeping those that read;
// empty when there is no parent.
template <class T>
std::vector<T> read_sections(const DesBlock* parent) {
  std::vector<T> out;
  if (parent != nullptr)
    for (const DesBlock* child : parent->children())
      if (auto value = T::read(*child)) out.push_back(std::move(*value));
  return out;
}

// Text between double quotes of a trimmed value of at least two characters.
std::optional<std::string> quoted_text(const DesRecord* record);
// A list of exactly N numbers.
template <std::size_t N>
std::optional<std::array<float, N>> float_array(const DesRecord* record) {
  if (record == nullptr) return std::nullopt;
  auto list = record->as_f32_list();
  if (!list || list->size() != N) return std::nullopt;
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = (*list)[i];
  return out;
}

}  // namespace rw_assets
