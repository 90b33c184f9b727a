// Parses a game archive, lists its members and reads each of them.
#include <cstddef>
#include <cstdint>

#include "rw/io/pak.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_io::ByteView bytes(data, size);
  auto pak = rw_io::PakArchive::parse(bytes);
  if (!pak.ok()) return 0;
  for (const auto& entry : pak->entries()) {
    (void)entry.full_path();
    auto member = pak->read(entry);
    // A member that reads lies wholly inside the bytes.
    if (member.ok() && (member->data() < data || member->data() + member->size() > data + size)) __builtin_trap();
  }
  return 0;
}
