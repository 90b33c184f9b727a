// Loading-screen table reading on arbitrary bytes: a table or one problem
// text, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/mod/wardweave.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = rw_mod::screens::parse_screens_json(std::span<const std::uint8_t>(data, size));
  if (table.ok()) (void)rw_mod::screens::lookup(*table, "maps\\002_pass.map");
  return 0;
}
