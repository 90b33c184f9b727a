// Parses a chunk container and decodes every payload against one budget, as
// a document does.
#include <cstddef>
#include <cstdint>

#include "rw/io/chunkfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_io::ByteView bytes(data, size);
  auto file = rw_io::ChunkFile::parse(bytes);
  if (!file.ok()) return 0;
  rw_io::PayloadBudget budget(std::uint64_t{16} << 20, "fuzzed document");
  std::vector<std::vector<std::uint8_t>> stored;
  for (std::size_t i = 0; i < file->descriptors.size(); ++i) {
    const std::uint64_t before = budget.used();
    auto payload = file->payload(file->descriptors[i], bytes, budget);
    // A payload is charged at least its own size, and the budget never overflows.
    if (payload.ok() && budget.used() - before < payload->size()) __builtin_trap();
    if (budget.used() > budget.total()) __builtin_trap();
    stored.push_back(file->stored_payload(file->descriptors[i], bytes).value());
  }
  // An unedited container writes back as it was read.
  auto out = file->write(stored);
  if (!out.ok() || out.value() != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
