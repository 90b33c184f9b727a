// Reads a skeleton and its bones.
#include <cstddef>
#include <cstdint>

#include "rw/assets/bor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_assets::BorDocument::parse(rw_io::ByteView(data, size));
  if (!doc.ok()) return 0;
  (void)doc->bones();
  (void)doc->bone_names();
  return 0;
}
