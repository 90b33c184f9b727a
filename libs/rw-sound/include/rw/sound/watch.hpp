// Keeps the mixer's output alive: stepped once per window frame, the guard
// notices when the device stops asking for samples or reports an error,
// closes the dead stream and reopens the then-current default device until it
// plays, moves to a new default device when the user changes it, and leaves
// log texts about all of this for the sound system to move out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rw/sound/device.hpp"

namespace rw_sound {

class DeviceGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // Over the stream just opened, not yet confirmed playing.
  DeviceGuard(OpenStream stream, std::unique_ptr<OutputBackend> backend, SharedMixer mixer, Clock::time_point now);

  // One watch step at `now` (window thread only).
  void tick(Clock::time_point now);
  // Appends a text to `notes`, at most one per 30 s after the first six
  // since the output last played.
  void note(Clock::time_point now, std::string text);

  // Milliseconds of the silence that just ended; the sound system takes it.
  std::optional<std::uint64_t> gap;
  // Log texts for the sound system to move out.
  std::vector<std::string> notes;

  // The open output, if any.
  const std::optional<OpenStream>& stream() const { return stream_; }
  // Whether the open output has been confirmed playing.
  bool live() const { return live_; }
  std::uint32_t attempts() const { return attempts_; }

 private:
  void lose(Clock::time_point now, Clock::duration silent, const OutputReport& report);

  std::optional<OpenStream> stream_;
  std::optional<std::string> lost_device_;
  Clock::time_point progress_at_;
  Clock::time_point opened_at_;
  Clock::time_point polled_at_;
  Clock::time_point retry_at_;
  std::optional<Clock::time_point> lost_since_;
  std::optional<Clock::time_point> noted_at_;
  std::unique_ptr<OutputBackend> backend_;
  SharedMixer mixer_;
  std::uint64_t last_callbacks_ = 0;
  std::uint32_t attempts_ = 0;
  std::uint32_t note_count_ = 0;
  bool live_ = false;
};

}  // namespace rw_sound
