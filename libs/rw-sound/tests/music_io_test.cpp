// The music I/O over an offline sound system and over a background decoder:
// track lengths, loads at once and on the "music-decode" thread, starts with
// their delays, offsets and fades, fades and voice checks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_loader.hpp"
#include "rw/sound/system.hpp"

namespace {

using namespace rw_sound;
using sound_test::FakeLoader;
using sound_test::Offline;
using sound_test::pcm;

const Voice* voice_of(SoundSystem& sound, VoiceId id) {
  for (const Voice& v : sound.mixer()->mixer.voices())
    if (v.id == id) return &v;
  return nullptr;
}

bool thread_named(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

TEST(MusicIo, ClipLengthsInWholeMilliseconds) {
  auto stereo = Clip::make(44100, 2, std::vector<std::int16_t>(88200));
  ASSERT_TRUE(stereo.ok());
  EXPECT_EQ(clip_length_ms(*stereo), 1000u);
  auto short_clip = Clip::make(3, 1, std::vector<std::int16_t>(1));
  ASSERT_TRUE(short_clip.ok());
  EXPECT_EQ(clip_length_ms(*short_clip), 333u);
}

TEST(MusicIo, OfflineLoadsAnswerAtOnce) {
  Offline t;
  t.data->cues["stream:track_one"] = pcm(44100, 2, 44100);
  Io io = t.sound.music_io();
  EXPECT_EQ(io.track_load(4, "Music/Track_One.mp3"), TrackLoad::ready(1000));
  EXPECT_TRUE(io.loaded.contains(4));
  EXPECT_EQ(io.track_load(5, "music/missing.mp3"), TrackLoad::failed());
  EXPECT_EQ(io.track_length_ms(6, "music/track_one.ogg"), 1000u);
  const std::size_t loads = t.loads();
  EXPECT_EQ(io.track_load(7, "music/"), TrackLoad::failed());  // no stem: nothing is loaded
  EXPECT_EQ(t.loads(), loads);
  EXPECT_EQ(io.loaded.size(), 2u);
  EXPECT_FALSE(t.sound.music_decoder().requests.has_value());
}

TEST(MusicIo, StartsALoadedTrackOnTheMusicBus) {
  Offline t;
  t.data->cues["stream:a"] = pcm(22050);
  Io io = t.sound.music_io();
  EXPECT_EQ(io.start(TrackStart{.track = 4}), std::nullopt);  // not loaded
  ASSERT_EQ(io.track_load(4, "a.mp3"), TrackLoad::ready(1000));
  const auto voice = io.start(TrackStart{{{500, 1000, 0.5f}}, 1000, 250, 4, 0.7f, 0.2f});
  ASSERT_TRUE(voice.has_value());
  EXPECT_FALSE(io.loaded.contains(4));
  const Voice* v = voice_of(t.sound, *voice);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->bus, kMusicBus);
  EXPECT_EQ(v->start, 44100u);          // 1 s at the mixer's 44,100 Hz
  EXPECT_EQ(v->cursor, 5512.0);         // 250 ms at the clip's 22,050 Hz
  EXPECT_FLOAT_EQ(v->volume, 0.7f);
  EXPECT_FLOAT_EQ(v->fade_level, 0.2f);
  EXPECT_FALSE(v->looped);
  ASSERT_EQ(v->fades.size(), 1u);
  EXPECT_EQ(v->fades[0].start, 66150u);  // 500 ms after the delayed start
  EXPECT_EQ(v->fades[0].end, 110250u);
  EXPECT_FALSE(v->fades[0].stop);
  // A second start needs a second load.
  EXPECT_EQ(io.start(TrackStart{.track = 4}), std::nullopt);
  ASSERT_EQ(io.track_load(4, "a.mp3"), TrackLoad::ready(1000));
  const auto early = io.start(TrackStart{{{-9000, -5, 1.0f}}, -100, -100, 4, 1.0f, 1.0f});
  ASSERT_TRUE(early.has_value());
  const Voice* e = voice_of(t.sound, *early);
  EXPECT_EQ(e->start, 0u);
  EXPECT_EQ(e->cursor, 0.0);
  EXPECT_EQ(e->fades[0].start, 0u);
  EXPECT_EQ(e->fades[0].end, 0u);
}

TEST(MusicIo, FadesAndVoiceChecks) {
  Offline t;
  t.data->cues["stream:a"] = pcm(22050);
  Io io = t.sound.music_io();
  ASSERT_EQ(io.track_load(1, "a"), TrackLoad::ready(1000));
  const VoiceId voice = *io.start(TrackStart{.track = 1});
  EXPECT_TRUE(io.is_playing(voice));
  io.fade(voice, -5, 100, true, 0.0f);
  const Voice* v = voice_of(t.sound, voice);
  ASSERT_EQ(v->fades.size(), 1u);
  EXPECT_EQ(v->fades[0].start, 0u);
  EXPECT_EQ(v->fades[0].end, 4410u);
  EXPECT_TRUE(v->fades[0].stop);
  io.fade(voice, std::numeric_limits<std::int64_t>::max(), 0, false, 1.0f);  // saturates
  EXPECT_EQ(voice_of(t.sound, voice)->fades[1].start, std::numeric_limits<std::uint64_t>::max() / 1000);
  t.sound.stop(voice);
  EXPECT_FALSE(io.is_playing(voice));
  EXPECT_FALSE(io.is_playing(kNoVoice));
}

// Polls until the load is no longer in progress.
TrackLoad settle(Io& io, std::uint32_t track, std::string_view file) {
  for (int i = 0; i < 5000; ++i) {
    const TrackLoad answer = io.track_load(track, file);
    if (answer.kind != TrackLoad::Kind::Loading) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return TrackLoad::loading();
}

TEST(MusicIo, BackgroundLoadsSendOneRequestPerTrack) {
  Offline t;
  t.data->cues["stream:a"] = pcm(44100, 2, 44100);
  FakeLoader loader(t.data);
  MusicDecoder decoder;
  decoder.enabled = true;
  decoder.forker = loader.forker();
  Io io(*t.sound.mixer(), loader, decoder);

  t.data->hold = true;
  EXPECT_EQ(io.track_load(1, "a.mp3"), TrackLoad::loading());
  EXPECT_EQ(io.track_load(1, "a.mp3"), TrackLoad::loading());
  EXPECT_EQ(decoder.pending, std::set<std::uint32_t>{1});
  // The thread names itself before it loads.
  for (int i = 0; i < 5000 && t.loads() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(thread_named("music-decode"));
  t.data->release();
  EXPECT_EQ(settle(io, 1, "a.mp3"), TrackLoad::ready(1000));
  EXPECT_EQ(t.loads(), 1u);
  EXPECT_TRUE(io.loaded.contains(1));
  EXPECT_TRUE(decoder.pending.empty());
  EXPECT_TRUE(decoder.ready.empty());
  EXPECT_TRUE(io.start(TrackStart{.track = 1}).has_value());

  EXPECT_EQ(settle(io, 2, "missing.mp3"), TrackLoad::failed());
  EXPECT_TRUE(decoder.failed.empty());
  EXPECT_EQ(t.loads(), 2u);
}

TEST(MusicIo, ADecoderWithoutAMakerLoadsAtOnce) {
  Offline t;
  t.data->cues["stream:a"] = pcm(22050);
  FakeLoader loader(t.data);
  MusicDecoder decoder;
  decoder.enabled = true;
  Io io(*t.sound.mixer(), loader, decoder);
  EXPECT_EQ(io.track_load(1, "a.mp3"), TrackLoad::ready(1000));
  EXPECT_FALSE(decoder.requests.has_value());
}

TEST(MusicIo, TheSoundUpdateDirectsTheMusic) {
  Offline t;
  rw_audio::stream::StreamLibrary library;
  ASSERT_TRUE(library
                  .read_track_list("SndAddTrackType{ Name = \"MainMenu\" } "
                                   "SndAddTrack{ Id = 9, File = \"music/menu.mp3\", Type = \"MainMenu\" }",
                                   false, false)
                  .ok());
  t.sound = t.make(std::move(library));
  t.data->cues["stream:menu"] = pcm(22050);
  t.sound.update(std::chrono::milliseconds(5));
  ASSERT_TRUE(t.sound.director().current.has_value());
  EXPECT_EQ(t.sound.director().current->track, 9u);
  EXPECT_EQ(t.sound.director().current->length_ms, 1000);
  EXPECT_TRUE(t.sound.is_playing(t.sound.director().current->handle));
  EXPECT_EQ(t.sound.pool_counts(), std::make_pair(std::size_t{0}, std::size_t{0}));
  EXPECT_EQ(t.sound.voice_count(), 1u);
}

}  // namespace
