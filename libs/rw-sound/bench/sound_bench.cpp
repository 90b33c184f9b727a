// Mixing and feeding speeds, each beside a reference run in the same
// iteration ("vs_ref" is our time over the reference's):
// - Mixer::render of 64 looping voices (32 positional mono at 22,050 Hz, 32
//   flat stereo at 44,100 Hz, half of them fading) into 2,048 stereo frames
//   at 48,000 Hz, beside a plain loop summing the same clips without
//   smoothing, fades or interpolation; "ms_per_call" is our time for one
//   chunk, which holds 42.7 ms of audio;
// - Feeder::feed of 4,096-frame stereo buffers from a 44,100 Hz mixer on a
//   48,000 Hz device, beside the direct path of a 48,000 Hz mixer;
// - CueTable::from_script over a generated 3,000-entry Data table with
//   comments, weights and ranges, beside a plain pass over the same text that
//   counts braces and quotes;
// - SoundSystem::clip_for of a cached cue, beside a std::map lookup of the
//   same key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <map>
#include <string>

#include "rw/sound/combat.hpp"
#include "rw/sound/device.hpp"
#include "rw/sound/system.hpp"
#include "rw/sound/mixer.hpp"
#include "paired.hpp"

namespace {

using namespace rw_sound;
using sound_bench::paired;
Clip tone(std::uint32_t rate, std::uint16_t channels, double hz) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(rate) * channels);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i / channels) * hz * 6.283185307 / rate));
  }
  return Clip::make(rate, channels, std::move(s)).value();
}

// The 64 voices of the render benchmark.
Mixer busy_mixer(std::uint32_t rate, std::vector<Clip>& clips) {
  Mixer m = Mixer::make(64, rate).value();
  m.set_listener(rw_audio::playback::Listener::make({0, 0, 0}, {0, 0, 1}, {0, 1, 0}).value());
  const rw_audio::playback::PositionalRule rule{10, 400, 1, rw_audio::playback::DistanceModel::Inverse};
  for (int i = 0; i < 64; ++i) {
    const bool positional = i < 32;
    clips.push_back(positional ? tone(22050, 1, 200 + i) : tone(44100, 2, 300 + i));
    PlayRequest r{.clip = clips.back()};
    r.looped = true;
    r.volume = 0.05f;
    r.start_offset = static_cast<std::uint64_t>(i) * 97;
    if (positional) r.placement = Placement{{static_cast<float>(i) - 16, 0, 20}, rule};
    const VoiceId id = m.play(r).value();
    if (i % 2 == 0) m.fade(id, 0, 1ull << 40, false, 0.0f);
  }
  return m;
}

void BM_MixerRender64Voices(benchmark::State& state) {
  std::vector<Clip> clips;
  Mixer m = busy_mixer(48000, clips);
  std::vector<float> out(2 * 2048);
  std::vector<float> plain(2 * 2048);
  std::vector<std::uint64_t> pos(clips.size(), 0);
  paired(
      state,
      [&] {
        m.render(out);
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        std::fill(plain.begin(), plain.end(), 0.0f);
        for (std::size_t v = 0; v < clips.size(); ++v) {
          const auto s = clips[v].samples();
          const std::size_t ch = clips[v].channels();
          const std::uint64_t frames = clips[v].frames();
          for (std::size_t j = 0; j < 2048; ++j) {
            const std::uint64_t f = (pos[v] + j) % frames;
            plain[2 * j] += static_cast<float>(s[f * ch]) * (0.05f / 32768);
            plain[2 * j + 1] += static_cast<float>(s[f * ch + ch - 1]) * (0.05f / 32768);
          }
          pos[v] += 2048;
        }
        benchmark::DoNotOptimize(plain.data());
      });
  state.counters["audio_ms_per_chunk"] = 2048.0 * 1000.0 / 48000.0;
}
BENCHMARK(BM_MixerRender64Voices)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

SharedMixer eight_voices(std::uint32_t rate) {
  Mixer m = Mixer::make(64, rate).value();
  for (int i = 0; i < 8; ++i) {
    PlayRequest r{.clip = tone(rate, 2, 220 + 30 * i)};
    r.looped = true;
    r.volume = 0.1f;
    (void)m.play(r).value();
  }
  return std::make_shared<LockedMixer>(std::move(m));
}

void BM_FeederResample44kTo48k(benchmark::State& state) {
  Feeder resampled(eight_voices(44100), std::make_shared<DeviceStats>(), 2, 44100, 48000);
  Feeder direct(eight_voices(48000), std::make_shared<DeviceStats>(), 2, 48000, 48000);
  std::vector<float> a(2 * 4096), b(2 * 4096);
  paired(
      state,
      [&] {
        resampled.feed(std::span<float>(a));
        benchmark::DoNotOptimize(a.data());
      },
      [&] {
        direct.feed(std::span<float>(b));
        benchmark::DoNotOptimize(b.data());
      });
}
BENCHMARK(BM_FeederResample44kTo48k)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);


std::string cue_script_text(int entries) {
  std::string text = "-- generated sound script\nlocal Data = {\n";
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    if (i % 10 == 0) text += "  -- group " + n + " = { File = \"old\" },\n";
    text += "  Cue_" + n + " = { File = { 2, \"hit_" + n + "_1-4\", \"miss_" + n + ".wav\" }, Volume = 0.8, FallOffMin = 10, FallOffMax = 90" +
            (i % 7 == 0 ? ", Atmo = 1" : "") + " },\n";
  }
  return text + "}\nreturn Data\n";
}

void BM_CueTableFromScript(benchmark::State& state) {
  const std::string text = cue_script_text(3000);
  std::size_t sink = 0;
  paired(
      state, [&] { sink += CueTable::from_script(text).size(); },
      [&] {
        std::size_t braces = 0, quotes = 0;
        for (char c : text) {
          braces += (c == '{' || c == '}');
          quotes += (c == '"');
        }
        benchmark::DoNotOptimize(braces + quotes);
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CueTableFromScript)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

// Serves one short clip for every cue.
class MemoryLoader final : public CueLoader {
 public:
  rw_core::Result<DecodedAudio> load(CueKind, std::string_view) override {
    DecodedAudio a;
    a.pcm.assign(2048, 1);
    a.frames = 1024;
    a.sample_rate = 22050;
    a.channels = 1;
    a.container = rw_audio::AudioContainer::Wav;
    return a;
  }
  std::vector<std::string> sources() const override { return {}; }
  rw_core::Result<DecodedAudio> load_pc(bool, std::string_view name) override { return load(CueKind::SpeechPc, name); }
  LoaderForker forker() override { return {}; }
  void set_speech_overlay(std::shared_ptr<const SpeechOverlay>) override {}
  std::vector<std::string> speech_choices() const override { return {}; }
};

void BM_ClipForCached(benchmark::State& state) {
  SoundSystem sound = SoundSystem::offline(SoundConfig{}, std::make_unique<MemoryLoader>(), {}).value();
  std::map<CueKey, int> plain;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "battle_hit_" + std::to_string(i);
    (void)sound.clip_for(CueKind::Sample, name).value();
    plain.emplace(CueKey{"sample", name}, i);
  }
  std::size_t sink = 0;
  paired(
      state,
      [&] {
        for (int k = 0; k < 1000; ++k) sink += sound.clip_for(CueKind::Sample, "Battle_Hit_117").value().frames();
      },
      [&] {
        for (int k = 0; k < 1000; ++k) sink += static_cast<std::size_t>(plain.find(CueKey{"sample", "battle_hit_117"})->second);
      });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ClipForCached)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
