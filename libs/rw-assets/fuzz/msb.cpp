// Reads a mesh, audits it and checks that it writes back byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rw/assets/msb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_io::ByteView bytes(data, size);
  auto doc = rw_assets::MsbDocument::parse(bytes);
  if (!doc.ok()) return 0;
  auto audit = doc->audit();
  if (audit.failures.size() > rw_assets::MeshAudit::kCap + 1) __builtin_trap();
  for (std::size_t i = 0; i <= doc->submeshes.size(); ++i) {
    (void)doc->material_name(i);
    (void)doc->material_texture_name(i);
    (void)doc->material_second_texture_name(i);
  }
  const auto out = doc->write();
  if (out.size() != size || !std::equal(out.begin(), out.end(), data)) __builtin_trap();
  return 0;
}
