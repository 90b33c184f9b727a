// The game database (GameData.cff): one chunk per table, each table cut into
// records under the built-in schema; chunks without a schema kept as read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/data/record.hpp"
#include "rw/data/schema.hpp"

namespace rw_data {

using rw_core::Error;
using rw_core::Result;
using rw_core::Status;

inline constexpr std::uint16_t kTextTableId = 2016;
inline constexpr std::uint16_t kItemsTableId = 2003;

struct Table {
  std::string name;
  std::uint16_t id = 0;
  std::vector<Record> records;
  Bytes tail;  // bytes after the last whole record, kept for exact rewrites
  std::uint16_t record_size = 0;
  std::uint8_t layout = 0;  // 0 main, 1 older
  std::uint16_t chunk_flags = 0;
  std::uint16_t chunk_version = 0;

  static Result<Table> from_payload(const TableSpec& spec, std::uint8_t layout, ByteSpan payload,
                                    std::uint16_t chunk_version, std::uint16_t chunk_flags);

  // Every record's bytes in order, then the tail.
  Bytes raw_payload() const;

  // Records whose named field, read as a little-endian u16, equals `value`.
  std::vector<const Record*> find_u16(std::string_view field_name, std::uint16_t value) const;
};

// A chunk whose id has no schema.
struct Undecoded {
  std::uint16_t id = 0;
  Bytes payload;  // decoded
  std::uint32_t stored_size = 0;
  std::uint16_t chunk_flags = 0;
  std::uint16_t chunk_version = 0;
};

class Database;

// TextID -> rows of the text table, built on first use by exactly one thread.
class TextIndex {
 public:
  TextIndex();
  ~TextIndex();
  // A copy holds the built index, or is unbuilt when the source was.
  TextIndex(const TextIndex& other);
  TextIndex& operator=(const TextIndex& other);
  TextIndex(TextIndex&&) noexcept;
  TextIndex& operator=(TextIndex&&) noexcept;

  bool built() const noexcept;
  // The rows of `id` (nullptr when there are none), building the index from
  // `text_table` first if needed.
  const std::vector<std::uint32_t>* rows(std::uint16_t id, const Table* text_table) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The most bytes the decoded chunks of one game database, with the records
// made of them, may take together.
inline constexpr std::uint64_t kDatabasePayloadBudget = std::uint64_t{512} << 20;

class Database {
 public:
  std::string path;
  std::vector<Table> tables;
  std::vector<Undecoded> undecoded;
  std::vector<std::uint16_t> chunk_ids;
  std::array<std::uint32_t, 2> header{};  // the container's header words at 8 and 12
  // What parsing found questionable without failing, one line each (for
  // example a table payload that is not a whole number of records).
  std::vector<std::string> notes;
  TextIndex text_index;

  static Result<Database> load(const std::filesystem::path& file);
  // Fails (Limit) when the decoded chunks and the records made of them would
  // take more than `payload_budget` bytes; each chunk is checked before it is
  // inflated and before its records are made.
  static Result<Database> parse(ByteSpan bytes, std::uint64_t payload_budget = kDatabasePayloadBudget);

  // The first table with the id.
  const Table* table(std::uint16_t id) const noexcept;
  Table* table(std::uint16_t id) noexcept;
  std::size_t total_records() const noexcept;
  // An independent copy (field lists stay shared; they are immutable).
  Database clone() const { return *this; }

  // Texts.
  const Table* text_table() const noexcept { return table(kTextTableId); }
  std::vector<const Record*> text_by_id(std::uint16_t text_id) const;
  std::optional<std::string> text_exact(std::uint16_t text_id, std::uint8_t language) const;
  // The text in `language`, else in the install language, English, German;
  // a fallback prints a note once per asked language and process.
  std::optional<std::string> text(std::uint16_t text_id, std::uint8_t language) const;
  std::optional<std::string> text_now(std::uint16_t text_id) const;
  // Every TextID with its text in the first language of the fallback order that has it.
  std::map<std::uint16_t, std::string> text_map(std::uint8_t language) const;
  std::map<std::uint16_t, std::string> text_map_now() const;
  // The name of an item (table 2003) in the current text language.
  std::optional<std::string> item_name(std::uint16_t item_id) const;
};

// The parse error of a malformed outline record.
Error outline_error(std::uint16_t table_id, std::size_t ordinal, std::size_t position, std::string_view problem,
                    std::string_view count_text);

}  // namespace rw_data
