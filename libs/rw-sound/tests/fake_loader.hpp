// A cue loader over decoded audio held in memory that records every load and
// can hold loads back (to test what happens before a background answer), and
// an offline sound system over it.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rw/sound/system.hpp"

namespace sound_test {

using namespace rw_sound;

struct FakeData {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, DecodedAudio> cues;  // by "category:name"
  std::vector<std::string> loads;
  bool hold = false;  // loads wait while set

  void release() {
    {
      std::lock_guard lock(mutex);
      hold = false;
    }
    released.notify_all();
  }
};

// `frames` frames of `channels` channels at `rate`.
inline DecodedAudio pcm(std::size_t frames, std::uint16_t channels = 1, std::uint32_t rate = 22050) {
  DecodedAudio audio;
  audio.pcm.assign(frames * channels * 2, 0x10);
  audio.frames = frames;
  audio.sample_rate = rate;
  audio.channels = channels;
  audio.container = rw_audio::AudioContainer::Wav;
  return audio;
}
inline DecodedAudio mono(std::size_t samples) { return pcm(samples); }

class FakeLoader final : public CueLoader {
 public:
  explicit FakeLoader(std::shared_ptr<FakeData> data) : data_(std::move(data)) {}

  rw_core::Result<DecodedAudio> load(CueKind kind, std::string_view name) override {
    return find(std::string(rw_audio::cues::display_name(kind)) + ":" + std::string(name));
  }
  std::vector<std::string> sources() const override { return {}; }
  rw_core::Result<DecodedAudio> load_pc(bool female, std::string_view name) override {
    return find(std::string(female ? "female:" : "male:") + std::string(name));
  }
  LoaderForker forker() override {
    return [data = data_] { return std::unique_ptr<CueLoader>(new FakeLoader(data)); };
  }
  void set_speech_overlay(std::shared_ptr<const SpeechOverlay>) override {}
  std::vector<std::string> speech_choices() const override { return {}; }

 private:
  rw_core::Result<DecodedAudio> find(const std::string& key) {
    std::unique_lock lock(data_->mutex);
    data_->loads.push_back(key);
    data_->released.wait(lock, [&] { return !data_->hold; });
    auto it = data_->cues.find(key);
    if (it == data_->cues.end()) return rw_core::Error(rw_core::ErrorKind::Io, "no cue " + key);
    return it->second;
  }
  std::shared_ptr<FakeData> data_;
};

struct Offline {
  std::shared_ptr<FakeData> data = std::make_shared<FakeData>();
  SoundSystem sound = make();

  SoundSystem make(rw_audio::stream::StreamLibrary library = {}) {
    auto s = SoundSystem::offline(SoundConfig{}, std::make_unique<FakeLoader>(data), std::move(library));
    EXPECT_TRUE(s.ok());
    return std::move(*s);
  }
  void add(const std::string& key, std::size_t samples = 16) { data->cues[key] = mono(samples); }
  std::size_t loads() {
    std::lock_guard lock(data->mutex);
    return data->loads.size();
  }
  std::optional<std::uint64_t> group_of(VoiceId id) {
    std::lock_guard lock(sound.mixer()->mutex);
    for (const Voice& v : sound.mixer()->mixer.voices())
      if (v.id == id) return v.group;
    return std::nullopt;
  }
};

}  // namespace sound_test
