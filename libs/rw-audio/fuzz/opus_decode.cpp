// Decodes a whole Ogg Opus payload.
#include <cstddef>
#include <cstdint>

#include "rw/audio/opus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = rw_audio::opus::decode_opus({data, size});
  if (!r.ok()) return 0;
  if (r->sample_rate != 48000 || (r->channels != 1 && r->channels != 2)) __builtin_trap();
  if (r->pcm.size() != r->frames * r->channels * 2) __builtin_trap();
  return 0;
}
