// Reads the cue table of a sound script's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/sound/combat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto table =
      rw_sound::CueTable::from_script(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [name, def] : table.entries()) {
    if (def.files.empty()) __builtin_trap();
  }
  return 0;
}
