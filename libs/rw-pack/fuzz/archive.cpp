// Opens a package held in memory and reads every member.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rw/pack/archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto archive = rw_pack::Archive::open_memory(bytes);
  if (!archive.ok()) return 0;
  for (const auto& e : archive->entries()) {
    auto r = archive->read_entry(e);
    if (r.ok() && r->size() != e.original_size) __builtin_trap();
    (void)archive->read_prefix(e.name, 16);
  }
  return 0;
}
