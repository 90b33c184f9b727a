// Imports a model; what imports must hold whole triangles of its own
// vertices, unit normals and usable weights.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "rw/assets/modelimport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto model = rw_assets::modelimport::read_model(rw_io::ByteView(data, size));
  if (!model.ok()) return 0;
  if (model->submeshes.empty()) __builtin_trap();
  for (const auto& s : model->submeshes) {
    if (s.vertices.empty() || s.vertices.size() > 65535 || s.indices.size() % 3 != 0) __builtin_trap();
    for (auto i : s.indices)
      if (i >= s.vertices.size()) __builtin_trap();
    for (const auto& v : s.vertices) {
      for (float f : v.weights)
        if (!std::isfinite(f) || f < 0) __builtin_trap();
      const float d = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
      if (!(std::fabs(d - 1.0f) < 1e-3f)) __builtin_trap();
    }
  }
  return 0;
}
