// Decodes the input as the three command streams; streams that decode
// write back as the input.
#include <cstddef>
#include <cstdint>

#include "rw/save/commands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto streams = rw_save::CommandStreams::decode(bytes);
  if (!streams.ok()) return 0;
  if (streams->encode() != rw_save::Bytes(bytes.begin(), bytes.end())) __builtin_trap();
  if (!streams->is_written_as(bytes)) __builtin_trap();
  return 0;
}
