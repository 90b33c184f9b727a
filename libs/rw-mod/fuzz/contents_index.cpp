// Package index reading on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/mod/package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)rw_mod::package::parse_index(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
