// Reads des text and walks the tree through every lookup and value reader.
#include <cstddef>
#include <cstdint>

#include "rw/assets/des.hpp"

namespace {
void walk(const rw_assets::DesBlock& b, int depth) {
  if (depth > 64) return;
  (void)b.record("N");
  (void)b.indexed_records("V");
  for (const auto& item : b.items) {
    if (const auto* r = std::get_if<rw_assets::DesRecord>(&item)) {
      (void)r->as_u32();
      (void)r->as_i32();
      (void)r->as_f32();
      (void)r->as_f32_list();
    }
  }
  for (const auto* child : b.children()) walk(*child, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_assets::DesDocument::parse(rw_io::ByteView(data, size));
  if (doc.ok()) walk(doc->root, 0);
  return 0;
}
