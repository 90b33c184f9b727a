// Reads a face override text; an override that reads gives a compact text
// that reads back to the same override.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/face/overrides.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rw_face::Override;
  auto o = Override::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!o.ok()) return 0;
  const std::string compact = o->to_compact_json();
  auto back = Override::from_json(compact);
  if (!back.ok() || back->to_compact_json() != compact) __builtin_trap();
  (void)o->debug_text();
  return 0;
}
