// Opens a mod package held in memory with every check of a package file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rw/mod/package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = rw_pack::Archive::open_memory(std::make_shared<const std::vector<std::uint8_t>>(data, data + size));
  if (!archive.ok()) return 0;
  auto package = rw_mod::package::check_archive("fuzzed.elpak", std::move(archive).value());
  if (!package.ok()) return 0;
  // An opened package's manifest and index name one mod, and the index lists
  // every member but itself.
  if (package->manifest.id != package->index.mod_id) __builtin_trap();
  if (package->index.files.size() + 1 != package->archive.entries().size()) __builtin_trap();
  return 0;
}
