// Builds the music library from two music scripts (text, or precompiled
// chunks run with recording functions under the statement and memory
// budgets). The first input byte sets where the track script ends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/sound/music_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::size_t cut = rest.size() * data[0] / 255;
  const auto library =
      rw_sound::load_stream_library_bytes(rest.first(cut), rest.subspan(cut), (data[0] & 1) != 0, (data[0] & 2) != 0);
  if (library.ok()) {
    for (const auto& [id, track] : library->tracks()) {
      if (track.id != id) __builtin_trap();
    }
  }
  return 0;
}
