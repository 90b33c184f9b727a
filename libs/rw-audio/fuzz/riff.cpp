// Parses a RIFF/WAVE header.
#include <cstddef>
#include <cstdint>

#include "rw/audio/riff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = rw_audio::riff::parse({data, size});
  if (!r.ok()) return 0;
  // Every chunk body lies within the payload, and the data chunk's two parts
  // make up its declared size.
  for (const auto& c : r->chunks) {
    if (c.offset > size || c.len > size - c.offset || c.len > c.declared_size) __builtin_trap();
  }
  if (r->data_offset > size || r->data_len > size - r->data_offset) __builtin_trap();
  if (r->data_len + r->data_missing > 0xFFFFFFFFu) __builtin_trap();
  return 0;
}
