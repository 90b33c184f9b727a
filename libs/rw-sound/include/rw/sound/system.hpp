// The one object through which the game front plays sound: the mixer shared
// with the device output, the device watch, the cue loader with its clip
// cache and background decoding, and the music.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/audio/playback.hpp"
#include "rw/audio/stream.hpp"
#include "rw/core/channel.hpp"
#include "rw/core/result.hpp"
#include "rw/sound/clip.hpp"
#include "rw/sound/combat.hpp"
#include "rw/sound/loader.hpp"
#include "rw/sound/mixer.hpp"
#include "rw/sound/music.hpp"
#include "rw/sound/ui.hpp"
#include "rw/sound/watch.hpp"
#include "rw/sound/work.hpp"

namespace rw_audio::spatial {
class CueSpatial;
}

namespace rw_sound {

using rw_audio::playback::Vec3;

struct SoundConfig {
  std::size_t max_voices = 64;
  std::uint64_t seed = 0x5F5F0001;
  std::uint32_t sample_rate = 44100;

  // From the tuning values: the voice cap within 1..=1024, the rate within
  // 8000..=384000.
  static SoundConfig defaults();
  // The configuration of these tuned values, clamped as above.
  static SoundConfig clamped(std::int64_t max_voices, std::int64_t sample_rate);
};

// A mixed sample as a 16-bit value: times 32767, rounded half away from
// zero, clamped to -32768..=32767; not-a-number gives 0.
std::int16_t sample_to_i16(float sample);

// The category text of a kind ("speech_pc_female"/"speech_pc_male" for the
// player character's voice) and its bus.
std::string_view category_of(CueKind kind, bool pc_female);
std::uint8_t bus_of(CueKind kind);
// Trimmed of white space, ASCII letters lower-cased.
std::string normalise_cue(std::string_view name);

using CueKey = std::pair<std::string, std::string>;

// One clip of the cache.
struct Cached {
  Clip clip;
  std::uint64_t bytes = 0;
  std::uint64_t last_use = 0;
};

// A background cue request and its answer. The request carries the speech
// overlay in force when it was made, so background speech follows the chosen
// language like foreground speech.
struct CueRequest {
  std::string name;
  CueKind kind = CueKind::Sample;
  bool pc_female = false;
  std::shared_ptr<const SpeechOverlay> overlay;
};
struct CueAnswer {
  std::string name;
  bool pc_female = false;
  CueKind kind = CueKind::Sample;
  std::optional<Clip> clip;
};

struct CueDecoder {
  std::optional<rw_core::Sender<CueRequest>> requests;
  std::optional<rw_core::Receiver<CueAnswer>> answers;
  LoaderForker forker;
  bool enabled = false;
};

// A music track to load in the background, and the answer.
struct TrackRequest {
  std::uint32_t track = 0;
  std::string file;
};
struct TrackAnswer {
  std::uint32_t track = 0;
  std::optional<Clip> clip;
};

// The background music decoder's data; its "music-decode" thread starts at
// the first track load that needs it (only with a device).
struct MusicDecoder {
  std::optional<rw_core::Sender<TrackRequest>> requests;
  std::optional<rw_core::Receiver<TrackAnswer>> answers;
  LoaderForker forker;
  // Sent and not yet answered.
  std::set<std::uint32_t> pending;
  // Answered and not yet taken.
  std::map<std::uint32_t, Clip> ready;
  // Failed and not yet reported.
  std::set<std::uint32_t> failed;
  bool enabled = false;
};

// The director's way to the tracks, made for one update over the sound
// system's mixer, cue loader and music decoder. A track loaded during the
// update and not started in it is dropped with it.
class Io final : public MusicIo {
 public:
  Io(LockedMixer& mixer, CueLoader& loader, MusicDecoder& decoder) : mixer(mixer), loader(loader), decoder(decoder) {}

  std::optional<std::uint64_t> track_length_ms(std::uint32_t track, std::string_view file) override;
  TrackLoad track_load(std::uint32_t track, std::string_view file) override;
  std::optional<VoiceId> start(const TrackStart& request) override;
  void fade(VoiceId voice, std::int64_t delay_ms, std::int64_t duration_ms, bool stop_after, float target) override;
  bool is_playing(VoiceId voice) override;

  LockedMixer& mixer;
  CueLoader& loader;
  MusicDecoder& decoder;
  // Loaded during this update and not yet started.
  std::map<std::uint32_t, Clip> loaded;

 private:
  TrackLoad load_now(std::uint32_t track, std::string_view file);
  bool start_thread();
};

// Whole milliseconds of a clip: frames × 1000 (saturating) ÷ rate.
std::uint64_t clip_length_ms(const Clip& clip);

class SoundSystem {
 public:
  static constexpr std::uint64_t kCacheBudget = 33'554'432;

  static rw_core::Result<SoundSystem> with_device(const SoundConfig& config, std::unique_ptr<CueLoader> loader,
                                                  rw_audio::stream::StreamLibrary library);
  static rw_core::Result<SoundSystem> offline(const SoundConfig& config, std::unique_ptr<CueLoader> loader,
                                              rw_audio::stream::StreamLibrary library);
  // Over a guard already made (the device path and its tests).
  static SoundSystem assemble(const SoundConfig& config, SharedMixer mixer, std::optional<DeviceGuard> guard,
                              std::unique_ptr<CueLoader> loader, rw_audio::stream::StreamLibrary library);

  SoundSystem(SoundSystem&&) noexcept;
  SoundSystem& operator=(SoundSystem&&) noexcept;
  ~SoundSystem();

  // Once per window frame with the frame's duration.
  void update(std::chrono::nanoseconds dt);
  // Offline: the next mixed audio as interleaved stereo 16-bit samples.
  void render_i16(std::span<std::int16_t> out);

  rw_core::Result<VoiceId> play_cue(CueKind kind, std::string_view name);
  rw_core::Result<VoiceId> play_cue_flat(CueKind kind, std::string_view name, float volume, float pan);
  rw_core::Result<VoiceId> play_cue_looped(CueKind kind, std::string_view name);
  rw_core::Result<VoiceId> play_cue_at_voiced(CueKind kind, std::string_view name, Vec3 position,
                                              const rw_audio::spatial::CueSpatial& spatial, bool looped,
                                              std::uint8_t bus);
  rw_core::Result<std::optional<VoiceId>> play_script_cue(const CueTable& table, std::string_view name,
                                                          Vec3 position, bool looped);
  rw_core::Result<std::optional<VoiceId>> play_battle(const CueTable& table, std::string_view name, Vec3 position);
  rw_core::Result<std::optional<VoiceId>> play_place_loop(const CueTable& table, std::string_view name,
                                                          Vec3 position);
  rw_core::Result<std::optional<VoiceId>> play_step(const CueTable& table, std::string_view figure, bool walk,
                                                    Vec3 position);
  rw_core::Result<std::optional<VoiceId>> play_work(const CueTable& table, WorkCue cue, Vec3 position);
  rw_core::Result<VoiceId> play_env_loop(std::string_view name);
  rw_core::Result<VoiceId> play_env_one_shot(std::string_view name, float volume, float pan);
  rw_core::Result<VoiceId> play_ui(UiCue cue);

  // Like play_cue, but a clip not cached is loaded on the "cue-decode"
  // thread (with a device); its answer comes through poll_cue.
  rw_core::Result<std::optional<VoiceId>> request_cue(CueKind kind, std::string_view name);
  std::optional<std::pair<std::string, rw_core::Result<VoiceId>>> poll_cue();

  // The clip cache.
  rw_core::Result<Clip> clip_for(CueKind kind, std::string_view name);
  void cache_insert(const CueKey& key, Clip clip);
  void cache_trim();

  // Voices and mixer settings; each locks the mixer for the call.
  void stop(VoiceId voice);
  bool is_playing(VoiceId voice);
  void set_master_volume(float v);
  float master_volume();
  void set_sfx_volume(float v);
  void set_env_volume(float v);
  void set_speech_volume(float v);
  void set_music_volume(float v);
  StreamVolume stream_volume();
  void set_output_layout(OutputLayout layout);
  OutputLayout output_layout();
  void set_listener(const rw_audio::playback::Listener& listener);
  void set_world_voice_cap(std::optional<std::size_t> cap);
  std::optional<std::size_t> world_voice_cap();
  std::size_t flat_voice_cap();
  std::size_t voice_count();
  VoiceStats voice_stats();
  std::uint32_t sample_rate();
  // (positional voices, flat voices not on the music bus).
  std::pair<std::size_t, std::size_t> pool_counts();

  // Bookkeeping and hand-offs.
  std::vector<std::pair<std::string, std::string>> take_missing_cues();
  std::vector<std::string> loaded_sources() const { return loader_->sources(); }
  void set_speech_overlay(std::shared_ptr<const SpeechOverlay> overlay);
  void set_music_state(MusicState state);
  void push_music_event(rw_audio::stream::MusicEvent event);
  const MusicState& music_state() const;
  // The music director, and the music I/O an update hands it.
  Director& director() { return *director_; }
  Io music_io() { return Io(*mixer_, *loader_, music_decoder_); }

  // Log texts; the owner takes them after each update.
  std::vector<std::string> notes;
  // Set while a map's game music plays: positional cues use the standard
  // camera's fall-off.
  bool standard_camera = false;
  // Chooses the female voice folder for the player character's lines.
  bool pc_female = false;

  std::uint64_t clock_ms() const { return clock_ms_; }
  std::uint64_t cache_bytes() const { return cache_bytes_; }
  std::uint64_t cache_hits() const { return cache_hits_; }
  std::uint64_t cache_inserts() const { return cache_inserts_; }
  std::uint64_t cache_budget = kCacheBudget;
  const std::map<CueKey, Cached>& cache() const { return cache_; }
  const std::optional<DeviceGuard>& device_guard() const { return device_guard_; }
  DeviceGuard* device_guard_mut() { return device_guard_ ? &*device_guard_ : nullptr; }
  const SharedMixer& mixer() const { return mixer_; }
  const CueDecoder& cue_decoder() const { return cue_decoder_; }
  const MusicDecoder& music_decoder() const { return music_decoder_; }
  std::uint64_t pick_state() const { return pick_state_; }
  void set_pick_state(std::uint64_t state) { pick_state_ = state; }

 private:
  SoundSystem() = default;

  CueKey key_of(CueKind kind, std::string_view name, bool pc_female) const;
  rw_core::Result<VoiceId> play_flat(CueKind kind, std::string_view name, float volume, float pan, bool looped);
  rw_core::Result<VoiceId> play_clip(const Clip& clip, CueKind kind);
  void note_missing(CueKind kind, std::string_view name);
  bool start_cue_thread();

  SharedMixer mixer_;
  std::optional<DeviceGuard> device_guard_;
  std::unique_ptr<CueLoader> loader_;
  std::shared_ptr<const SpeechOverlay> overlay_;
  CueDecoder cue_decoder_;
  MusicDecoder music_decoder_;
  std::map<CueKey, Cached> cache_;
  std::uint64_t cache_bytes_ = 0;
  std::uint64_t cache_hits_ = 0;
  std::uint64_t cache_inserts_ = 0;
  std::uint64_t cache_clock_ = 0;
  std::unique_ptr<Director> director_;
  unsigned __int128 elapsed_ = 0;
  std::uint64_t clock_ms_ = 0;
  std::uint64_t pick_state_ = 0;
  std::set<std::pair<std::string, std::string>> missing_;
  std::map<CueKey, std::uint64_t> cue_groups_;
  std::uint64_t last_group_ = 0;
};

}  // namespace rw_sound
