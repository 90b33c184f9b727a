// The general decoding facility behind decode::demux, with its bounds as a
// parameter so that tests can reach them with small inputs.
#pragma once

#include <cstdint>
#include <string_view>

#include "rw/audio/decode.hpp"

namespace rw_audio::decode::facility {

struct Bounds {
  // Packets of the track read at most; one more fails.
  std::uint64_t packets = 4194304;
  // Decoded samples (all channels) kept at most: an hour of 48 kHz stereo.
  std::uint64_t samples = 345600000;
};

rw_core::Result<Demuxed> run(Bytes payload, std::uint64_t skip, std::string_view label, const Bounds& bounds);

}  // namespace rw_audio::decode::facility
