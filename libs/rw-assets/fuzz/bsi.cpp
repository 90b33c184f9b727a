// Reads a skin palette and checks that it writes back byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rw/assets/bsi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_assets::BsiDocument::parse(rw_io::ByteView(data, size));
  if (!doc.ok()) return 0;
  const auto out = doc->write();
  if (out.size() != size || !std::equal(out.begin(), out.end(), data)) __builtin_trap();
  return 0;
}
