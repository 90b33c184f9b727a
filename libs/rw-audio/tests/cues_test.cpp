#include "rw/audio/cues.hpp"

#include <gtest/gtest.h>

#include "cue_fixture.hpp"
#include "cues_bound.hpp"
#include "fixture.hpp"
#include "rw/audio/decode.hpp"

namespace {

using namespace cue_test;
using audio_test::text_bytes;
using rw_audio::cues::BattleSounds;
using rw_audio::cues::CueKind;
using rw_audio::cues::ResolvedCue;
using rw_core::ErrorKind;
namespace cues = rw_audio::cues;
using Strings = std::vector<std::string>;
using Opt = std::optional<std::string>;

TEST(CueNames, LeafAndStem) {
  struct Case {
    std::string_view name;
    Opt leaf;
    Opt stem;
  };
  const Case cases[] = {
      {"Sound\\Battle\\Hit_01.WAV ", "hit_01.wav", "hit_01"},
      {"a.b.mp3", "a.b.mp3", "a.b"},
      {"folder/", {}, {}},
      {"", {}, {}},
      {" \t\n", {}, {}},
      {"dir/  ", {}, {}},
      {".wav", ".wav", ".wav"},  // a leading dot is no extension
      {"x.", "x.", "x"},
      {"music/ A .MP3", "a .mp3", "a"},  // trimmed again after the extension goes
      {"dir/ .", ".", "."},
      {"a/b\\C", "c", "c"},
      // Unicode white space is trimmed; only ASCII letters change case.
      {"\u3000Theme.MP3\u00a0", "theme.mp3", "theme"},
      {"\u00c4RGER.wav", "\u00c4rger.wav", "\u00c4rger"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cues::leaf_of(c.name), c.leaf) << c.name;
    EXPECT_EQ(cues::stem_of(c.name), c.stem) << c.name;
    EXPECT_EQ(cues::cue_stem(c.name), c.stem) << c.name;
  }
}

TEST(CueNames, OpusTwin) {
  const std::pair<std::string_view, Opt> cases[] = {
      {"sound/theme.mp3", "sound/theme.opus"},
      {"Music\\X.MP3", "Music\\X.opus"},
      {"x.Mp3", {}},
      {".mp3", ".opus"},
      {"mp3", {}},
      {".opus", {}},
      {"x.mp3 ", {}},
      {"", {}},
  };
  for (const auto& [name, twin] : cases) EXPECT_EQ(cues::opus_twin(name), twin) << name;
}

TEST(CueNames, KindsDisplay) {
  const std::pair<CueKind, std::string_view> cases[] = {
      {CueKind::Sample, "sample"},
      {CueKind::Environment, "environment"},
      {CueKind::Ui, "ui"},
      {CueKind::Stream, "stream"},
      {CueKind::Speech, "speech"},
      {CueKind::SpeechPc, "speech_pc"},
      {CueKind::SpeechMessage, "speech_message"},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(cues::display_name(kind), text);
}

TEST(CueCandidates, PerKind) {
  const BattleSounds none;
  struct Case {
    CueKind kind;
    std::string_view name;
    Strings candidates;
  };
  const Case cases[] = {
      {CueKind::Sample, "Hit_01.WAV", {"sound/hit_01.wav"}},
      {CueKind::Environment, "env\\Wind.ogg", {"sound/wind.wav"}},
      {CueKind::Ui, "click.MP3", {"sound/click.mp3"}},
      {CueKind::Ui, "Menu/Open", {"sound/open"}},
      {CueKind::Stream, "Theme", {"sound/theme.mp3"}},
      {CueKind::Speech, "Greet.wav", {"sound/speech/greet.mp3"}},
      {CueKind::SpeechPc, "yes", {"sound/speech/female/yes.mp3", "sound/speech/male/yes.mp3"}},
      {CueKind::SpeechMessage, "Quest_Done", {"sound/speech/messages/quest_done.mp3"}},
      {CueKind::Sample, "  ", {}},
      {CueKind::Ui, "dir/", {}},
      {CueKind::Stream, "a/ ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cues::cue_candidates(c.kind, c.name, none), c.candidates) << c.name;
}

TEST(BattleSoundsSet, DirectFilesOfTheBattleFolderOnly) {
  GameFolder game;
  game.file("sound/speech/battle/Hit_01.mp3");
  game.file("sound/speech/Battle/ROAR.WAV");
  game.file("sound/speech/battle/old/x.wav");
  game.file("sound/speech/battle_extra.wav");
  game.file("sound/speech/hit_02.wav");
  const auto vfs = game.mount();
  const auto battle = BattleSounds::from_mount(vfs);
  EXPECT_EQ(battle.stems(), (std::set<std::string, std::less<>>{"hit_01", "roar"}));
  EXPECT_TRUE(battle.contains("Sound\\Hit_01.WAV"));
  EXPECT_TRUE(battle.contains(" roar"));
  EXPECT_FALSE(battle.contains("x"));
  EXPECT_FALSE(battle.contains("hit_02"));
  EXPECT_FALSE(battle.contains(""));

  // A battle sound is looked for as a WAV file in the battle folder, so the
  // MP3 file there does not serve it, and the general folder is not tried.
  game.file("sound/hit_01.wav");
  const auto again = game.mount();
  EXPECT_EQ(cues::cue_candidates(CueKind::Sample, "Hit_01.WAV", battle), Strings{"sound/speech/battle/hit_01.wav"});
  const auto r = cues::resolve_cue(again, CueKind::Sample, "Hit_01.WAV", battle);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Io);
  EXPECT_EQ(r.error().context(),
            Strings{"cue: no shipped file for sample 'Hit_01.WAV' (tried sound/speech/battle/hit_01.wav)"});
  // Only the sample kind consults the set.
  EXPECT_EQ(cues::cue_candidates(CueKind::Environment, "hit_01", battle), Strings{"sound/hit_01.wav"});
}

TEST(BattleSoundsSet, HoldsAtMost65536Stems) {
  std::vector<SizedPackage::Member> members;
  for (int i = 0; i <= 65536; ++i)
    members.push_back({"sound/speech/battle/s" + std::to_string(100000 + i) + ".wav", 1});
  rw_io::vfs::Vfs vfs;
  ASSERT_TRUE(vfs.add_package("", "/battle.pak", std::make_shared<SizedPackage>(members)).ok());
  const auto battle = BattleSounds::from_mount(vfs);
  EXPECT_EQ(battle.stems().size(), cues::kMaxBattleStems);
  EXPECT_TRUE(battle.contains("s165535"));
  EXPECT_FALSE(battle.contains("s165536"));  // the last key in sorted order
}

TEST(CueResolve, TwinFirstAndWhatTheAnswerCarries) {
  GameFolder game;
  game.file("sound/Theme.mp3");
  game.file("sound/click.opus");
  game.file("sound/speech/male/yes.mp3");
  const auto vfs = game.mount();
  const BattleSounds none;

  auto theme = cues::resolve_cue(vfs, CueKind::Stream, " Theme ", none);
  ASSERT_TRUE(theme.ok()) << theme.error().display();
  EXPECT_EQ(*theme, (ResolvedCue{std::nullopt, " Theme ", "sound/theme.mp3", 1, CueKind::Stream}));

  // The twin serves a "ui" cue whose own extension is ".MP3".
  auto click = cues::resolve_cue(vfs, CueKind::Ui, "click.MP3", none);
  ASSERT_TRUE(click.ok()) << click.error().display();
  EXPECT_EQ(click->path, "sound/click.opus");

  auto yes = cues::resolve_cue(vfs, CueKind::SpeechPc, "Yes", none);
  ASSERT_TRUE(yes.ok()) << yes.error().display();
  EXPECT_EQ(yes->path, "sound/speech/male/yes.mp3");

  // With both files present the twin wins; a later mount serves over an
  // earlier one.
  TempDir later;
  later.write("sound/theme.opus", "converted");
  auto both = game.mount();
  const auto second = both.add_directory("", later.path());
  ASSERT_TRUE(second.ok());
  theme = cues::resolve_cue(both, CueKind::Stream, "Theme", none);
  ASSERT_TRUE(theme.ok());
  EXPECT_EQ(theme->path, "sound/theme.opus");
  EXPECT_EQ(theme->mount, *second);
  const auto bytes = cues::read_cue(both, CueKind::Stream, "Theme", none);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, text_bytes("converted"));
}

TEST(CueResolve, Failures) {
  GameFolder game;
  const auto vfs = game.mount();
  const BattleSounds none;
  struct Case {
    CueKind kind;
    std::string_view name;
    ErrorKind error;
    std::string line;
  };
  const Case cases[] = {
      {CueKind::Sample, " \t", ErrorKind::Schema, "cue: sample has an empty  name"},
      {CueKind::Ui, " dir/ ", ErrorKind::Schema, "cue: ui has an empty dir/ name"},
      {CueKind::Stream, " Theme ", ErrorKind::Io, "cue: no shipped file for stream 'Theme' (tried sound/theme.mp3)"},
      {CueKind::SpeechPc, "yes", ErrorKind::Io,
       "cue: no shipped file for speech_pc 'yes' (tried sound/speech/female/yes.mp3, sound/speech/male/yes.mp3)"},
  };
  for (const auto& c : cases) {
    const auto r = cues::resolve_cue(vfs, c.kind, c.name, none);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind(), c.error) << c.name;
    EXPECT_EQ(r.error().context(), Strings{c.line});
    // Reading and loading hand resolution errors on unchanged.
    const auto read = cues::read_cue(vfs, c.kind, c.name, none);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), r.error());
    const auto load = cues::load_cue_mounted(vfs, c.kind, c.name, none);
    ASSERT_FALSE(load.ok());
    EXPECT_EQ(load.error(), r.error());
  }
  // The candidates are the caller's: an empty list is the empty-name error.
  const auto r = cues::resolve_candidates(vfs, CueKind::Speech, "line", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), Strings{"cue: speech has an empty line name"});
}

// Every candidate tried leaves one audit record under the name as built; the
// twin probe leaves none, and an empty name none at all.
TEST(CueResolve, AuditRecordsEachCandidateTried) {
  GameFolder game;
  game.file("sound/theme.opus");
  game.file("sound/speech/male/yes.mp3");
  const fs::path log = start_audit(game.dir);
  const auto vfs = game.mount();
  const BattleSounds none;
  EXPECT_FALSE(cues::resolve_cue(vfs, CueKind::Sample, "  ", none).ok());
  EXPECT_FALSE(cues::resolve_cue(vfs, CueKind::Sample, "dir/", none).ok());
  EXPECT_TRUE(cues::resolve_cue(vfs, CueKind::Stream, "Theme", none).ok());
  EXPECT_TRUE(cues::resolve_cue(vfs, CueKind::SpeechPc, "yes", none).ok());
  EXPECT_FALSE(cues::resolve_cue(vfs, CueKind::Environment, "wind", none).ok());
  EXPECT_EQ(audit_lines(log), (Strings{
                                  "HIT\tvfs\tsound/theme.mp3\tgame",
                                  "MISS\tvfs\tsound/speech/female/yes.mp3",
                                  "HIT\tvfs\tsound/speech/male/yes.mp3\tgame",
                                  "MISS\tvfs\tsound/wind.wav",
                              }));
}

TEST(CueRead, RecordedSizeIsCheckedBeforeReading) {
  const auto over = std::make_shared<SizedPackage>(std::vector<SizedPackage::Member>{{"sound/big.wav", 536870913}});
  const auto at = std::make_shared<SizedPackage>(std::vector<SizedPackage::Member>{{"sound/edge.wav", 536870912}});
  rw_io::vfs::Vfs vfs;
  ASSERT_TRUE(vfs.add_package("", "/over.pak", over).ok());
  ASSERT_TRUE(vfs.add_package("", "/at.pak", at).ok());
  const BattleSounds none;

  const auto resolved = cues::resolve_cue(vfs, CueKind::Sample, "big", none);
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(resolved->known_size, 536870913u);

  const auto big = cues::read_cue(vfs, CueKind::Sample, "big", none);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(big.error().context(), Strings{"cue: sound/big.wav is 536870913 bytes; the maximum is 536870912"});
  EXPECT_EQ(over->reads, 0);

  const auto edge = cues::read_cue(vfs, CueKind::Sample, "edge", none);
  ASSERT_TRUE(edge.ok()) << edge.error().display();
  EXPECT_EQ(*edge, (Bytes{1, 2, 3}));
  EXPECT_EQ(at->reads, 1);
}

TEST(CueRead, BytesReadAreCheckedAfterReading) {
  GameFolder game;
  game.file("sound/ten.wav", "0123456789");
  game.file("sound/eleven.wav", "0123456789A");
  const auto vfs = game.mount();
  const BattleSounds none;
  EXPECT_TRUE(cues::detail::read_cue_bounded(vfs, CueKind::Sample, "ten", none, 10).ok());
  const auto r = cues::detail::read_cue_bounded(vfs, CueKind::Sample, "eleven", none, 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().context(), Strings{"cue: sound/eleven.wav is 11 bytes; the maximum is 10"});
}

TEST(CueRead, ReadErrorsGainTheServingName) {
  const auto broken =
      std::make_shared<SizedPackage>(std::vector<SizedPackage::Member>{{"sound/theme.opus", 9}}, Bytes{}, true);
  rw_io::vfs::Vfs vfs;
  ASSERT_TRUE(vfs.add_package("", "/broken.pak", broken).ok());
  const auto r = cues::read_cue(vfs, CueKind::Stream, "Theme", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Io);
  EXPECT_EQ(r.error().context(), (Strings{"package: cannot read sound/theme.opus", "cue: read sound/theme.opus"}));

  // A loose file that went away after mounting.
  GameFolder game;
  game.file("sound/gone.wav");
  const auto mounted = game.mount();
  fs::remove(game.root / "sound/gone.wav");
  const auto gone = cues::load_cue_mounted(mounted, CueKind::Sample, "gone", {});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().kind(), ErrorKind::Io);
  EXPECT_EQ(gone.error().context().back(), "cue: read sound/gone.wav");
}

TEST(CueLoad, DecodesTheServingFile) {
  using namespace audio_test;
  const Bytes wav = wav_file({{"fmt ", fmt_body(1, 1, 22050, 16)}, {"data", le_samples(tone(22050, 1, 441))}});
  std::vector<OggPacket> packets{{opus_head(2, 0), 0}, {opus_tags(), 0}};
  std::int64_t granule = 0;
  for (const auto& packet : opus_tone_packets(2, 3)) packets.push_back({packet, granule += 960});
  const Bytes opus = ogg_stream(packets);

  GameFolder game;
  game.file("sound/Hit.wav", wav);
  game.file("sound/theme.mp3", "not really an mp3 file");
  game.file("sound/theme.opus", opus);
  game.file("sound/broken.wav", "RIFF");
  const auto vfs = game.mount();

  const auto hit = cues::load_cue_mounted(vfs, CueKind::Sample, "HIT", {});
  ASSERT_TRUE(hit.ok()) << hit.error().display();
  EXPECT_EQ(*hit, rw_audio::decode::decode(wav).value());

  const auto theme = cues::load_cue_mounted(vfs, CueKind::Stream, "Theme", {});
  ASSERT_TRUE(theme.ok()) << theme.error().display();
  EXPECT_EQ(theme->container, rw_audio::AudioContainer::OggOpus);
  EXPECT_EQ(*theme, rw_audio::decode::decode(opus).value());

  const auto broken = cues::load_cue_mounted(vfs, CueKind::Sample, " Broken.wav", {});
  ASSERT_FALSE(broken.ok());
  auto expected = rw_audio::decode::decode(text_bytes("RIFF")).error();
  expected.context("cue: sample (' Broken.wav')");
  EXPECT_EQ(broken.error(), expected);
}

}  // namespace
