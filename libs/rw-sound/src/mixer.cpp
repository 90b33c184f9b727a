#include "rw/sound/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/core/text.hpp"

namespace rw_sound {

using rw_audio::playback::Vec3;
using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return b > kMaxU64 - a ? kMaxU64 : a + b; }

// Not finite → 0, else at least `minimum`.
float at_least(float v, float minimum) { return std::isfinite(v) ? std::max(v, minimum) : 0.0f; }

// Not finite → 0, else within -1..1.
float balance(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

float distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ⌊v⌋ as an index: negative (and not-a-number) gives 0, beyond the range the
// largest value.
std::uint64_t floor_index(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return kMaxU64;
  return static_cast<std::uint64_t>(v);
}

float sample_at(std::span<const std::int16_t> samples, std::uint64_t index) {
  return index < samples.size() ? static_cast<float>(samples[index]) / 32768.0f : 0.0f;
}

// Runs the voice's fade segments at clock `now`; true when a segment that
// stops the voice completed.
bool fade_step(Voice& voice, std::uint64_t now) {
  float level = voice.fade_level;
  bool stop = false;
  for (auto it = voice.fades.begin(); it != voice.fades.end();) {
    if (now < it->start) {
      ++it;
      continue;
    }
    if (!it->from) it->from = level;
    if (now >= it->end) {
      level = it->target;
      stop = stop || it->stop;
      it = voice.fades.erase(it);
    } else {
      const float from = *it->from;
      level = from + (it->target - from) *
                         (static_cast<float>(now - it->start) / static_cast<float>(it->end - it->start));
      ++it;
    }
  }
  voice.fade_level = level;
  return stop;
}

}  // namespace

std::string_view label(OutputLayout layout) {
  switch (layout) {
    case OutputLayout::TwoSpeakers: return "2 speakers";
    case OutputLayout::Headphones: return "Headphones";
    case OutputLayout::Surround: return "Surround";
    case OutputLayout::FourSpeakers: return "4 speakers";
  }
  return "2 speakers";
}

float StreamVolume::gain() const {
  const float g = volume * second * base * (use_speech ? speech : global);
  return std::isfinite(g) ? std::clamp(g, 0.0f, 1.0f) : 0.0f;
}

Mixer::Mixer(std::size_t max_voices, std::uint32_t sample_rate, float smooth)
    : max_voices_(max_voices), flat_cap_(max_voices / 2), sample_rate_(sample_rate), smooth_(smooth) {
  voices_.reserve(max_voices);
}

rw_core::Result<Mixer> Mixer::make(std::size_t max_voices, std::uint32_t sample_rate) {
  if (sample_rate < 8000 || sample_rate > 384000) {
    return Error(ErrorKind::Schema, cat("mixer: sample rate ", sample_rate, " is outside 8000..=384000"));
  }
  if (max_voices < 1 || max_voices > 1024) return Error(ErrorKind::Schema, "mixer: max_voices is outside 1..=1024");
  float seconds = rw_config::f32(rw_config::keys::audio::smooth_seconds);
  if (!(seconds >= 0.000001f)) seconds = 0.000001f;
  // A step above 1 would overshoot the target and make the smoother diverge:
  // the shortest time constant jumps straight to the target.
  const float smooth = std::min(1.0f / (static_cast<float>(sample_rate) * seconds), 1.0f);
  return Mixer(max_voices, sample_rate, smooth);
}

rw_core::Result<VoiceId> Mixer::play(const PlayRequest& request) {
  const auto& placement = request.placement;
  // Range gate and group suppression.
  if (placement && listener_) {
    const float dist = distance(placement->position, listener_->position());
    if (placement->rule.max_distance > 0.0f && dist > placement->rule.max_distance) {
      ++stats_.gate_far;
      return kNoVoice;
    }
    if (request.group) {
      auto same_group = [&](const Voice& v) { return v.group == request.group && !v.done && v.placement; };
      for (const Voice& v : voices_) {
        if (same_group(v) && dist >= distance(v.placement->position, listener_->position())) {
          ++stats_.suppressed;
          return kNoVoice;
        }
      }
      std::erase_if(voices_, same_group);
    }
  }
  // Positional cap: the oldest positional voice makes room.
  if (placement && world_cap) {
    std::size_t placed = 0;
    auto oldest = voices_.end();
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
      if (!it->placement) continue;
      ++placed;
      if (oldest == voices_.end() || it->start < oldest->start) oldest = it;
    }
    if (placed >= *world_cap) {
      if (oldest == voices_.end()) {
        ++stats_.refused;
        return Error(ErrorKind::Limit, "mixer: the 3D pool is empty but full");
      }
      voices_.erase(oldest);
      ++stats_.steals_3d;
    }
  }
  // Flat cap: flat voices are never stolen; music skips it.
  if (!placement && request.bus != kMusicBus) {
    const auto flat = std::count_if(voices_.begin(), voices_.end(),
                                    [](const Voice& v) { return !v.placement && v.bus != kMusicBus; });
    if (static_cast<std::size_t>(flat) >= flat_cap_) {
      ++stats_.refused;
      ++stats_.dropped_2d;
      return Error(ErrorKind::Limit, cat("mixer: all ", flat_cap_, " 2D channels are full"));
    }
  }
  // Overall cap: the first one-shot makes room.
  if (voices_.size() >= max_voices_) {
    auto victim = std::find_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return !v.looped && v.bus != kMusicBus; });
    if (victim == voices_.end()) {
      ++stats_.refused;
      return Error(ErrorKind::Limit, cat("mixer: ", max_voices_, " voices playing and none can be stolen"));
    }
    voices_.erase(victim);
    ++stats_.steals_one_shot;
  }

  Voice v{.group = request.group, .clip = request.clip};
  v.id = next_id_++;
  ++stats_.started;
  const std::uint64_t frames = request.clip.frames();
  v.cursor = static_cast<double>(request.start_offset);
  if (frames >= 1 && v.cursor >= static_cast<double>(frames)) {
    v.cursor = request.looped ? std::fmod(v.cursor, static_cast<double>(frames)) : static_cast<double>(frames);
  }
  v.step = static_cast<double>(request.clip.rate()) / static_cast<double>(sample_rate_);
  v.start = add_sat(clock_, request.delay);
  v.placement = request.placement;
  v.volume = at_least(request.volume, 0.0f);
  v.pan = balance(request.pan);
  v.bus_gain = request.bus < bus_gains_.size() ? bus_gains_[request.bus] : 1.0f;
  v.fade_level = at_least(request.fade_level, 0.0f);
  v.looped = request.looped;
  v.done = request.clip.samples().size() < request.clip.channels();
  v.bus = request.bus;
  v.target = target_for(v);
  v.gain = v.target;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

std::array<float, 2> Mixer::target_for(const Voice& voice) const {
  float a = 0.0f;
  if (voice.bus == kMusicBus) {
    a = voice.volume * stream_.volume * stream_.second * stream_.base *
        (stream_.use_speech ? stream_.speech : stream_.global);
    a = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
  } else {
    a = voice.volume * voice.bus_gain;
  }
  a *= master_;
  if (!voice.placement) {
    if (!std::isfinite(a)) return {0.0f, 0.0f};
    const float c = voice.bus == kMusicBus ? 0.0f : balance(voice.pan);
    return {std::min(1.0f - c, 1.0f) * a, std::min(1.0f + c, 1.0f) * a};
  }
  if (listener_) {
    const auto g = voice.placement->rule.gains(*listener_, voice.placement->position);
    const float p = balance(g.pan);
    return {std::sqrt((1.0f - p) * 0.5f) * g.gain * a, std::sqrt((1.0f + p) * 0.5f) * g.gain * a};
  }
  const float level = voice.placement->rule.volume * 0.70710677f * a;
  return {level, level};
}

void Mixer::retarget() {
  for (Voice& v : voices_) v.target = target_for(v);
}

void Mixer::set_listener(const rw_audio::playback::Listener& listener) {
  listener_ = listener;
  retarget();
}

void Mixer::set_bus_volume(std::uint8_t bus, float value) {
  const float v = at_least(value, 0.0f);
  if (bus < bus_gains_.size()) bus_gains_[bus] = v;
  if (bus == 2) stream_.speech = v;
  if (bus == kMusicBus) stream_.global = v;
  retarget();
}

void Mixer::set_master_volume(float value) {
  master_ = at_least(value, 0.0f);
  retarget();
}

void Mixer::set_stream_second_target(float value) {
  stream_.second_target = at_least(value, 0.0f);
  retarget();
}

void Mixer::refresh() { retarget(); }

void Mixer::fade(VoiceId voice, std::uint64_t delay, std::uint64_t duration, bool stop, float target) {
  std::size_t cap = rw_config::usize(rw_config::keys::audio::max_fades_per_voice);
  if (cap == 0) cap = 1;
  auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  const std::uint64_t start = add_sat(clock_, delay);
  if (it->fades.size() >= cap) it->fades.erase(it->fades.begin());
  it->fades.push_back(FadeSeg{std::nullopt, start, add_sat(start, duration), at_least(target, 0.0f), stop});
}

void Mixer::stop(VoiceId voice) {
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::stop_one_shots() {
  std::erase_if(voices_, [](const Voice& v) { return !v.looped && v.bus != kMusicBus; });
}

void Mixer::render(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  const std::uint64_t frames = out.size() / 2;
  if (frames >= 1) {
    const float s = at_least(stream_.second_target, 0.0f);
    const float d = 0.3f / static_cast<float>(sample_rate_);
    for (std::uint64_t i = 0; i < frames; ++i) {
      if (s > stream_.second) {
        stream_.second = std::min(stream_.second + d, s);
      } else if (stream_.second > s) {
        stream_.second = std::max(stream_.second - d, s);
      }
    }
  }
  for (Voice& v : voices_) {
    if (v.done) continue;
    const std::span<const std::int16_t> samples = v.clip.samples();
    const std::uint64_t clip_frames = v.clip.frames();
    const bool stereo = v.clip.channels() == 2;
    for (std::uint64_t j = 0; j < frames; ++j) {
      const std::uint64_t t = add_sat(clock_, j);
      if (t < v.start) continue;
      if (!v.fades.empty() && fade_step(v, t)) {
        v.done = true;
        break;
      }
      v.gain[0] += (v.target[0] - v.gain[0]) * smooth_;
      v.gain[1] += (v.target[1] - v.gain[1]) * smooth_;
      const std::uint64_t i0 = floor_index(v.cursor);
      const float frac = static_cast<float>(v.cursor - static_cast<double>(i0));
      const std::uint64_t i1 = i0 + 1 < clip_frames ? i0 + 1 : (v.looped ? 0 : i0);
      float left = 0.0f, right = 0.0f;
      if (stereo) {
        const float l0 = sample_at(samples, 2 * i0), l1 = sample_at(samples, 2 * i1);
        const float r0 = sample_at(samples, 2 * i0 + 1), r1 = sample_at(samples, 2 * i1 + 1);
        left = l0 + (l1 - l0) * frac;
        right = r0 + (r1 - r0) * frac;
      } else {
        const float s0 = sample_at(samples, i0), s1 = sample_at(samples, i1);
        left = right = s0 + (s1 - s0) * frac;
      }
      if (v.placement) left = right = (left + right) * 0.5f;
      out[2 * j] += left * v.gain[0] * v.fade_level;
      out[2 * j + 1] += right * v.gain[1] * v.fade_level;
      v.cursor += v.step;
      if (v.cursor >= static_cast<double>(clip_frames)) {
        if (clip_frames == 0 || !v.looped) {
          v.done = true;
          break;
        }
        v.cursor = std::fmod(v.cursor, static_cast<double>(clip_frames));
      }
    }
  }
  for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
  clock_ = add_sat(clock_, frames);
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

}  // namespace rw_sound
