// Decodes a payload as the game's sound loader does: detection, then the WAV,
// MPEG, ADTS, Vorbis, FLAC or Ogg Opus path.
#include <cstddef>
#include <cstdint>

#include "rw/audio/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = rw_audio::decode::decode({data, size});
  if (!r.ok()) return 0;
  // Decoded audio is whole frames of a known format.
  if (r->channels == 0 || r->sample_rate == 0) __builtin_trap();
  if (r->container == rw_audio::AudioContainer::Unknown) __builtin_trap();
  if (r->pcm.size() != r->frames * r->channels * 2) __builtin_trap();
  return 0;
}
