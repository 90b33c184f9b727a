// Decodes the input as a state-machine table of version 13; a table that
// decodes writes back as the input, and a copy of it equals it.
#include <cstddef>
#include <cstdint>

#include "rw/save/statemachine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto table = rw_save::GdStateMachineTable::decode(bytes, rw_save::kStateMachineVersion);
  if (!table.ok()) return 0;
  if (table->encode() != rw_save::Bytes(bytes.begin(), bytes.end())) __builtin_trap();
  const rw_save::GdStateMachineTable copy = *table;
  if (!(copy == *table)) __builtin_trap();
  return 0;
}
