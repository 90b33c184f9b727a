// The music I/O over the sound system: track loads on the caller's thread or
// on the "music-decode" thread, and the starts, fades and voice checks of the
// music bus.
#include <limits>
#include <mutex>

#include "rw/audio/cues.hpp"
#include "rw/sound/system.hpp"
#include "util/decode_thread.hpp"
#include "util/saturate.hpp"

namespace rw_sound {

namespace {

// max(ms, 0) × rate ÷ 1000 frames, the product saturating.
std::uint64_t frames_of(std::int64_t ms, std::uint32_t rate) {
  return saturate::mul(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)), rate) / 1000;
}

// The clip of a music file: its stem loaded as a stream cue.
std::optional<Clip> load_track(CueLoader& loader, std::string_view file) {
  const std::optional<std::string> stem = rw_audio::cues::cue_stem(file);
  if (!stem) return std::nullopt;
  auto audio = loader.load(CueKind::Stream, *stem);
  if (!audio.ok()) return std::nullopt;
  auto clip = Clip::from_decoded(*audio);
  if (!clip.ok()) return std::nullopt;
  return std::move(*clip);
}

TrackAnswer decode_track(CueLoader& loader, TrackRequest& request) {
  return TrackAnswer{request.track, load_track(loader, request.file)};
}

}  // namespace

std::uint64_t clip_length_ms(const Clip& clip) { return saturate::mul(clip.frames(), 1000) / clip.rate(); }

std::optional<std::uint64_t> Io::track_length_ms(std::uint32_t track, std::string_view file) {
  std::optional<Clip> clip = load_track(loader, file);
  if (!clip) return std::nullopt;
  const std::uint64_t length = clip_length_ms(*clip);
  loaded.insert_or_assign(track, std::move(*clip));
  return length;
}

TrackLoad Io::load_now(std::uint32_t track, std::string_view file) {
  const auto length = track_length_ms(track, file);
  return length ? TrackLoad::ready(*length) : TrackLoad::failed();
}

bool Io::start_thread() {
  LoaderForker maker = std::exchange(decoder.forker, nullptr);
  if (!maker) return false;
  auto channels = decode_thread::start<TrackRequest, TrackAnswer>("music-decode", std::move(maker), decode_track);
  if (!channels) return false;
  decoder.requests = std::move(channels->first);
  decoder.answers = std::move(channels->second);
  return true;
}

TrackLoad Io::track_load(std::uint32_t track, std::string_view file) {
  if (!decoder.enabled) return load_now(track, file);
  if (!decoder.requests && !start_thread()) return load_now(track, file);
  while (true) {
    auto got = decoder.answers->try_recv();
    if (!got) break;
    TrackAnswer& answer = *got.value;
    decoder.pending.erase(answer.track);
    if (answer.clip) {
      decoder.ready.insert_or_assign(answer.track, std::move(*answer.clip));
    } else {
      decoder.failed.insert(answer.track);
    }
  }
  if (decoder.failed.erase(track) > 0) return TrackLoad::failed();
  if (auto it = decoder.ready.find(track); it != decoder.ready.end()) {
    Clip clip = std::move(it->second);
    decoder.ready.erase(it);
    const std::uint64_t length = clip_length_ms(clip);
    loaded.insert_or_assign(track, std::move(clip));
    return TrackLoad::ready(length);
  }
  if (decoder.pending.contains(track)) return TrackLoad::loading();
  decoder.pending.insert(track);
  if (decoder.requests->send(TrackRequest{track, std::string(file)})) return TrackLoad::loading();
  decoder.pending.erase(track);
  return load_now(track, file);
}

std::optional<VoiceId> Io::start(const TrackStart& request) {
  auto it = loaded.find(request.track);
  if (it == loaded.end()) return std::nullopt;
  Clip clip = std::move(it->second);
  loaded.erase(it);
  std::lock_guard lock(mixer.mutex);
  Mixer& m = mixer.mixer;
  const std::uint32_t clip_rate = clip.rate();
  PlayRequest play{.clip = std::move(clip),
                   .delay = frames_of(request.delay_ms, m.sample_rate()),
                   .start_offset = frames_of(request.skip_ms, clip_rate),
                   .volume = request.volume,
                   .fade_level = request.level,
                   .bus = kMusicBus};
  auto voice = m.play(play);
  if (!voice.ok()) return std::nullopt;
  for (const TimedFade& fade : request.fades) {
    m.fade(*voice, frames_of(saturate::add(fade.at_ms, request.delay_ms), m.sample_rate()),
           frames_of(fade.duration_ms, m.sample_rate()), false, fade.target);
  }
  return *voice;
}

void Io::fade(VoiceId voice, std::int64_t delay_ms, std::int64_t duration_ms, bool stop_after, float target) {
  std::lock_guard lock(mixer.mutex);
  Mixer& m = mixer.mixer;
  m.fade(voice, frames_of(delay_ms, m.sample_rate()), frames_of(duration_ms, m.sample_rate()), stop_after, target);
}

bool Io::is_playing(VoiceId voice) {
  std::lock_guard lock(mixer.mutex);
  for (const Voice& v : mixer.mixer.voices()) {
    if (v.id == voice) return !v.done;
  }
  return false;
}

}  // namespace rw_sound
