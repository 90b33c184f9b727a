// The schema of the game database in its written form: one entry per table,
// the fields as "Name/Alias:kind:offset" separated by ", ". fields::spec reads
// it into TableSpecs; tools and tests may read the written form directly.
#pragma once

#include <cstdint>
#include <span>

namespace rw_data {

struct TableSource {
  std::uint16_t id;
  const char* name;
  std::uint16_t record_size;  // the main record size (5 for the outline tables)
  const char* fields;
  std::uint16_t older_size;   // 0: no older layout
  const char* older_fields;
  bool variable;              // outline table: Count items of 4 bytes follow the header
};

std::span<const TableSource> schema_sources() noexcept;

}  // namespace rw_data
