// Reads an HD head file; a head that reads writes back, plain and packed, into
// files that read again with the same vertices and triangles. (Packed files
// hold deltas up to 1000 only; a head with larger ones is written all the
// same and refused when read, so it is not packed here.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/face/head_asset.hpp"

namespace {
void check_rewrite(const rw_face::head_asset::HeadAsset& head, bool packed) {
  using namespace rw_face::head_asset;
  auto bytes = packed ? write_glb_packed(head) : write_glb(head);
  if (!bytes.ok()) __builtin_trap();
  auto again = read_glb(*bytes);
  if (!again.ok() || again->vertex_count() != head.vertex_count() || again->triangle_count() != head.triangle_count() ||
      again->joints != head.joints || again->textures.size() != head.textures.size())
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto head = rw_face::head_asset::read_glb(std::span<const std::uint8_t>(data, size));
  if (!head.ok()) return 0;
  for (const auto& p : head->primitives)
    for (std::uint32_t i : p.indices)
      if (i >= p.positions.size()) __builtin_trap();
  check_rewrite(*head, false);
  bool packable = true;
  for (const auto& p : head->primitives)
    for (const auto& t : p.targets)
      for (const auto& d : t.deltas)
        for (float v : {d.position[0], d.position[1], d.position[2], d.normal[0], d.normal[1], d.normal[2]})
          if (std::fabs(v) > 1000) packable = false;
  if (packable) check_rewrite(*head, true);
  return 0;
}
