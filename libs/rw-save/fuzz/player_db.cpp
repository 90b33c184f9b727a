// Reads the input as a dump chunk holding the player database, and as an
// InventoryEquip record list.
#include <cstddef>
#include <cstdint>

#include "rw/save/playerdb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto db = rw_save::PlayerDb::parse(0, 0x24, bytes);
  if (db.ok()) {
    if (db->nested_offset >= size || db->equip_index >= db->nested_chunks) __builtin_trap();
    if (db->records.size() * rw_save::kInventoryRecordSize != db->equip_len) __builtin_trap();
  }
  auto records = rw_save::decode_records(bytes);
  if (records.ok()) {
    if (records->size() * rw_save::kInventoryRecordSize != size) __builtin_trap();
    for (std::size_t i = 0; i < records->size(); ++i)
      if ((*records)[i].bytes[0] != data[i * rw_save::kInventoryRecordSize]) __builtin_trap();
  }
  return 0;
}
