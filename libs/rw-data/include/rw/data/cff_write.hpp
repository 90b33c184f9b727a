// Writes an edited database back over the file it came from: only tables
// whose content changed are re-encoded, everything else is copied as stored,
// and the result is read back and checked before it is handed out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rw/data/database.hpp"

namespace rw_data::cff_write {

struct ChunkChange {
  std::string name;
  std::uint16_t id = 0;
  std::size_t old_bytes = 0;
  std::size_t new_bytes = 0;
  std::size_t old_records = 0;
  std::size_t new_records = 0;

  bool operator==(const ChunkChange&) const = default;
};

struct CffRewrite {
  Bytes bytes;
  std::vector<ChunkChange> changes;  // in the source file's chunk order
  std::vector<std::uint16_t> skipped;  // edited tables the source file has no chunk for
};

// `source` is the file as read; `edited` the changed database.
Result<CffRewrite> rewrite_database(ByteSpan source, const Database& edited);

// A schema error whose one line is `message`.
Error invalid(std::string message);

}  // namespace rw_data::cff_write
