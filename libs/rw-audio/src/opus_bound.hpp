// Whole-payload Opus decoding with its length bound as a parameter, so that
// tests can reach the bound with a short stream.
#pragma once

#include <cstdint>

#include "rw/audio/opus.hpp"

namespace rw_audio::opus::detail {

// One hour at 48 kHz.
inline constexpr std::uint64_t kMaxFrames = 172800000;

rw_core::Result<DecodedAudio> decode_opus_bounded(Bytes payload, std::uint64_t max_frames);

}  // namespace rw_audio::opus::detail
