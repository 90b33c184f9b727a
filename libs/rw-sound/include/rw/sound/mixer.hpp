// The software mixer of the game's sound: every playing voice, the gates and
// steals that decide which request may start a voice, per-bus, master and
// music volumes, fades, and the mix of all voices into interleaved stereo
// 32-bit floats.
//
// Flat voices have no placement: volume, bus and pan give their gains.
// Positional voices have a world position and a rule: their gains follow the
// listener, and they are mixed as mono. The two kinds have separate pools
// with separate caps; all voices together obey one overall cap.
//
// The mixer has no lock of its own: it lives in a LockedMixer, and every user
// (the window thread, the audio callback) holds the mutex for one operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rw/audio/playback.hpp"
#include "rw/core/result.hpp"
#include "rw/sound/clip.hpp"

namespace rw_sound {

// Voices are numbered from 1 in creation order; an id is never reused.
using VoiceId = std::uint64_t;
// Names no voice: the answer to a request refused without an error.
inline constexpr VoiceId kNoVoice = std::numeric_limits<VoiceId>::max();

// Buses: 0 effects, 1 environment, 2 speech, 3 music.
inline constexpr std::uint8_t kMusicBus = 3;

struct Placement {
  rw_audio::playback::Vec3 position;
  rw_audio::playback::PositionalRule rule;
};

struct PlayRequest {
  std::optional<std::uint64_t> group;  // at most the nearest positional voice of a group plays
  Clip clip;
  std::uint64_t delay = 0;         // frames at the mixer's rate before the voice is audible
  std::uint64_t start_offset = 0;  // clip frame where playing begins
  std::optional<Placement> placement;  // none: a flat voice
  float volume = 1.0f;
  float pan = 0.0f;  // flat voices: -1 left, 0 centre, +1 right
  float fade_level = 1.0f;
  bool looped = false;
  std::uint8_t bus = 0;
};

struct FadeSeg {
  std::optional<float> from;  // the level when the segment began; none before
  std::uint64_t start = 0;    // mixer clock values
  std::uint64_t end = 0;
  float target = 0.0f;
  bool stop = false;  // the voice ends when the segment completes
};

struct Voice {
  std::optional<std::uint64_t> group;
  std::vector<FadeSeg> fades;  // oldest first
  Clip clip;
  VoiceId id = kNoVoice;
  double cursor = 0;  // read position in clip frames
  double step = 0;    // clip rate ÷ mixer rate
  std::uint64_t start = 0;  // mixer clock at which the voice becomes audible
  std::array<float, 2> gain{};
  std::array<float, 2> target{};
  std::optional<Placement> placement;
  float volume = 0;
  float pan = 0;
  float bus_gain = 1.0f;  // the bus's gain when the voice started (1 for music)
  float fade_level = 1.0f;
  bool looped = false;
  bool done = false;  // removed at the end of the next render
  std::uint8_t bus = 0;
};

// The gain chain of music voices.
struct StreamVolume {
  float volume = 1.0f;
  float second = 1.0f;  // moves toward second_target at 0.3 per second of audio
  float second_target = 1.0f;
  float base = 1.0f;
  float global = 1.0f;  // the music bus's volume
  float speech = 1.0f;  // the speech bus's volume
  bool use_speech = false;

  // volume × second × base × (speech or global), within 0..1; 0 when the
  // product is not finite.
  float gain() const;
};

// Event counters, wrapping.
struct VoiceStats {
  std::uint32_t started = 0;
  std::uint32_t steals_3d = 0;
  std::uint32_t steals_one_shot = 0;
  std::uint32_t refused = 0;
  std::uint32_t dropped_2d = 0;
  std::uint32_t suppressed = 0;
  std::uint32_t gate_far = 0;
};

enum class OutputLayout : std::uint8_t { TwoSpeakers = 0, Headphones = 1, Surround = 2, FourSpeakers = 3 };

// "2 speakers", "Headphones", "Surround", "4 speakers".
std::string_view label(OutputLayout layout);

class Mixer {
 public:
  // Fails for a rate outside 8000..=384000 or max_voices outside 1..=1024.
  // Reads the smoother's time constant from the tuning values.
  static rw_core::Result<Mixer> make(std::size_t max_voices, std::uint32_t sample_rate);

  // A new voice's id, kNoVoice when a gate refused it, or the error of a
  // full pool.
  rw_core::Result<VoiceId> play(const PlayRequest& request);
  // Zeroes `out` and mixes the next len/2 frames into it as left, right
  // pairs, within -1..1. Allocates nothing.
  void render(std::span<float> out);
  // Schedules a fade segment on the voice `delay` frames from now.
  void fade(VoiceId voice, std::uint64_t delay, std::uint64_t duration, bool stop, float target);
  void stop(VoiceId voice);
  // Removes every voice that neither loops nor plays music.
  void stop_one_shots();

  // Each of these changes a level and recomputes every voice's target; the
  // gains glide there through the smoother.
  void set_listener(const rw_audio::playback::Listener& listener);
  void set_bus_volume(std::uint8_t bus, float value);
  void set_master_volume(float value);
  void set_stream_second_target(float value);
  void refresh();

  // Left and right target gains of the voice as the levels stand.
  std::array<float, 2> target_for(const Voice& voice) const;

  // Set by the sound system: the positional pool's cap, and the speakers.
  std::optional<std::size_t> world_cap;
  OutputLayout layout = OutputLayout::TwoSpeakers;

  std::size_t max_voices() const { return max_voices_; }
  std::size_t flat_cap() const { return flat_cap_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint64_t clock() const { return clock_; }
  float master() const { return master_; }
  const StreamVolume& stream() const { return stream_; }
  const VoiceStats& stats() const { return stats_; }
  const std::optional<rw_audio::playback::Listener>& listener() const { return listener_; }
  // In creation order.
  const std::vector<Voice>& voices() const { return voices_; }

 private:
  Mixer(std::size_t max_voices, std::uint32_t sample_rate, float smooth);
  void retarget();

  std::vector<Voice> voices_;
  std::optional<rw_audio::playback::Listener> listener_;
  std::size_t max_voices_;
  std::size_t flat_cap_;
  VoiceId next_id_ = 1;
  std::uint64_t clock_ = 0;
  StreamVolume stream_;
  std::uint32_t sample_rate_;
  float smooth_;
  VoiceStats stats_;
  float master_ = 1.0f;
  std::array<float, 3> bus_gains_{1.0f, 1.0f, 1.0f};
};

// The mixer as its users share it: one mutex for every operation.
struct LockedMixer {
  explicit LockedMixer(Mixer m) : mixer(std::move(m)) {}
  std::mutex mutex;
  Mixer mixer;
};
using SharedMixer = std::shared_ptr<LockedMixer>;

}  // namespace rw_sound
