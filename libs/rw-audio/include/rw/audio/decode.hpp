// Whole-payload decoding: the container is recognised by its leading bytes
// and the payload goes to the WAV, MPEG, ADTS, Ogg Opus or general path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::decode {

using Bytes = std::span<const std::uint8_t>;

// Recognises the container; never fails (Unknown when nothing matches).
AudioContainer detect(Bytes payload);

// Detects and decodes the whole payload. Nothing but the error comes back
// from a failure.
rw_core::Result<DecodedAudio> decode(Bytes payload);

// The per-container paths.
rw_core::Result<DecodedAudio> decode_wav(Bytes payload);
rw_core::Result<DecodedAudio> decode_mp3(Bytes payload);
rw_core::Result<DecodedAudio> decode_adts(Bytes payload);

// What the general decoding facility gives back.
struct Demuxed {
  std::vector<std::uint8_t> pcm;  // interleaved little-endian 16-bit samples
  std::uint64_t frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  bool operator==(const Demuxed&) const = default;
};

// Runs the general decoding facility over the payload from offset `skip` on
// (an empty input when `skip` lies past the end). The container is found from
// the bytes alone; `label` ("wav", "mp3", "aac", "vorbis", "flac") only names
// the path in error lines.
rw_core::Result<Demuxed> demux(Bytes payload, std::uint64_t skip, std::string_view label);

// The first min(16, length) bytes as lower-case hexadecimal pairs separated by
// single spaces ("52 49 46 46" for "RIFF"); empty for an empty payload.
std::string hex_head(Bytes payload);

}  // namespace rw_audio::decode
