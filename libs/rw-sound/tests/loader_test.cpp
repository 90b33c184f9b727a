// The game's cue loader: install files, the speech overlay, the player
// character's voice banks, notes of sources and choices, and forking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "rw/sound/loader.hpp"
#include "sound_fixture.hpp"

namespace {

using namespace rw_sound;
using sound_test::GameFolder;
using sound_test::Bytes;
using sound_test::wav;
using testing::ElementsAre;

TEST(VfsLoader, LoadsCuesAndNotesTheirSources) {
  GameFolder game;
  game.file("sound/hit.wav", wav(8));
  auto loader = VfsLoader::shared(game.mount());
  auto audio = loader.load(CueKind::Sample, "Hit");
  ASSERT_TRUE(audio.ok()) << audio.error().display();
  EXPECT_EQ(audio->frames, 8u);
  EXPECT_FALSE(loader.load(CueKind::Sample, "gone").ok());
  EXPECT_THAT(loader.sources(), ElementsAre("sample:Hit:wav"));
  EXPECT_THAT(loader.speech_choices(), ElementsAre());
}

TEST(VfsLoader, OverlayChoicesAndTheOncePerLanguageNote) {
  GameFolder install;
  install.file("sound/speech/both.mp3", wav(4, 1));
  install.file("sound/speech/only_install.mp3", wav(4, 2));
  install.file("sound/speech/only_install_2.mp3", wav(4, 2));
  GameFolder other;
  other.file("sound/speech/both.mp3", wav(6, 3));
  auto loader = VfsLoader::shared(install.mount());
  loader.set_speech_overlay(std::make_shared<SpeechOverlay>(SpeechOverlay{"polish", other.mount()}));

  auto both = loader.load(CueKind::Speech, "both");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->frames, 6u);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(loader.load(CueKind::Speech, "only_install").ok());
  ASSERT_TRUE(loader.load(CueKind::Speech, "only_install_2").ok());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "runewarden: note: speech language polish: no file for 'only_install', playing the install "
            "language's recording (logged once per language)\n");
  EXPECT_THAT(loader.speech_choices(), ElementsAre("polish both: overlay", "polish only_install: install",
                                                   "polish only_install_2: install"));
  EXPECT_THAT(loader.sources(),
              ElementsAre("speech:both:wav", "speech:only_install:wav", "speech:only_install_2:wav"));

  // Without an overlay no choice is noted.
  loader.set_speech_overlay(nullptr);
  ASSERT_TRUE(loader.load(CueKind::Speech, "both").ok());
  EXPECT_EQ(loader.speech_choices().size(), 3u);
}

TEST(VfsLoader, PlayerVoiceFallsBackToTheOtherBank) {
  GameFolder game;
  game.file("sound/speech/male/line.mp3", wav(5, 1));
  game.file("sound/speech/female/both.mp3", wav(7, 1));
  game.file("sound/speech/male/both.mp3", wav(9, 1));
  game.file("sound/speech/male/broken.mp3", Bytes{'R', 'I', 'F', 'F', 0});
  auto loader = VfsLoader::shared(game.mount());
  auto line = loader.load_pc(true, "line");
  ASSERT_TRUE(line.ok()) << line.error().display();
  EXPECT_EQ(line->frames, 5u);
  EXPECT_EQ(loader.load_pc(true, "both")->frames, 7u);
  EXPECT_EQ(loader.load_pc(false, "both")->frames, 9u);
  EXPECT_FALSE(loader.load_pc(false, "none").ok());
  auto broken = loader.load_pc(false, "broken");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().context().back(), "cue: speech_pc ('broken')");
  EXPECT_THAT(loader.sources(), ElementsAre("speech_pc:line:wav", "speech_pc:both:wav", "speech_pc:both:wav"));
}

TEST(VfsLoader, PlayerVoiceFromTheOverlayFirst) {
  GameFolder install;
  install.file("sound/speech/male/line.mp3", wav(5, 1));
  GameFolder other;
  other.file("sound/speech/male/line.mp3", wav(3, 1));
  auto loader = VfsLoader::shared(install.mount());
  loader.set_speech_overlay(std::make_shared<SpeechOverlay>(SpeechOverlay{"french", other.mount()}));
  EXPECT_EQ(loader.load_pc(true, "line")->frames, 3u);
  EXPECT_THAT(loader.speech_choices(), ElementsAre("french line: overlay"));
}

TEST(VfsLoader, ForkedLoadersShareTheSourceNotes) {
  GameFolder game;
  game.file("sound/a.wav", wav(2));
  auto loader = VfsLoader::shared(game.mount());
  LoaderForker fork = loader.forker();
  ASSERT_TRUE(fork);
  std::thread worker([fork = std::move(fork)] {
    auto other = fork();
    EXPECT_TRUE(other->load(CueKind::Environment, "a").ok());
  });
  worker.join();
  EXPECT_THAT(loader.sources(), ElementsAre("environment:a:wav"));
}

}  // namespace
