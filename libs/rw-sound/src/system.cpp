// The sound system: creation on a device or offline, the frame update, the
// play operations, the clip cache and the background cue decoder.
#include "rw/sound/system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rw/audio/spatial.hpp"
#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/core/text.hpp"
#include "rw/core/unicode_space.hpp"
#include "rw/sound/device.hpp"
#include "rw/sound/footsteps.hpp"
#include "rw/sound/spatial.hpp"
#include "util/decode_thread.hpp"

namespace rw_sound {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }
void bump(std::uint64_t& counter) { counter = sat_add(counter, 1); }

bool is_speech_category(std::string_view category) { return category.starts_with("speech"); }

}  // namespace

SoundConfig SoundConfig::clamped(std::int64_t max_voices, std::int64_t sample_rate) {
  SoundConfig config;
  config.max_voices = static_cast<std::size_t>(std::clamp<std::int64_t>(max_voices, 1, 1024));
  config.sample_rate = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sample_rate, 8000, 384000));
  return config;
}

SoundConfig SoundConfig::defaults() {
  return clamped(rw_config::integer(rw_config::keys::audio::max_voices),
                 rw_config::integer(rw_config::keys::audio::sample_rate));
}

std::int16_t sample_to_i16(float sample) {
  if (std::isnan(sample)) return 0;
  float v = sample * 32767.0f;
  v += std::copysign(0.49999997f, v);
  v = std::trunc(v);
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(v);
}

std::string_view category_of(CueKind kind, bool pc_female) {
  if (kind == CueKind::SpeechPc) return pc_female ? "speech_pc_female" : "speech_pc_male";
  return rw_audio::cues::display_name(kind);
}

std::uint8_t bus_of(CueKind kind) {
  switch (kind) {
    case CueKind::Environment: return 1;
    case CueKind::Speech:
    case CueKind::SpeechPc:
    case CueKind::SpeechMessage: return 2;
    case CueKind::Sample:
    case CueKind::Ui:
    case CueKind::Stream: break;
  }
  return 0;
}

std::string normalise_cue(std::string_view name) {
  return rw_core::ascii_lower(rw_core::trim_unicode_space(name));
}

// ---- creation ---------------------------------------------------------------

SoundSystem::SoundSystem(SoundSystem&&) noexcept = default;
SoundSystem& SoundSystem::operator=(SoundSystem&&) noexcept = default;
SoundSystem::~SoundSystem() = default;

SoundSystem SoundSystem::assemble(const SoundConfig& config, SharedMixer mixer, std::optional<DeviceGuard> guard,
                                  std::unique_ptr<CueLoader> loader, rw_audio::stream::StreamLibrary library) {
  SoundSystem s;
  s.mixer_ = std::move(mixer);
  s.loader_ = std::move(loader);
  if (guard) {
    s.music_decoder_.forker = s.loader_->forker();
    s.music_decoder_.enabled = true;
    s.cue_decoder_.forker = s.loader_->forker();
    s.cue_decoder_.enabled = true;
  }
  s.device_guard_ = std::move(guard);
  s.director_ = std::make_unique<Director>(std::move(library), config.seed);
  s.pick_state_ = config.seed ^ 0x534E44504943ULL;
  return s;
}

Result<SoundSystem> SoundSystem::with_device(const SoundConfig& config, std::unique_ptr<CueLoader> loader,
                                             rw_audio::stream::StreamLibrary library) {
  auto probed = device::probe();
  if (!probed.ok()) return std::move(probed).error();
  auto mixer = Mixer::make(config.max_voices, probed->sample_rate);
  if (!mixer.ok()) return std::move(mixer).error();
  auto shared = std::make_shared<LockedMixer>(std::move(*mixer));
  auto output = DeviceOutput::start(*probed, shared);
  if (!output.ok()) return std::move(output).error();
  std::string description = output->description();
  DeviceGuard guard(DeviceOutput::into_open(std::move(*output)), std::make_unique<DeviceBackend>(), shared,
                    DeviceGuard::Clock::now());
  SoundSystem s = assemble(config, std::move(shared), std::move(guard), std::move(loader), std::move(library));
  s.notes.push_back(cat("sound: output device ", description));
  return s;
}

Result<SoundSystem> SoundSystem::offline(const SoundConfig& config, std::unique_ptr<CueLoader> loader,
                                         rw_audio::stream::StreamLibrary library) {
  auto mixer = Mixer::make(config.max_voices, config.sample_rate);
  if (!mixer.ok()) return std::move(mixer).error();
  return assemble(config, std::make_shared<LockedMixer>(std::move(*mixer)), std::nullopt, std::move(loader),
                  std::move(library));
}

// ---- frame ------------------------------------------------------------------

void SoundSystem::update(std::chrono::nanoseconds dt) {
  const bool live = !device_guard_ || (device_guard_->stream() && device_guard_->live());
  if (live) {
    const auto add = static_cast<unsigned __int128>(std::max<std::int64_t>(dt.count(), 0));
    const auto max = ~static_cast<unsigned __int128>(0);
    elapsed_ = elapsed_ > max - add ? max : elapsed_ + add;
    const unsigned __int128 ms = elapsed_ / 1'000'000;
    const auto cap = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    clock_ms_ = static_cast<std::uint64_t>(ms > cap ? cap : ms);
  }
  if (device_guard_) {
    device_guard_->tick(DeviceGuard::Clock::now());
    for (std::string& text : device_guard_->notes) notes.push_back(std::move(text));
    device_guard_->notes.clear();
    std::optional<std::uint64_t> gap = std::exchange(device_guard_->gap, std::nullopt);
    if (gap && *gap > 1500) {
      {
        std::lock_guard lock(mixer_->mutex);
        mixer_->mixer.stop_one_shots();
      }
      char seconds[64];
      std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(*gap) / 1000.0);
      notes.push_back(cat("sound: the one-shots queued during the ", seconds, " s silence are dropped"));
    }
  }
  if (!live) return;
  {
    std::lock_guard lock(mixer_->mutex);
    mixer_->mixer.refresh();
  }
  Io io = music_io();
  director_->update(static_cast<std::int64_t>(clock_ms_), io);
}

void SoundSystem::render_i16(std::span<std::int16_t> out) {
  std::vector<float> buffer(out.size(), 0.0f);
  {
    std::lock_guard lock(mixer_->mutex);
    mixer_->mixer.render(buffer);
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample_to_i16(buffer[i]);
}

// ---- playing ----------------------------------------------------------------

CueKey SoundSystem::key_of(CueKind kind, std::string_view name, bool female) const {
  return {std::string(category_of(kind, female)), normalise_cue(name)};
}

Result<VoiceId> SoundSystem::play_clip(const Clip& clip, CueKind kind) {
  PlayRequest request{.clip = clip, .bus = bus_of(kind)};
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.play(request);
}

Result<VoiceId> SoundSystem::play_flat(CueKind kind, std::string_view name, float volume, float pan, bool looped) {
  auto clip = clip_for(kind, name);
  if (!clip.ok()) return std::move(clip).error();
  PlayRequest request{
      .clip = std::move(*clip), .volume = volume, .pan = pan, .looped = looped, .bus = bus_of(kind)};
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.play(request);
}

Result<VoiceId> SoundSystem::play_cue(CueKind kind, std::string_view name) {
  return play_flat(kind, name, 1.0f, 0.0f, false);
}
Result<VoiceId> SoundSystem::play_cue_flat(CueKind kind, std::string_view name, float volume, float pan) {
  return play_flat(kind, name, volume, pan, false);
}
Result<VoiceId> SoundSystem::play_cue_looped(CueKind kind, std::string_view name) {
  return play_flat(kind, name, 1.0f, 0.0f, true);
}

Result<VoiceId> SoundSystem::play_cue_at_voiced(CueKind kind, std::string_view name, Vec3 position,
                                                const rw_audio::spatial::CueSpatial& spatial, bool looped,
                                                std::uint8_t bus) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    return Error(ErrorKind::Schema, "play_cue_at: position must be finite");
  }
  auto clip = clip_for(kind, name);
  if (!clip.ok()) return std::move(clip).error();
  CueKey key = key_of(kind, name, pc_female);
  auto group = cue_groups_.find(key);
  if (group == cue_groups_.end()) {
    bump(last_group_);
    group = cue_groups_.emplace(std::move(key), last_group_).first;
  }
  PlayRequest request{.group = group->second,
                      .clip = std::move(*clip),
                      .placement = Placement{position, spatial::rule_for(spatial, standard_camera)},
                      .looped = looped,
                      .bus = bus};
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.play(request);
}

Result<std::optional<VoiceId>> SoundSystem::play_script_cue(const CueTable& table, std::string_view name,
                                                            Vec3 position, bool looped) {
  const CueDef* def = table.get(name);
  if (!def || def->volume <= 0.0f || def->files.empty()) return std::optional<VoiceId>{};
  auto spatial = rw_audio::spatial::CueSpatial::make(def->volume, def->fall_off_min, def->fall_off_max);
  if (!spatial.ok()) return std::move(spatial).error();
  const std::size_t count = def->files.size();
  const std::size_t first = static_cast<std::size_t>(SplitMix::step(pick_state_) % count);
  std::optional<Error> last;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string& file = def->files[(first + k) % count];
    if (file.find("silence") != std::string::npos) return std::optional<VoiceId>{};
    auto voice = play_cue_at_voiced(CueKind::Sample, file, position, *spatial, looped, def->atmo ? 1 : 0);
    if (voice.ok()) return std::optional<VoiceId>{*voice};
    last = std::move(voice).error();
  }
  return std::move(*last);
}

Result<std::optional<VoiceId>> SoundSystem::play_battle(const CueTable& table, std::string_view name, Vec3 position) {
  return play_script_cue(table, name, position, false);
}
Result<std::optional<VoiceId>> SoundSystem::play_place_loop(const CueTable& table, std::string_view name,
                                                            Vec3 position) {
  return play_script_cue(table, name, position, true);
}
Result<std::optional<VoiceId>> SoundSystem::play_step(const CueTable& table, std::string_view figure, bool walk,
                                                      Vec3 position) {
  return play_script_cue(table, footstep_cue(figure, walk), position, false);
}
Result<std::optional<VoiceId>> SoundSystem::play_work(const CueTable& table, WorkCue cue, Vec3 position) {
  // A cue without a known name plays nothing.
  if (cue.cue().empty()) return std::optional<VoiceId>{};
  return play_script_cue(table, cue.cue(), position, false);
}
Result<VoiceId> SoundSystem::play_env_loop(std::string_view name) {
  return play_cue_looped(CueKind::Environment, name);
}
Result<VoiceId> SoundSystem::play_env_one_shot(std::string_view name, float volume, float pan) {
  return play_cue_flat(CueKind::Environment, name, volume, pan);
}
Result<VoiceId> SoundSystem::play_ui(UiCue cue) {
  // The unnamed cues have no file: they play nothing, as a refused request.
  if (cue.name().empty()) return kNoVoice;
  return play_cue(CueKind::Ui, cue.name());
}

// ---- the clip cache ---------------------------------------------------------

void SoundSystem::note_missing(CueKind kind, std::string_view name) {
  missing_.emplace(std::string(rw_audio::cues::display_name(kind)), std::string(rw_core::trim_unicode_space(name)));
}

Result<Clip> SoundSystem::clip_for(CueKind kind, std::string_view name) {
  CueKey key = key_of(kind, name, pc_female);
  bump(cache_clock_);
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.last_use = cache_clock_;
    bump(cache_hits_);
    return it->second.clip;
  }
  auto audio = kind == CueKind::SpeechPc ? loader_->load_pc(pc_female, name) : loader_->load(kind, name);
  if (audio.ok()) {
    auto clip = Clip::from_decoded(*audio);
    if (!clip.ok()) {
      note_missing(kind, name);
      return std::move(clip).error();
    }
    cache_insert(key, *clip);
    return std::move(*clip);
  }
  note_missing(kind, name);
  std::string_view fallback;
  switch (kind) {
    case CueKind::Ui: fallback = "dummy_silence.wav"; break;
    case CueKind::Sample:
    case CueKind::Environment: fallback = "dummy_silence"; break;
    default: return std::move(audio).error();
  }
  CueKey silent{std::string(category_of(kind, pc_female)), std::string(fallback)};
  bump(cache_clock_);
  if (auto it = cache_.find(silent); it != cache_.end()) {
    it->second.last_use = cache_clock_;
    bump(cache_hits_);
    return it->second.clip;
  }
  auto quiet = loader_->load(kind, fallback);
  if (!quiet.ok()) return std::move(audio).error();
  auto clip = Clip::from_decoded(*quiet);
  if (!clip.ok()) return std::move(audio).error();
  cache_insert(silent, *clip);
  return std::move(*clip);
}

void SoundSystem::cache_insert(const CueKey& key, Clip clip) {
  bump(cache_clock_);
  const std::uint64_t stamp = cache_clock_;
  const std::uint64_t bytes = sat_add(clip.samples().size(), clip.samples().size());
  if (auto it = cache_.find(key); it != cache_.end()) {
    cache_bytes_ = sat_sub(cache_bytes_, it->second.bytes);
    cache_.erase(it);
  }
  cache_bytes_ = sat_add(cache_bytes_, bytes);
  bump(cache_inserts_);
  cache_.insert_or_assign(key, Cached{std::move(clip), bytes, stamp});
  cache_trim();
}

void SoundSystem::cache_trim() {
  while (cache_bytes_ > cache_budget && !cache_.empty()) {
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    cache_bytes_ = sat_sub(cache_bytes_, oldest->second.bytes);
    cache_.erase(oldest);
  }
}

// ---- background decoding ----------------------------------------------------

namespace {

// One cue request on the "cue-decode" thread.
CueAnswer decode_cue(CueLoader& loader, CueRequest& request) {
  loader.set_speech_overlay(request.overlay);
  auto audio = request.kind == CueKind::SpeechPc ? loader.load_pc(request.pc_female, request.name)
                                                 : loader.load(request.kind, request.name);
  std::optional<Clip> clip;
  if (audio.ok()) {
    if (auto made = Clip::from_decoded(*audio); made.ok()) clip = std::move(*made);
  }
  return CueAnswer{std::move(request.name), request.pc_female, request.kind, std::move(clip)};
}

}  // namespace

bool SoundSystem::start_cue_thread() {
  LoaderForker maker = std::exchange(cue_decoder_.forker, nullptr);
  if (!maker) return false;
  auto channels = decode_thread::start<CueRequest, CueAnswer>("cue-decode", std::move(maker), decode_cue);
  if (!channels) return false;
  cue_decoder_.requests = std::move(channels->first);
  cue_decoder_.answers = std::move(channels->second);
  return true;
}

Result<std::optional<VoiceId>> SoundSystem::request_cue(CueKind kind, std::string_view name) {
  auto at_once = [&]() -> Result<std::optional<VoiceId>> {
    auto voice = play_cue(kind, name);
    if (!voice.ok()) return std::move(voice).error();
    return std::optional<VoiceId>{*voice};
  };
  if (!cue_decoder_.enabled || cache_.contains(key_of(kind, name, pc_female))) return at_once();
  if (!cue_decoder_.requests && !start_cue_thread()) return at_once();
  if (!cue_decoder_.requests->send(CueRequest{std::string(name), kind, pc_female, overlay_})) return at_once();
  return std::optional<VoiceId>{};
}

std::optional<std::pair<std::string, Result<VoiceId>>> SoundSystem::poll_cue() {
  if (!cue_decoder_.answers) return std::nullopt;
  auto got = cue_decoder_.answers->try_recv();
  if (!got) return std::nullopt;
  CueAnswer& answer = *got.value;
  if (answer.clip) {
    cache_insert(key_of(answer.kind, answer.name, answer.pc_female), *answer.clip);
    auto voice = play_clip(*answer.clip, answer.kind);
    return std::make_pair(std::move(answer.name), std::move(voice));
  }
  note_missing(answer.kind, answer.name);
  Error error(ErrorKind::Io,
              cat(rw_audio::cues::display_name(answer.kind), " cue '", answer.name, "' could not be loaded"));
  return std::make_pair(std::move(answer.name), Result<VoiceId>(std::move(error)));
}

// ---- voices and settings ----------------------------------------------------

void SoundSystem::stop(VoiceId voice) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.stop(voice);
}

bool SoundSystem::is_playing(VoiceId voice) { return music_io().is_playing(voice); }

void SoundSystem::set_master_volume(float v) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_master_volume(v);
}
float SoundSystem::master_volume() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.master();
}
void SoundSystem::set_sfx_volume(float v) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_bus_volume(0, v);
}
void SoundSystem::set_env_volume(float v) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_bus_volume(1, v);
}
void SoundSystem::set_speech_volume(float v) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_bus_volume(2, v);
}
void SoundSystem::set_music_volume(float v) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_bus_volume(kMusicBus, v);
}
StreamVolume SoundSystem::stream_volume() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.stream();
}
void SoundSystem::set_output_layout(OutputLayout layout) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.layout = layout;
}
OutputLayout SoundSystem::output_layout() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.layout;
}
void SoundSystem::set_listener(const rw_audio::playback::Listener& listener) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_listener(listener);
}
void SoundSystem::set_world_voice_cap(std::optional<std::size_t> cap) {
  if (cap && *cap == 0) cap = 1;
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.world_cap = cap;
}
std::optional<std::size_t> SoundSystem::world_voice_cap() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.world_cap;
}
std::size_t SoundSystem::flat_voice_cap() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.flat_cap();
}
std::size_t SoundSystem::voice_count() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.voices().size();
}
VoiceStats SoundSystem::voice_stats() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.stats();
}
std::uint32_t SoundSystem::sample_rate() {
  std::lock_guard lock(mixer_->mutex);
  return mixer_->mixer.sample_rate();
}
std::pair<std::size_t, std::size_t> SoundSystem::pool_counts() {
  std::lock_guard lock(mixer_->mutex);
  std::pair<std::size_t, std::size_t> counts{0, 0};
  for (const Voice& v : mixer_->mixer.voices()) {
    if (v.placement) {
      ++counts.first;
    } else if (v.bus != kMusicBus) {
      ++counts.second;
    }
  }
  return counts;
}

// ---- bookkeeping ------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> SoundSystem::take_missing_cues() {
  std::vector<std::pair<std::string, std::string>> out(missing_.begin(), missing_.end());
  missing_.clear();
  return out;
}

void SoundSystem::set_speech_overlay(std::shared_ptr<const SpeechOverlay> overlay) {
  loader_->set_speech_overlay(overlay);
  overlay_ = std::move(overlay);
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (is_speech_category(it->first.first)) {
      cache_bytes_ = sat_sub(cache_bytes_, it->second.bytes);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(missing_, [](const auto& pair) { return is_speech_category(pair.first); });
}

void SoundSystem::set_music_state(MusicState state) {
  std::vector<rw_audio::stream::MusicEvent> events = std::move(director_->state.events);
  events.insert(events.end(), state.events.begin(), state.events.end());
  state.events = std::move(events);
  const float target = state.in_game || state.in_movie ? 0.5f : 1.0f;
  director_->state = std::move(state);
  std::lock_guard lock(mixer_->mutex);
  mixer_->mixer.set_stream_second_target(target);
}

void SoundSystem::push_music_event(rw_audio::stream::MusicEvent event) { director_->state.events.push_back(event); }

const MusicState& SoundSystem::music_state() const { return director_->state; }

}  // namespace rw_sound
