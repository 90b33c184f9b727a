// A simple queued output for interleaved 16-bit PCM: a producer renders audio
// in the sink's format, writes it ahead of playback, watches how much is
// still queued and at the end waits for the queue to play out.
//
//   auto probe = sink::probe_default_output(48000, 2);
//   if (!probe.sink) … probe.failure …
//   probe.sink->write(samples);      // in probe.sink->format()
//   probe.sink->finish();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rw/audio/playback.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::sink {

// Calling order: any number of write and queued_frames from one producer
// thread, then finish once, then drop.
class Sink {
 public:
  virtual ~Sink() = default;

  // The device's name.
  virtual const std::string& name() const = 0;
  // The rate and channel count the device runs at; every write is in it.
  virtual playback::OutputFormat format() const = 0;
  // The device's sample type: "i16", "u16" or "f32".
  virtual std::string_view sample_format() const = 0;
  // Queues interleaved samples and answers the whole frames among them (a
  // partial frame is still queued).
  virtual rw_core::Result<std::uint64_t> write(std::span<const std::int16_t> samples) = 0;
  // Frames still waiting to be played; none when the sink cannot tell.
  virtual std::optional<std::uint64_t> queued_frames() = 0;
  // Waits for the queue to play out (within a bound) and stops the output;
  // fails with the first error the device reported while playing.
  virtual rw_core::Status finish() = 0;
};

struct Probe {
  std::string failure;         // empty when a sink opened
  std::unique_ptr<Sink> sink;  // none when it did not
};

// A sink on the default output device for the wanted rate and channels (the
// device may choose others: see format()).
Probe probe_default_output(std::uint32_t sample_rate, std::uint16_t channels);

}  // namespace rw_audio::sink
