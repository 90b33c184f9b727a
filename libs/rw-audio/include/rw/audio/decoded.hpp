// What every decoder of the audio library produces: interleaved signed 16-bit
// PCM with its rate, channel count and the container it came from.
#pragma once

#include <cstdint>
#include <vector>

namespace rw_audio {

// The container a payload was recognised as; the byte values are stable.
enum class AudioContainer : std::uint8_t {
  Wav = 0,
  Mp3 = 1,
  Adts = 2,
  OggOpus = 3,
  OggVorbis = 4,
  Flac = 5,
  Unknown = 6,  // a detection result only; no decoded payload carries it
};

struct DecodedAudio {
  // Interleaved samples, two little-endian bytes each, channel 0 first.
  std::vector<std::uint8_t> pcm;
  // Frames per channel the decoder produced.
  std::uint64_t frames = 0;
  // Payload bytes not turned into audio: what lies ahead of the first MPEG
  // frame, or what a WAV data chunk declares beyond the payload's end.
  std::uint64_t skipped_bytes = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  AudioContainer container = AudioContainer::Unknown;

  bool operator==(const DecodedAudio&) const = default;
};

}  // namespace rw_audio
