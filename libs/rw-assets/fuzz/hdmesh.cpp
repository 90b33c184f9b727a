// Reads an HD mesh file; what reads must write and read back to the same mesh.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rw/assets/hdmesh.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto mesh = rw_assets::read_glb(rw_io::ByteView(data, size));
  if (!mesh.ok()) return 0;
  auto bytes = rw_assets::write_glb(*mesh);
  if (!bytes.ok()) return 0;  // names that are not UTF-8
  auto again = rw_assets::read_glb(*bytes);
  if (!again.ok() || again->submeshes.size() != mesh->submeshes.size()) __builtin_trap();
  for (std::size_t i = 0; i < mesh->submeshes.size(); ++i) {
    const auto& a = mesh->submeshes[i];
    const auto& b = again->submeshes[i];
    if (a.indices != b.indices || a.vertices.size() != b.vertices.size() ||
        (a.vertices.size() != 0 &&
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(a.vertices[0])) != 0))
      __builtin_trap();
  }
  return 0;
}
