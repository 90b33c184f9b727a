#include "rw/sound/watch.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "rw/core/text.hpp"

namespace rw_sound {

using rw_core::cat;
using namespace std::chrono_literals;

namespace {

// Seconds with `decimals` places.
std::string seconds(std::chrono::steady_clock::duration d, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::chrono::duration<double>(d).count());
  return text;
}

std::uint64_t whole_ms(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint32_t add_one(std::uint32_t n) { return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1; }

}  // namespace

DeviceGuard::DeviceGuard(OpenStream stream, std::unique_ptr<OutputBackend> backend, SharedMixer mixer,
                         Clock::time_point now)
    : stream_(std::move(stream)),
      progress_at_(now),
      opened_at_(now),
      polled_at_(now),
      retry_at_(now),
      backend_(std::move(backend)),
      mixer_(std::move(mixer)) {}

void DeviceGuard::note(Clock::time_point now, std::string text) {
  if (note_count_ > 5 && noted_at_ && now - *noted_at_ < 30s) return;
  note_count_ = add_one(note_count_);
  noted_at_ = now;
  notes.push_back(std::move(text));
}

void DeviceGuard::lose(Clock::time_point now, Clock::duration silent, const OutputReport& report) {
  const std::string reason =
      report.error ? cat("the device reported an error: ", *report.error)
                   : cat("the device asked for no samples for ", whole_ms(silent), " ms (", report.callbacks,
                         " callbacks so far)");
  OpenStream lost = std::move(*stream_);
  stream_.reset();
  if (!lost_since_) lost_since_ = progress_at_;
  lost_device_ = lost.name;
  live_ = false;
  retry_at_ = now + std::chrono::seconds(std::min<std::uint32_t>(attempts_ + 2, 5));
  note(now, cat("sound: audio lost: ", reason, " (was ", lost.description,
                "); opening the default output again every 2-5 s until it plays"));
  // `lost` closes the stream as it goes.
}

void DeviceGuard::tick(Clock::time_point now) {
  if (stream_) {
    const OutputReport report = stream_->handle->report();
    const bool failed = stream_->handle->has_failed();
    if (report.callbacks != last_callbacks_) {
      last_callbacks_ = report.callbacks;
      progress_at_ = now;
    }
    const Clock::duration silent = now - progress_at_;
    if (failed || silent > 2500ms) {
      lose(now, silent, report);
      return;
    }
    if (!live_) {
      const Clock::duration since = now - opened_at_;
      if (since >= 1200ms) {
        const std::uint64_t ms = whole_ms(since);
        const std::uint64_t rate = stream_->sample_rate;
        const std::uint64_t expected =
            ms != 0 && rate > std::numeric_limits<std::uint64_t>::max() / ms ? std::numeric_limits<std::uint64_t>::max()
                                                                             : rate * ms / 1000;
        const std::uint64_t twice = report.frames > std::numeric_limits<std::uint64_t>::max() / 2
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : 2 * report.frames;
        if (twice >= expected) {
          live_ = true;
          attempts_ = 0;
          note_count_ = 0;
          noted_at_.reset();
          lost_device_.reset();
          if (lost_since_) {
            const Clock::duration silence = now - *lost_since_;
            gap = std::min<std::uint64_t>(whole_ms(silence), std::numeric_limits<std::int64_t>::max());
            lost_since_.reset();
            notes.push_back(cat("sound: audio back on ", stream_->description, " after ", seconds(silence, 1),
                                " s silent (", report.frames, " frames mixed)"));
          } else {
            notes.push_back(cat("sound: audio playing on ", stream_->description, " (", report.frames,
                                " frames mixed in ", seconds(since, 1), " s)"));
          }
        }
      }
    }
    if (live_ && now - polled_at_ >= 2s) {
      polled_at_ = now;
      const std::optional<std::string> current = backend_->default_id();
      if (current && rw_core::ascii_lower(*current) != rw_core::ascii_lower(stream_->name)) {
        OpenStream old = std::move(*stream_);
        stream_.reset();
        notes.push_back(
            cat("sound: the default output device changed to ", *current, " (was ", old.description, "); opening it"));
        lost_since_.reset();
        last_callbacks_ = 0;
        progress_at_ = opened_at_ = retry_at_ = now;
        live_ = false;
        attempts_ = 0;
        // `old` closes the stream as it goes.
      }
    }
    return;
  }

  if (now < retry_at_) return;
  attempts_ = add_one(attempts_);
  const Clock::duration silent = lost_since_ ? now - *lost_since_ : Clock::duration::zero();
  auto opened = backend_->open(mixer_);
  if (!opened) {
    retry_at_ = now + std::chrono::seconds(std::clamp<std::uint32_t>(attempts_, 2, 5));
    note(now, cat("sound: audio still lost after ", seconds(silent, 0), " s (attempt ", attempts_,
                  "): ", opened.error().display()));
    return;
  }
  OpenStream fresh = std::move(opened).value();
  std::string message = lost_since_ ? cat("sound: opened the output again (attempt ", attempts_, ", ",
                                          seconds(silent, 1), " s silent): ", fresh.description)
                                    : cat("sound: now playing on the new default output: ", fresh.description);
  if (!lost_device_ || *lost_device_ != fresh.name) {
    notes.push_back(std::move(message));
  } else {
    note(now, std::move(message));
  }
  lost_device_.reset();
  stream_ = std::move(fresh);
  last_callbacks_ = 0;
  progress_at_ = opened_at_ = now;
  live_ = false;
}

}  // namespace rw_sound
