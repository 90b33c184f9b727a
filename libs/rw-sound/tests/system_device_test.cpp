// The sound system over a device guard whose output the test scripts: the
// clock waits for a confirmed output, the silence rule, and background cue
// decoding on the "cue-decode" thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "rw/platform/testkit/disk_audio.hpp"
#include "rw/sound/system.hpp"
#include "sound_fixture.hpp"

namespace {

using namespace rw_sound;
using namespace std::chrono_literals;
using sound_test::GameFolder;
using sound_test::wav;
using testing::ElementsAre;

class SilentHandle final : public OutputHandle {
 public:
  bool has_failed() const override { return false; }
  OutputReport report() const override { return {}; }
};

class NoBackend final : public OutputBackend {
 public:
  rw_core::Result<OpenStream> open(const SharedMixer&) override {
    return rw_core::Error(rw_core::ErrorKind::Io, "no default audio output device");
  }
  std::optional<std::string> default_id() override { return "Desk"; }
};

SoundSystem on_device(std::shared_ptr<const rw_io::vfs::Vfs> vfs) {
  auto mixer = Mixer::make(64, 48000);
  EXPECT_TRUE(mixer.ok());
  auto shared = std::make_shared<LockedMixer>(std::move(*mixer));
  DeviceGuard guard(OpenStream{"Desk", "Desk, 48000 Hz, 2 ch, F32", std::make_unique<SilentHandle>(), 48000},
                    std::make_unique<NoBackend>(), shared, DeviceGuard::Clock::now());
  return SoundSystem::assemble(SoundConfig{}, shared, std::move(guard),
                               std::make_unique<VfsLoader>(VfsLoader::shared(std::move(vfs))), {});
}

// Polls until an answer arrives (at most five seconds).
std::optional<std::pair<std::string, rw_core::Result<VoiceId>>> wait_answer(SoundSystem& sound) {
  for (int i = 0; i < 500; ++i) {
    if (auto answer = sound.poll_cue()) return answer;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(SoundDevice, ClockWaitsForAConfirmedOutput) {
  GameFolder game;
  SoundSystem sound = on_device(game.mount());
  EXPECT_TRUE(sound.cue_decoder().enabled);
  EXPECT_TRUE(sound.music_decoder().enabled);
  ASSERT_TRUE(sound.device_guard());
  EXPECT_FALSE(sound.device_guard()->live());
  sound.update(1500ms);
  EXPECT_EQ(sound.clock_ms(), 0u);
}

TEST(SoundDevice, LongSilenceDropsTheOneShots) {
  GameFolder game;
  game.file("sound/hit.wav", wav(4000));
  SoundSystem sound = on_device(game.mount());
  ASSERT_TRUE(sound.play_cue(CueKind::Sample, "hit").ok());
  // A looped voice survives the silence.
  ASSERT_TRUE(sound.play_cue_looped(CueKind::Environment, "hit").ok());
  const std::size_t before = sound.voice_count();
  sound.device_guard_mut()->gap = 1500;
  sound.update(10ms);
  EXPECT_EQ(sound.voice_count(), before);
  sound.device_guard_mut()->gap = 1501;
  sound.update(10ms);
  EXPECT_EQ(sound.voice_count(), before - 1);
  EXPECT_THAT(sound.notes, testing::Contains("sound: the one-shots queued during the 1.5 s silence are dropped"));
}

TEST(SoundDevice, BackgroundRequestsAnswerThroughPoll) {
  GameFolder game;
  game.file("sound/hit.wav", wav(64));
  SoundSystem sound = on_device(game.mount());
  auto first = sound.request_cue(CueKind::Sample, "hit");
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(first->has_value());
  auto answer = wait_answer(sound);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, "hit");
  ASSERT_TRUE(answer->second.ok());
  EXPECT_TRUE(sound.is_playing(*answer->second));
  // Now cached: a third request plays at once.
  auto third = sound.request_cue(CueKind::Sample, "HIT");
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->has_value());

  auto missing = sound.request_cue(CueKind::Speech, "gone");
  ASSERT_TRUE(missing.ok());
  auto failed = wait_answer(sound);
  ASSERT_TRUE(failed);
  ASSERT_FALSE(failed->second.ok());
  EXPECT_EQ(failed->second.error(), rw_core::Error(rw_core::ErrorKind::Io, "speech cue 'gone' could not be loaded"));
  EXPECT_THAT(sound.take_missing_cues(), ElementsAre(testing::Pair("speech", "gone")));
  EXPECT_THAT(sound.loaded_sources(), ElementsAre("sample:hit:wav"));
}

TEST(SoundDevice, BackgroundSpeechFollowsTheOverlay) {
  GameFolder install;
  install.file("sound/speech/line.mp3", wav(10));
  GameFolder other;
  other.file("sound/speech/line.mp3", wav(20));
  SoundSystem sound = on_device(install.mount());
  sound.set_speech_overlay(std::make_shared<SpeechOverlay>(SpeechOverlay{"polish", other.mount()}));
  ASSERT_TRUE(sound.request_cue(CueKind::Speech, "line").ok());
  auto answer = wait_answer(sound);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->second.ok());
  auto cached = sound.cache().find(CueKey{"speech", "line"});
  ASSERT_NE(cached, sound.cache().end());
  EXPECT_EQ(cached->second.clip.samples().size(), 20u);
}

}  // namespace

namespace {

TEST(SoundDeviceOnDisk, WithDeviceStartsTheOutputAndNotesIt) {
  const auto file = rw_platform::testkit::disk_audio_file("sound-system");
  rw_platform::testkit::use_disk_audio(file);
  GameFolder game;
  auto sound = SoundSystem::with_device(SoundConfig{}, std::make_unique<VfsLoader>(VfsLoader::shared(game.mount())), {});
  ASSERT_TRUE(sound.ok()) << sound.error().display();
  ASSERT_EQ(sound->notes.size(), 1u);
  EXPECT_THAT(sound->notes[0], testing::StartsWith("sound: output device "));
  EXPECT_TRUE(sound->device_guard());
  EXPECT_TRUE(sound->cue_decoder().enabled);
  EXPECT_EQ(sound->sample_rate(), sound->device_guard()->stream()->sample_rate);
}

}  // namespace
