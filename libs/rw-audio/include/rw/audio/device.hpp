// The queued sink on the platform's default audio output device.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/audio/sink.hpp"
#include "rw/platform/audio.hpp"

namespace rw_audio::device {

// The most samples a sink holds queued: ten minutes of 48 kHz stereo.
inline constexpr std::uint64_t kQueueBound = 57'600'000;
// The name of a device whose platform cannot tell it.
inline constexpr std::string_view kUnnamedDevice = "<unnamed output device>";

// Samples in the sink's format, written at the back by the producer and
// played from the front by the device's callback.
struct Queue {
  std::mutex mutex;
  std::deque<std::int16_t> samples;
};

// Texts of the stream errors the platform reported, oldest first.
struct ErrorList {
  std::mutex mutex;
  std::vector<std::string> texts;
};

class DeviceSink final : public sink::Sink {
 public:
  DeviceSink(std::string name, playback::OutputFormat format, std::string_view sample_format,
             std::shared_ptr<Queue> queue, std::shared_ptr<ErrorList> errors,
             rw_platform::audio::OutputStream stream);

  const std::string& name() const override { return name_; }
  playback::OutputFormat format() const override { return format_; }
  std::string_view sample_format() const override { return sample_format_; }
  rw_core::Result<std::uint64_t> write(std::span<const std::int16_t> samples) override;
  std::optional<std::uint64_t> queued_frames() override;
  rw_core::Status finish() override;

 private:
  std::string name_;
  playback::OutputFormat format_;
  std::string_view sample_format_;
  std::shared_ptr<Queue> queue_;
  std::shared_ptr<ErrorList> errors_;
  rw_platform::audio::OutputStream stream_;  // dropping the sink stops it
};

// A sink, or why none opened (a plain text).
using Opened = std::variant<std::unique_ptr<sink::Sink>, std::string>;

// Opens the default output device for the wanted rate and channel count,
// choosing the stream configuration, first match wins: the device's default
// when it has that rate and channel count; the first i16 range with that
// channel count holding the rate; the first range with that channel count
// holding the rate; of the ranges holding the rate, the first with the fewest
// channels; the device's default whatever it is.
Opened open(std::uint32_t sample_rate, std::uint16_t channels);

// How long finish waits at most for `samples` queued samples, in seconds:
// their playing time (whole seconds) plus two, at most 602.
std::uint64_t finish_wait_seconds(std::uint64_t samples, std::uint16_t channels, std::uint32_t sample_rate);

}  // namespace rw_audio::device
