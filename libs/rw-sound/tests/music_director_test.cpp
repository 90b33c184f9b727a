// The music director against a scripted music I/O and a hand-driven clock:
// the time gates, loads in the background, interrupting and regular changes,
// loop restarts, retries and determinism.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "rw/sound/music.hpp"

namespace {

using namespace rw_sound;
using rw_audio::stream::MusicEvent;
using rw_audio::stream::StreamLibrary;

struct FadeCall {
  VoiceId voice = 0;
  std::int64_t delay_ms = 0;
  std::int64_t duration_ms = 0;
  bool stop = false;
  float target = 0;
  bool operator==(const FadeCall&) const = default;
};

// Answers loads as scripted (Ready with `length` once the script is used up),
// records starts and fades, and plays every started voice until told.
struct FakeIo final : MusicIo {
  std::map<std::uint32_t, std::deque<TrackLoad>> answers;
  std::uint64_t length = 200'000;
  std::vector<std::uint32_t> loads;
  std::vector<TrackStart> starts;
  std::vector<FadeCall> fades;
  std::set<VoiceId> playing;
  VoiceId next = 1;
  bool refuse = false;

  std::optional<std::uint64_t> track_length_ms(std::uint32_t, std::string_view) override { return length; }
  TrackLoad track_load(std::uint32_t track, std::string_view) override {
    loads.push_back(track);
    auto& script = answers[track];
    if (script.empty()) return TrackLoad::ready(length);
    const TrackLoad answer = script.front();
    script.pop_front();
    return answer;
  }
  std::optional<VoiceId> start(const TrackStart& request) override {
    starts.push_back(request);
    if (refuse) return std::nullopt;
    playing.insert(next);
    return next++;
  }
  void fade(VoiceId voice, std::int64_t delay_ms, std::int64_t duration_ms, bool stop, float target) override {
    fades.push_back({voice, delay_ms, duration_ms, stop, target});
  }
  bool is_playing(VoiceId voice) override { return playing.contains(voice); }
};

constexpr const char* kTracks = R"(
  SndAddTrackType{ Name = "MainMenu" }
  SndAddTrackType{ Name = "Plain" }
  SndAddTrackType{ Name = "Movie", Priority = 5, Interrupts = { "MainMenu" } }
  SndAddTrackType{ Name = "Death", Priority = 9 }
  SndAddTrack{ Id = 1, File = "music/menu_a.mp3", Type = "MainMenu" }
  SndAddTrack{ Id = 2, File = "music/movie.mp3", Type = "Movie", Volume = 0.8 }
  SndAddTrack{ Id = 3, File = "music/death.mp3", Type = "Death" }
  SndAddTrack{ Id = 33, File = "music/plain.mp3", Type = "Plain" }
)";

StreamLibrary library_of(const std::string& tracks, const std::string& transitions = "") {
  StreamLibrary library;
  EXPECT_TRUE(library.read_track_list(tracks, false, false).ok());
  EXPECT_TRUE(library.read_transitions(transitions).ok());
  return library;
}

MusicState in_game() {
  MusicState state;
  state.in_game = true;
  return state;
}

TEST(MusicDirector, SilenceSelectsAndStartsAtOnce) {
  FakeIo io;
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  ASSERT_EQ(io.starts.size(), 1u);
  EXPECT_EQ(io.starts[0], (TrackStart{{}, 0, 0, 1, 1.0f, 1.0f}));
  ASSERT_TRUE(director.current.has_value());
  EXPECT_EQ(*director.current, (ActiveTrack{1, 0, 200'000, 1}));
  EXPECT_EQ(director.next_change_ms, 185'000);
  EXPECT_EQ(director.next_update_ms, 1'000);
  EXPECT_EQ(director.last_start.at("MainMenu"), 0);
  // The playing non-loop track selected again changes nothing.
  director.update(190'000, io);
  EXPECT_EQ(io.starts.size(), 1u);
  EXPECT_EQ(io.loads.size(), 1u);
}

TEST(MusicDirector, ATrackEndingByItselfIsFollowedByTwoQuietSeconds) {
  FakeIo io;
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  io.playing.clear();  // the track ends by itself
  director.update(100'000, io);
  EXPECT_FALSE(director.current.has_value());
  EXPECT_EQ(director.quiet_until_ms, 102'000);
  director.update(101'999, io);
  EXPECT_EQ(io.starts.size(), 1u);
  director.update(102'000, io);
  EXPECT_EQ(io.starts.size(), 2u);
  EXPECT_FALSE(director.quiet_until_ms.has_value());
}

TEST(MusicDirector, EventsWhileATrackLoadsAreUsedUp) {
  FakeIo io;
  io.answers[1] = {TrackLoad::loading(), TrackLoad::loading()};
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  EXPECT_EQ(director.pending, std::make_pair(1u, false));
  director.state.events.push_back(MusicEvent::Death);  // would select track 3
  director.update(10, io);
  EXPECT_TRUE(director.state.events.empty());
  EXPECT_EQ(director.pending, std::make_pair(1u, false));
  director.update(20, io);
  EXPECT_FALSE(director.pending.has_value());
  EXPECT_EQ(io.loads, (std::vector<std::uint32_t>{1, 1, 1}));
  ASSERT_EQ(io.starts.size(), 1u);
  EXPECT_EQ(io.starts[0].track, 1u);
  director.update(2'000, io);
  EXPECT_EQ(io.starts.size(), 1u);
}

TEST(MusicDirector, AnInterruptingSelectionStopsThePlayingTrackAtTheNewStart) {
  FakeIo io;
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  director.state.in_movie = true;  // the movie type may cut the menu off
  director.update(5'000, io);      // long before next_change_ms
  ASSERT_EQ(io.starts.size(), 2u);
  EXPECT_EQ(io.starts[1], (TrackStart{{}, 0, 0, 2, 0.8f, 1.0f}));
  EXPECT_EQ(io.fades, (std::vector<FadeCall>{{1, 0, 0, true, 0.0f}}));
  EXPECT_EQ(director.current->track, 2u);
  EXPECT_EQ(director.current->zero_ms, 5'000);
}

TEST(MusicDirector, AnInterruptingTransitionDecidesTheFades) {
  FakeIo io;
  Director director(library_of(kTracks, R"(
    SndAddTransition{ From = "menu_a.mp3", To = "movie.mp3", Interrupt = 1, Effects = {
      { Type = "FadeFrom", Start = 0, Stop = 3000, Volume = 0 },
      { Type = "StartTo", Start = 1000, Skip = 500 },
      { Type = "FadeTo", Start = 0, Stop = 2000, Volume = 1 },
      { Type = "SetVolumeTo", Volume = 0.25 } } }
  )"),
                    7);
  director.update(0, io);
  director.state.in_movie = true;
  director.update(5'000, io);
  EXPECT_EQ(io.fades, (std::vector<FadeCall>{{1, 0, 3000, true, 0.0f}}));
  ASSERT_EQ(io.starts.size(), 2u);
  // The incoming fade is shifted by the skip and then counted from the start.
  EXPECT_EQ(io.starts[1], (TrackStart{{{0, 2000, 1.0f}}, 1000, 500, 2, 0.8f, 0.25f}));
  EXPECT_EQ(director.current->zero_ms, 5'500);
  EXPECT_EQ(director.last_start.at("Movie"), 6'000);
  EXPECT_EQ(director.next_update_ms, 16'000);
}

TEST(MusicDirector, ARegularChangeWaitsForTheEndOfThePlayingTrack) {
  FakeIo io;
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  director.state = in_game();  // the plain track; it does not interrupt
  director.update(100'000, io);
  EXPECT_EQ(io.starts.size(), 1u);  // before next_change_ms
  director.update(190'000, io);    // 10 s before the end
  ASSERT_EQ(io.starts.size(), 2u);
  EXPECT_EQ(io.starts[1], (TrackStart{{}, 12'000, 0, 33, 1.0f, 1.0f}));
  EXPECT_TRUE(io.fades.empty());  // the old track plays to its end
  EXPECT_EQ(director.current->zero_ms, 202'000);
  EXPECT_EQ(director.next_change_ms, 387'000);
  EXPECT_EQ(director.next_update_ms, 203'000);
  // The old voice ending is noticed, the new one already counts as playing.
  io.playing.erase(1);
  director.update(203'000, io);
  EXPECT_EQ(director.current->track, 33u);
}

TEST(MusicDirector, OnlyALoopTrackRestartsThroughItsSelfTransition) {
  FakeIo io;
  Director director(library_of(kTracks, R"(
    SndAddTransition{ From = "menu_a.mp3", To = "Music/MENU_A.MP3 ", Effects = { { Type = "StartTo", Start = ms(3, 10) } } }
  )"),
                    7);
  director.update(0, io);
  director.update(185'000, io);
  ASSERT_EQ(io.starts.size(), 2u);
  EXPECT_EQ(io.starts[1].track, 1u);
  EXPECT_EQ(io.starts[1].delay_ms, 5'000);
  EXPECT_TRUE(io.fades.empty());

  FakeIo plain_io;
  Director plain(library_of(kTracks), 7);
  plain.state = in_game();
  plain.update(0, plain_io);
  plain.update(190'000, plain_io);
  EXPECT_EQ(plain_io.starts.size(), 1u);
  EXPECT_EQ(plain_io.loads.size(), 1u);
}

TEST(MusicDirector, FailuresRetryAfterOneSecond) {
  FakeIo io;
  io.refuse = true;
  Director director(library_of(kTracks), 7);
  director.update(0, io);
  director.update(999, io);
  EXPECT_EQ(io.starts.size(), 1u);
  director.update(1'000, io);
  EXPECT_EQ(io.starts.size(), 2u);
  EXPECT_FALSE(director.current.has_value());

  FakeIo failing;
  failing.answers[1] = {TrackLoad::failed()};
  Director loader(library_of(kTracks), 7);
  loader.update(0, failing);
  EXPECT_TRUE(failing.starts.empty());
  EXPECT_EQ(loader.next_update_ms, 1'000);
  loader.update(1'000, failing);
  EXPECT_EQ(failing.starts.size(), 1u);
}

TEST(MusicDirector, TimesSaturateAtTheClocksEnd) {
  FakeIo io;
  io.length = std::numeric_limits<std::uint64_t>::max();
  Director director(library_of(kTracks), 7);
  const std::int64_t late = std::numeric_limits<std::int64_t>::max() - 10;
  director.update(late, io);
  ASSERT_TRUE(director.current.has_value());
  EXPECT_EQ(director.current->length_ms, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(director.next_update_ms, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(director.next_change_ms, late);
  director.state = in_game();
  director.update(std::numeric_limits<std::int64_t>::max(), io);
  ASSERT_EQ(io.starts.size(), 2u);
  EXPECT_EQ(io.starts[1].delay_ms, 2'000);
}

// The tracks started over a long run in which each track ends by itself.
std::vector<std::uint32_t> run_sequence(std::uint64_t seed) {
  std::string tracks = "SndAddTrackType{ Name = \"MainMenu\" }\n";
  for (int id = 1; id <= 6; ++id) {
    tracks += "SndAddTrack{ Id = " + std::to_string(id) + ", File = \"m" + std::to_string(id) +
              ".mp3\", Type = \"MainMenu\" }\n";
  }
  FakeIo io;
  io.length = 30'000;
  Director director(library_of(tracks), seed);
  for (std::int64_t now = 0; now < 1'000'000; now += 500) {
    if (director.current && now >= director.current->zero_ms + director.current->length_ms)
      io.playing.erase(director.current->handle);
    director.update(now, io);
  }
  std::vector<std::uint32_t> started;
  for (const TrackStart& s : io.starts) started.push_back(s.track);
  return started;
}

TEST(MusicDirector, TheSameSeedGivesTheSameSequence) {
  const auto first = run_sequence(99);
  EXPECT_GT(first.size(), 10u);
  EXPECT_EQ(first, run_sequence(99));
  EXPECT_GT(std::set<std::uint32_t>(first.begin(), first.end()).size(), 2u);
  EXPECT_NE(first, run_sequence(100));
}

TEST(SplitMix, PicksStayInRange) {
  SplitMix a(5), b(5);
  for (int i = 0; i < 100; ++i) {
    EXPECT_LT(a.pick(7), 7u);
    EXPECT_EQ(b.pick(0), 0u);
  }
  EXPECT_EQ(a.state, b.state);
}

}  // namespace
