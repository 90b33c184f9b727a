// Reads a text mesh and its three views.
#include <cstddef>
#include <cstdint>

#include "rw/assets/msh.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_assets::MshDocument::parse(rw_io::ByteView(data, size));
  if (!doc.ok()) return 0;
  (void)doc->vertices();
  (void)doc->polygons();
  (void)doc->materials();
  return 0;
}
