// Load list reading on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/mod/loadorder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)rw_mod::LoadList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
