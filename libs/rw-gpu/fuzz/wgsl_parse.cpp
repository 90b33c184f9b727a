// Checks arbitrary text as WGSL and writes GLSL for each entry point it
// declares: failures must come back as errors, never as crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/gpu/wgsl/wgsl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto r = rw_gpu::wgsl::reflect(text);
  if (!r.ok()) return 0;
  for (const auto& e : r->entry_points) {
    auto t = rw_gpu::wgsl::translate(text, e.name);
    if (!t.ok()) __builtin_trap();  // a checked text always translates
  }
  return 0;
}
