// Decodes the input as script variables; the rows that decode write back as
// the bytes they were read from (the input up to its ignored tail).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rw/save/scriptvars.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto table = rw_save::ScriptVarTable::decode(bytes);
  if (!table.ok()) return 0;
  const rw_save::Bytes again = rw_save::encode_script_vars(table->rows);
  if (again.size() > size || !std::equal(again.begin(), again.end(), bytes.begin())) __builtin_trap();
  return 0;
}
