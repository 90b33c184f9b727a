// Parses a game database, reads its texts and fields, and rewrites it
// unedited, which must give back the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "rw/data/cff_write.hpp"
#include "rw/data/database.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_data::ByteSpan bytes(data, size);
  auto db = rw_data::Database::parse(bytes);
  if (!db.ok()) return 0;
  for (const rw_data::Table& t : db->tables) {
    for (const rw_data::Record& r : t.records) {
      (void)r.points();
      if (r.fields && !r.fields->empty()) (void)r.value(r.fields->back().name);
    }
  }
  for (std::uint16_t id = 0; id < 8; ++id) (void)db->text_map(static_cast<std::uint8_t>(id));
  auto out = rw_data::cff_write::rewrite_database(bytes, *db);
  if (out.ok() && out->bytes != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
