// Fits a decoded AAC stream to its container's duration: the encoder's
// priming delay is skipped and the stream cut to exactly the wanted frames.
#pragma once

#include <cstdint>
#include <string_view>

#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_audio {

struct FittedAudio {
  DecodedAudio audio;  // exactly wanted_frames frames
  std::uint64_t decoded_frames = 0;
  std::uint64_t front_delay = 0;   // frames skipped at the front
  std::uint64_t dropped_tail = 0;  // frames after the window
  std::uint64_t wanted_frames = 0;

  bool operator==(const FittedAudio&) const = default;
};

namespace adts {

// The priming delay that fit_to_duration skips.
inline constexpr std::uint64_t kFrontDelay = 1024;

// Keeps duration_seconds of audio after min(front_delay, frames) frames;
// `container` is recorded in the result and `label` starts every error line.
rw_core::Result<FittedAudio> fit_window(const DecodedAudio& input, std::uint64_t front_delay,
                                        AudioContainer container, std::string_view label,
                                        double duration_seconds);

// fit_window with the 1,024-frame delay, the container Adts and the label "aac".
rw_core::Result<FittedAudio> fit_to_duration(const DecodedAudio& input, double duration_seconds);

}  // namespace adts
}  // namespace rw_audio
