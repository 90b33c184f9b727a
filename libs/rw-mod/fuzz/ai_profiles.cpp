// AI profile file reading on arbitrary bytes: a set or one problem text, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/mod/aiprofiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)rw_mod::aiprofiles::parse("fuzz", std::span<const std::uint8_t>(data, size));
  return 0;
}
