// Parses a chunk container and decodes every payload.
#include <cstddef>
#include <cstdint>

#include "rw/io/chunkfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_io::ByteView bytes(data, size);
  auto file = rw_io::ChunkFile::parse(bytes);
  if (!file.ok()) return 0;
  std::vector<std::vector<std::uint8_t>> stored;
  for (std::size_t i = 0; i < file->descriptors.size(); ++i) {
    (void)file->payload_at(i, bytes);
    stored.push_back(file->stored_payload(file->descriptors[i], bytes).value());
  }
  // An unedited container writes back as it was read.
  auto out = file->write(stored);
  if (!out.ok() || out.value() != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
