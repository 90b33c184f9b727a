// Reads a bone animation clip.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "rw/assets/bob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_assets::BobDocument::parse(rw_io::ByteView(data, size));
  if (!doc.ok()) return 0;
  for (const auto& t : doc->tracks)
    if (t.rotations.empty() || t.positions.empty() || !std::isfinite(t.duration)) __builtin_trap();
  return 0;
}
