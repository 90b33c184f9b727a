// One decoded sound: shared, immutable, interleaved 16-bit samples with their
// rate and one or two channels. Copies share the samples, so a clip may be
// read from the audio thread and the window thread at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_audio {
struct DecodedAudio;
}

namespace rw_sound {

class Clip {
 public:
  // The most samples one clip holds.
  static constexpr std::uint64_t kMaxSamples = 134'217'728;

  // Takes the samples over; fails for rate 0, a channel count other than 1
  // or 2, or more than kMaxSamples samples (checked in that order).
  static rw_core::Result<Clip> make(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> samples);
  // The decoded samples without a partial last frame.
  static rw_core::Result<Clip> from_decoded(const rw_audio::DecodedAudio& decoded);

  std::span<const std::int16_t> samples() const { return *samples_; }
  std::uint32_t rate() const { return rate_; }
  std::uint16_t channels() const { return channels_; }
  // Whole frames (samples ÷ channels).
  std::uint64_t frames() const { return samples_->size() / channels_; }

 private:
  Clip(std::uint32_t rate, std::uint16_t channels, std::shared_ptr<const std::vector<std::int16_t>> samples)
      : samples_(std::move(samples)), rate_(rate), channels_(channels) {}

  std::shared_ptr<const std::vector<std::int16_t>> samples_;
  std::uint32_t rate_;
  std::uint16_t channels_;
};

}  // namespace rw_sound
