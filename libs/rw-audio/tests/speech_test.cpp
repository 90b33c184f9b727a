#include <gtest/gtest.h>

#include "cue_fixture.hpp"
#include "rw/audio/speech.hpp"

namespace {

using namespace cue_test;
using rw_audio::cues::CueKind;
using rw_audio::speech::LangId;
using rw_audio::speech::SpeechBank;
using rw_core::ErrorKind;
namespace speech = rw_audio::speech;
using Strings = std::vector<std::string>;

TEST(SpeechLines, CandidatesAndReportedKind) {
  struct Case {
    SpeechBank bank;
    std::string_view name;
    Strings candidates;
    CueKind kind;
  };
  const Case cases[] = {
      {SpeechBank::Npc, "Greet_01.WAV", {"sound/speech/greet_01.mp3"}, CueKind::Speech},
      {SpeechBank::Female, "yes", {"sound/speech/female/yes.mp3"}, CueKind::SpeechPc},
      {SpeechBank::Male, "dir\\Yes.mp3", {"sound/speech/male/yes.mp3"}, CueKind::SpeechPc},
      {SpeechBank::Messages, " Quest ", {"sound/speech/messages/quest.mp3"}, CueKind::SpeechMessage},
      {SpeechBank::Npc, "dir/", {}, CueKind::Speech},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speech::speech_candidates(c.bank, c.name), c.candidates) << c.name;
    EXPECT_EQ(speech::reported_kind(c.bank), c.kind) << c.name;
  }
}

TEST(SpeechLines, ResolveUnderTheBanksKind) {
  GameFolder game;
  game.file("sound/speech/male/yes.mp3");
  game.file("sound/speech/messages/done.opus");
  const auto vfs = game.mount();

  const auto yes = speech::resolve_speech(vfs, SpeechBank::Male, "Yes");
  ASSERT_TRUE(yes.ok()) << yes.error().display();
  EXPECT_EQ(yes->path, "sound/speech/male/yes.mp3");
  EXPECT_EQ(yes->kind, CueKind::SpeechPc);
  EXPECT_EQ(yes->cue_name, "Yes");

  const auto done = speech::resolve_speech(vfs, SpeechBank::Messages, "done");
  ASSERT_TRUE(done.ok()) << done.error().display();
  EXPECT_EQ(done->path, "sound/speech/messages/done.opus");

  const auto missing = speech::resolve_speech(vfs, SpeechBank::Female, " Yes ");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().context(),
            Strings{"cue: no shipped file for speech_pc 'Yes' (tried sound/speech/female/yes.mp3)"});

  const auto empty = speech::resolve_speech(vfs, SpeechBank::Messages, " ");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(empty.error().context(), Strings{"cue: speech_message has an empty  name"});
}

constexpr std::string_view kSlotMessage =
    " names no language (the engine's slots are 0..=6: the file's comment covers 0..=4, patch 1.61 added 5 "
    "Russian and 6 Polish)";

TEST(LangIdParse, Values) {
  const std::pair<std::string_view, std::uint8_t> cases[] = {
      {"ClientLanguage = 0", 0},
      {"ClientLanguage=5", 5},
      {"ClientLanguage = 6 -- Polish", 6},
      {"ClientLanguage =\t\r\n\f 3x", 3},
      {"local ClientLanguage = 02;", 2},
      // The first '=' after the first occurrence of the word counts, even in
      // a comment.
      {"-- ClientLanguage = 0 is German, 1 English\nClientLanguage = 4", 0},
      {"-- set ClientLanguage below\nClientLanguage = 4", 4},
  };
  for (const auto& [text, slot] : cases) {
    const auto r = LangId::parse(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error().display();
    EXPECT_EQ(r->value, slot) << text;
  }
}

TEST(LangIdParse, Failures) {
  struct Case {
    std::string_view text;
    ErrorKind kind;
    std::string line;
  };
  const Case cases[] = {
      {"Language = 1", ErrorKind::Schema, "langid: no `ClientLanguage` assignment"},
      {"ClientLanguage 1", ErrorKind::Schema, "langid: `ClientLanguage` has no `=`"},
      {"ClientLanguage =\v5", ErrorKind::Schema, "langid: `ClientLanguage` is not a decimal index"},
      {"ClientLanguage = -1", ErrorKind::Schema, "langid: `ClientLanguage` is not a decimal index"},
      {"ClientLanguage =", ErrorKind::Schema, "langid: `ClientLanguage` is not a decimal index"},
      {"ClientLanguage = 007", ErrorKind::Schema, "langid: ClientLanguage 7" + std::string(kSlotMessage)},
      {"ClientLanguage = 255", ErrorKind::Schema, "langid: ClientLanguage 255" + std::string(kSlotMessage)},
      {"ClientLanguage = 256", ErrorKind::Limit, "langid: index overflows"},
      {"ClientLanguage = 4294967295", ErrorKind::Limit, "langid: index overflows"},
      {"ClientLanguage = 4294967296", ErrorKind::Limit, "langid: index overflows"},
      {"ClientLanguage = 99999999999999999999999", ErrorKind::Limit, "langid: index overflows"},
  };
  for (const auto& c : cases) {
    const auto r = LangId::parse(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().kind(), c.kind) << c.text;
    EXPECT_EQ(r.error().context(), Strings{c.line}) << c.text;
  }
}

TEST(LangIdParse, SizeBound) {
  std::string text = "ClientLanguage = 5\n--";
  text.resize(speech::kMaxLangIdBytes, '-');
  ASSERT_TRUE(LangId::parse(text).ok());
  text += '-';
  const auto r = LangId::parse(text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().context(), Strings{"langid: 65537 bytes exceeds the 65536 bound"});
}

TEST(LangIdMount, ReadsTheMountedFile) {
  GameFolder game;
  game.file("Sound/Speech/LangId.lua", "-- \xff\xfe not UTF-8\nClientLanguage = 1\n");
  auto slot = LangId::from_mount(game.mount());
  ASSERT_TRUE(slot.ok()) << slot.error().display();
  EXPECT_EQ(*slot, LangId{1});

  std::string text = "ClientLanguage = 5\n--";
  text.resize(speech::kMaxLangIdBytes, '-');
  game.file("Sound/Speech/LangId.lua", text);
  slot = LangId::from_mount(game.mount());
  ASSERT_TRUE(slot.ok()) << slot.error().display();
  EXPECT_EQ(*slot, LangId{5});

  game.file("Sound/Speech/LangId.lua", text + "-");
  const auto over = LangId::from_mount(game.mount());
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(over.error().context(), Strings{"langid: sound/speech/langid.lua is 65537 bytes, over the 65536 bound"});

  GameFolder empty;
  const auto missing = LangId::from_mount(empty.mount());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().context().back(), "langid: read sound/speech/langid.lua");
}

TEST(LangIdMount, RecordedOversizeIsNotRead) {
  const auto package = std::make_shared<SizedPackage>(
      std::vector<SizedPackage::Member>{{"sound/speech/langid.lua", speech::kMaxLangIdBytes + 1}});
  rw_io::vfs::Vfs vfs;
  ASSERT_TRUE(vfs.add_package("", "/speech.pak", package).ok());
  const auto r = LangId::from_mount(vfs);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), Strings{"langid: sound/speech/langid.lua is 65537 bytes, over the 65536 bound"});
  EXPECT_EQ(package->reads, 0);
}

}  // namespace
