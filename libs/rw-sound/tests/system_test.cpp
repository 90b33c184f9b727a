// The sound system offline: configuration, the clock, flat, positional and
// script cues, the clip cache, the speech overlay and the music hand-offs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>

#include "rw/audio/spatial.hpp"
#include "rw/config/resolve.hpp"
#include "rw/config/values.hpp"
#include "rw/sound/system.hpp"
#include "fake_loader.hpp"
#include "sound_fixture.hpp"

namespace {

using namespace rw_sound;
using rw_audio::stream::MusicEvent;
using testing::ElementsAre;
using testing::Pair;
using sound_test::FakeData;
using sound_test::FakeLoader;
using sound_test::Offline;

TEST(SoundConfig, ClampsAndDefaults) {
  EXPECT_EQ(SoundConfig::clamped(0, 44100).max_voices, 1u);
  EXPECT_EQ(SoundConfig::clamped(5000, 44100).max_voices, 1024u);
  EXPECT_EQ(SoundConfig::clamped(64, 4000).sample_rate, 8000u);
  EXPECT_EQ(SoundConfig::clamped(64, 500000).sample_rate, 384000u);
  rw_config::install(rw_config::values::Config::defaults());
  SoundConfig config = SoundConfig::defaults();
  EXPECT_EQ(config.max_voices, 64u);
  EXPECT_EQ(config.sample_rate, 44100u);
  EXPECT_EQ(config.seed, 0x5F5F0001u);
}

TEST(SoundSystem, SampleConversion) {
  const std::pair<float, std::int16_t> cases[] = {
      {1.0f, 32767}, {-1.0f, -32767}, {2.0f, 32767}, {-2.0f, -32768}, {0.5f, 16384}, {0.0f, 0}, {NAN, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(sample_to_i16(in), out) << in;
}

TEST(SoundSystem, OfflineClockAndRender) {
  Offline t;
  EXPECT_FALSE(t.sound.cue_decoder().enabled);
  EXPECT_FALSE(t.sound.device_guard());
  t.sound.update(std::chrono::milliseconds(1500));
  EXPECT_EQ(t.sound.clock_ms(), 1500u);
  t.sound.update(std::chrono::nanoseconds(999'999));
  EXPECT_EQ(t.sound.clock_ms(), 1500u);
  std::vector<std::int16_t> out(64, 7);
  t.sound.render_i16(out);
  EXPECT_EQ(out, std::vector<std::int16_t>(64, 0));
}

TEST(SoundSystem, PositionMustBeFinite) {
  Offline t;
  t.add("sample:hit");
  auto spatial = rw_audio::spatial::CueSpatial::make(1.0f, 15.0f, 100.0f);
  ASSERT_TRUE(spatial.ok());
  auto voice = t.sound.play_cue_at_voiced(CueKind::Sample, "hit", {0, NAN, 0}, *spatial, false, 0);
  ASSERT_FALSE(voice.ok());
  EXPECT_EQ(voice.error(), rw_core::Error(rw_core::ErrorKind::Schema, "play_cue_at: position must be finite"));
  EXPECT_EQ(t.loads(), 0u);
}

TEST(SoundSystem, PositionalCuesShareAGroupPerCategoryAndName) {
  Offline t;
  t.add("sample:Hit_01 ");
  t.add("sample:hit_01");
  t.add("environment:hit_01");
  auto spatial = rw_audio::spatial::CueSpatial::make(1.0f, 15.0f, 100.0f);
  auto a = t.sound.play_cue_at_voiced(CueKind::Sample, "Hit_01 ", {1, 2, 3}, *spatial, false, 0);
  auto b = t.sound.play_cue_at_voiced(CueKind::Sample, "hit_01", {1, 2, 3}, *spatial, false, 0);
  auto c = t.sound.play_cue_at_voiced(CueKind::Environment, "hit_01", {1, 2, 3}, *spatial, false, 1);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(t.group_of(*a), std::optional<std::uint64_t>(1));
  EXPECT_EQ(t.group_of(*b), std::optional<std::uint64_t>(1));
  EXPECT_EQ(t.group_of(*c), std::optional<std::uint64_t>(2));
}

// The pick state whose next SplitMix64 output is `want` modulo `n`.
std::uint64_t state_picking(std::uint64_t want, std::uint64_t n) {
  for (std::uint64_t s = 0;; ++s) {
    std::uint64_t z = s + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    if (z % n == want) return s;
  }
}

TEST(SoundSystem, ScriptCuesPickAFileAndTryTheOthersInTurn) {
  Offline t;
  auto table = CueTable::from_script(
      "local Data = { abc = { File = { \"A\", \"B\", \"C\" } }, quiet = { File = \"silence_01.wav\" },"
      " mute = { File = \"x\", Volume = 0 } }");
  t.sound.set_pick_state(state_picking(2, 3));
  auto none = t.sound.play_script_cue(table, "abc", {0, 0, 0}, false);
  EXPECT_FALSE(none.ok());
  std::vector<std::string> tried;
  for (const std::string& load : t.data->loads)
    if (load != "sample:dummy_silence") tried.push_back(load);
  EXPECT_THAT(tried, ElementsAre("sample:C", "sample:A", "sample:B"));

  t.add("sample:B");
  t.sound.set_pick_state(state_picking(2, 3));
  auto played = t.sound.play_script_cue(table, "ABC", {0, 0, 0}, false);
  ASSERT_TRUE(played.ok());
  EXPECT_TRUE(played->has_value());

  const std::size_t before = t.loads();
  for (const char* name : {"quiet", "mute", "unknown"}) {
    auto r = t.sound.play_script_cue(table, name, {0, 0, 0}, false);
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_FALSE(r->has_value()) << name;
  }
  EXPECT_EQ(t.loads(), before);
}

TEST(ClipCache, MissingCuesAndTheSilentFallback) {
  Offline t;
  t.add("sample:dummy_silence", 4);
  auto clip = t.sound.clip_for(CueKind::Sample, "Missing_Cue");
  ASSERT_TRUE(clip.ok());
  EXPECT_EQ(clip->samples().size(), 4u);
  EXPECT_FALSE(t.sound.clip_for(CueKind::Speech, " Line ").ok());
  EXPECT_FALSE(t.sound.clip_for(CueKind::SpeechPc, "pc").ok());
  EXPECT_THAT(t.sound.take_missing_cues(),
              ElementsAre(Pair("sample", "Missing_Cue"), Pair("speech", "Line"), Pair("speech_pc", "pc")));
  EXPECT_THAT(t.sound.take_missing_cues(), ElementsAre());
  // The fallback is cached under its own key.
  EXPECT_TRUE(t.sound.cache().contains(CueKey{"sample", "dummy_silence"}));
}

TEST(ClipCache, TwoLookupsCostOneLoad) {
  Offline t;
  t.add("ui:click.wav");
  ASSERT_TRUE(t.sound.clip_for(CueKind::Ui, "click.wav").ok());
  ASSERT_TRUE(t.sound.clip_for(CueKind::Ui, " CLICK.wav").ok());
  EXPECT_EQ(t.loads(), 1u);
  EXPECT_EQ(t.sound.cache_hits(), 1u);
  EXPECT_EQ(t.sound.cache_inserts(), 1u);
  EXPECT_EQ(t.sound.cache_bytes(), 32u);
}

TEST(ClipCache, EvictsTheLeastRecentlyFound) {
  Offline t;
  // Ten clips of 4 MiB each (2 Mi samples) under the 32 MiB budget.
  const std::size_t samples = 2 * 1024 * 1024;
  for (int i = 0; i < 10; ++i) t.add("sample:c" + std::to_string(i), samples);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(t.sound.clip_for(CueKind::Sample, "c" + std::to_string(i)).ok());
  EXPECT_EQ(t.sound.cache().size(), 8u);
  // c0 found again just before the cache overflows: c1 and c2 go instead.
  ASSERT_TRUE(t.sound.clip_for(CueKind::Sample, "c0").ok());
  ASSERT_TRUE(t.sound.clip_for(CueKind::Sample, "c8").ok());
  ASSERT_TRUE(t.sound.clip_for(CueKind::Sample, "c9").ok());
  EXPECT_TRUE(t.sound.cache().contains(CueKey{"sample", "c0"}));
  EXPECT_FALSE(t.sound.cache().contains(CueKey{"sample", "c1"}));
  EXPECT_FALSE(t.sound.cache().contains(CueKey{"sample", "c2"}));
  EXPECT_TRUE(t.sound.cache().contains(CueKey{"sample", "c3"}));
  EXPECT_EQ(t.sound.cache_bytes(), 32u * 1024 * 1024);
}

TEST(SoundSystem, SpeechOverlayDropsSpeechClips) {
  Offline t;
  t.add("male:line");
  t.add("sample:hit");
  ASSERT_TRUE(t.sound.clip_for(CueKind::SpeechPc, "line").ok());
  ASSERT_TRUE(t.sound.clip_for(CueKind::Sample, "hit").ok());
  EXPECT_FALSE(t.sound.clip_for(CueKind::Speech, "gone").ok());
  EXPECT_TRUE(t.sound.cache().contains(CueKey{"speech_pc_male", "line"}));
  t.sound.set_speech_overlay(nullptr);
  EXPECT_FALSE(t.sound.cache().contains(CueKey{"speech_pc_male", "line"}));
  EXPECT_TRUE(t.sound.cache().contains(CueKey{"sample", "hit"}));
  EXPECT_EQ(t.sound.cache_bytes(), 32u);
  EXPECT_THAT(t.sound.take_missing_cues(), ElementsAre());
}

TEST(SoundSystem, PushedEventsLeadTheNextState) {
  Offline t;
  t.sound.push_music_event(MusicEvent::Death);
  t.sound.push_music_event(MusicEvent::Opener);
  MusicState next;
  next.events = {MusicEvent::MapStart};
  next.in_game = true;
  t.sound.set_music_state(next);
  EXPECT_THAT(t.sound.music_state().events, ElementsAre(MusicEvent::Death, MusicEvent::Opener, MusicEvent::MapStart));
  EXPECT_FLOAT_EQ(t.sound.stream_volume().second_target, 0.5f);
  t.sound.set_music_state(MusicState{});
  EXPECT_FLOAT_EQ(t.sound.stream_volume().second_target, 1.0f);
}

TEST(SoundSystem, OfflineRequestsPlayAtOnce) {
  Offline t;
  t.add("sample:hit");
  auto voice = t.sound.request_cue(CueKind::Sample, "hit");
  ASSERT_TRUE(voice.ok());
  EXPECT_TRUE(voice->has_value());
  EXPECT_FALSE(t.sound.poll_cue());
  EXPECT_EQ(t.sound.voice_count(), 1u);
}

TEST(SoundSystem, UnnamedWorkAndUiCuesPlayNothing) {
  Offline t;
  auto table = CueTable::from_script("local Data = { a = { File = \"a\" } }");
  auto work = t.sound.play_work(table, WorkCue::Fisherman, {0, 0, 0});
  ASSERT_TRUE(work.ok());
  EXPECT_FALSE(work->has_value());
  auto ui = t.sound.play_ui(UiCue{93});
  ASSERT_TRUE(ui.ok());
  EXPECT_EQ(*ui, kNoVoice);
  EXPECT_EQ(t.loads(), 0u);
}

}  // namespace
