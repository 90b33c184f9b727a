// The music: what the game front asks of it, the interface through which
// tracks are loaded, started and faded, and the director that decides on
// every sound update whether the music changes and carries the change out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/audio/stream.hpp"
#include "rw/sound/mixer.hpp"

namespace rw_sound {

struct MusicState {
  // Events not yet seen by a selection.
  std::vector<rw_audio::stream::MusicEvent> events;
  // The running map's key text.
  std::optional<std::string> map;
  // The fight music to offer.
  std::optional<std::uint32_t> fight_track;
  // The location track (opener, loop) the listener is in.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> region;
  // Time of day, 0 to 1.
  float day_time = 0.5f;
  bool in_game = false;
  bool in_movie = false;
  // Leave out the map's plain, fight and region music.
  bool map_quiet = false;
  bool use_map_plain = true;
};

// The answer to a track load that does not wait.
struct TrackLoad {
  enum class Kind : std::uint8_t { Ready = 0, Loading = 1, Failed = 2 };
  Kind kind = Kind::Failed;
  std::uint64_t length_ms = 0;  // Ready: the loaded track's length

  static TrackLoad ready(std::uint64_t length_ms) { return {Kind::Ready, length_ms}; }
  static TrackLoad loading() { return {Kind::Loading, 0}; }
  static TrackLoad failed() { return {Kind::Failed, 0}; }
  bool operator==(const TrackLoad&) const = default;
};

// A level fade of a starting track, timed from that track's start.
struct TimedFade {
  std::int64_t at_ms = 0;
  std::int64_t duration_ms = 0;
  float target = 0.0f;
  bool operator==(const TimedFade&) const = default;
};

struct TrackStart {
  std::vector<TimedFade> fades;
  std::int64_t delay_ms = 0;  // how long after now the track starts
  std::int64_t skip_ms = 0;   // how far into the track it starts
  std::uint32_t track = 0;
  float volume = 1.0f;
  float level = 1.0f;  // the voice's first fade level
  bool operator==(const TrackStart&) const = default;
};

// How the director reaches the tracks. Tracks are named by the library's
// track number and the file name it holds.
class MusicIo {
 public:
  virtual ~MusicIo() = default;
  // Loads the track now; its length in milliseconds, none when it fails.
  virtual std::optional<std::uint64_t> track_length_ms(std::uint32_t track, std::string_view file) = 0;
  // Asks for the track without waiting; ask again with the same arguments
  // while it answers Loading.
  virtual TrackLoad track_load(std::uint32_t track, std::string_view file) = 0;
  // Starts a loaded track on the music bus; none when it cannot start.
  virtual std::optional<VoiceId> start(const TrackStart& request) = 0;
  // A level fade of a playing voice; with `stop_after` the voice ends with it.
  virtual void fade(VoiceId voice, std::int64_t delay_ms, std::int64_t duration_ms, bool stop_after,
                    float target) = 0;
  virtual bool is_playing(VoiceId voice) = 0;
};

// The SplitMix64 generator; its picks are the output modulo max(n, 1).
class SplitMix final : public rw_audio::stream::Pick {
 public:
  explicit SplitMix(std::uint64_t state = 0) : state(state) {}
  // One step over `state`: the next output.
  static std::uint64_t step(std::uint64_t& state);
  std::uint64_t next() { return step(state); }
  std::size_t pick(std::size_t n) override;

  std::uint64_t state;
};

// The playing track.
struct ActiveTrack {
  VoiceId handle = 0;
  std::int64_t zero_ms = 0;  // clock time of the track's position 0
  std::int64_t length_ms = 0;
  std::uint32_t track = 0;
  bool operator==(const ActiveTrack&) const = default;
};

class Director {
 public:
  Director(rw_audio::stream::StreamLibrary library, std::uint64_t seed)
      : library(std::move(library)), rng(seed) {}

  // One step at `now` (ms on the sound system's clock).
  void update(std::int64_t now, MusicIo& io);
  // Carries a transition plan out for track `track` of length `length_ms`;
  // `now_based` times the outgoing fades from now instead of from the playing
  // track's position 0.
  void apply(std::int64_t now, MusicIo& io, const rw_audio::stream::TransitionPlan& plan, bool now_based,
             std::uint32_t track, std::int64_t length_ms);

  std::optional<ActiveTrack> current;
  // After a track ends by itself nothing is selected before this time.
  std::optional<std::int64_t> quiet_until_ms;
  rw_audio::stream::StreamLibrary library;
  MusicState state;
  // A selection whose track is still loading: (track, interrupts).
  std::optional<std::pair<std::uint32_t, bool>> pending;
  SplitMix rng;
  // Before this time only an interrupting selection changes the music.
  std::int64_t next_change_ms = 0;
  // Before this time an update only notices the end of the playing track.
  std::int64_t next_update_ms = 0;
  // When a track of each type last started.
  std::map<std::string, std::int64_t, std::less<>> last_start;
};

}  // namespace rw_sound
