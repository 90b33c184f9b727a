// Choosing the next track, the transition that hands over to it and the plan
// of that hand-over.
#include <gtest/gtest.h>

#include <limits>

#include "cue_fixture.hpp"
#include "rw/audio/stream.hpp"

namespace {

using namespace rw_audio::stream;
using cue_test::ScriptedPick;
using Asked = std::vector<std::size_t>;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

StreamLibrary library_of(std::string_view tracks, std::string_view transitions = {}) {
  StreamLibrary library;
  auto r = library.read_track_list(tracks, false, false);
  EXPECT_TRUE(r.ok()) << r.error().display();
  r = library.read_transitions(transitions);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return library;
}

constexpr std::string_view kGameMusic = R"(
  SndAddTrackType{ Name = "MainMenu" }
  SndAddTrackType{ Name = "Movie" }
  SndAddTrackType{ Name = "Night", Priority = 1 }
  SndAddTrackType{ Name = "Plain" }
  SndAddTrackType{ Name = "Fight", Priority = 5, Interrupts = { "Plain" } }
  SndAddTrackType{ Name = "Opener", Priority = 7 }
  SndAddTrackType{ Name = "Death", Priority = 9, MindTheGap = 60000 }
  SndAddTrack{ Id = 1, File = "menu1.mp3", Type = "MainMenu" }
  SndAddTrack{ Id = 2, File = "menu2.mp3", Type = "MainMenu" }
  SndAddTrack{ Id = 3, File = "menu3.mp3", Type = "MainMenu" }
  SndAddTrack{ Id = 5, File = "movie.mp3", Type = "Movie" }
  SndAddTrack{ Id = 20, File = "night.mp3", Type = "Night" }
  SndAddTrack{ Id = 33, File = "plain.mp3", Type = "Plain" }
  SndAddTrack{ Id = 34, File = "own.mp3", Type = "Plain" }
  SndAddTrack{ Id = 40, File = "fight.mp3", Type = "Fight" }
  SndAddTrack{ Id = 41, File = "fight2.mp3", Type = "Fight" }
  SndAddTrack{ Id = 50, File = "open.mp3", Type = "Opener" }
  SndAddTrack{ Id = 51, File = "open2.mp3", Type = "Opener" }
  SndAddTrack{ Id = 60, File = "death.mp3", Type = "Death" }
  SndAddTrack{ Id = 70, File = "region_open.mp3", Type = "Plain" }
  SndAddTrack{ Id = 71, File = "region_loop.mp3", Type = "Plain" }
  SndDefineMapPlain{ Map = "Vale", OpenerId = 50, PlainId = 34 }
  SndDefineMapPlain{ Map = "Cutscene", OpenerId = 51, OpenerWaitForCutscene = 1 }
)";

SelectionInput in_game(float day_time = 0.5f) {
  SelectionInput input;
  input.in_game = true;
  input.day_time = day_time;
  return input;
}

TEST(MusicSelect, MenuAndMovieAskThePickInOrder) {
  const auto library = library_of(kGameMusic);
  SelectionInput menu;
  ScriptedPick pick({7});
  auto s = library.select(menu, 0, std::nullopt, pick);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Selection{3, TrackReason::MainMenu, false}));  // the answer is clamped to n - 1
  EXPECT_EQ(pick.asked, Asked{3});

  menu.in_movie = true;
  ScriptedPick twice({1, 0});
  s = library.select(menu, 0, std::nullopt, twice);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Selection{2, TrackReason::MainMenu, false}));  // equal priorities: the lower id
  EXPECT_EQ(twice.asked, (Asked{3, 1}));

  // Without menu tracks the generator is not consulted.
  const auto bare = library_of("SndAddTrackType{ Name = \"MainMenu\" }");
  ScriptedPick none;
  EXPECT_EQ(bare.select(SelectionInput{}, 0, std::nullopt, none), std::nullopt);
  EXPECT_TRUE(none.asked.empty());
}

TEST(MusicSelect, PlainTrackAndNight) {
  const auto library = library_of(kGameMusic);
  struct Case {
    std::optional<std::string> map;
    bool use_map_plain;
    float day_time;
    std::optional<std::uint32_t> track;
    TrackReason reason;
    Asked asked;
  };
  const Case cases[] = {
      {std::nullopt, true, 0.5f, 33, TrackReason::Plain, {}},
      {"Elsewhere", true, 0.5f, 33, TrackReason::Plain, {}},
      {" VALE ", true, 0.5f, 34, TrackReason::Plain, {}},
      {"Vale", false, 0.5f, 33, TrackReason::Plain, {}},
      {"Cutscene", true, 0.5f, 33, TrackReason::Plain, {}},  // its entry has no plain track
      {std::nullopt, true, 0.16f, 33, TrackReason::Plain, {}},
      {std::nullopt, true, 0.82f, 33, TrackReason::Plain, {}},
      {std::nullopt, true, 0.159f, 20, TrackReason::Night, {1}},
      {std::nullopt, true, 0.821f, 20, TrackReason::Night, {1}},
  };
  for (const auto& c : cases) {
    SelectionInput input = in_game(c.day_time);
    input.map = c.map;
    input.use_map_plain = c.use_map_plain;
    ScriptedPick pick;
    const auto s = library.select(input, 0, std::nullopt, pick);
    ASSERT_TRUE(s) << c.day_time;
    EXPECT_EQ(s->track, c.track) << c.map.value_or("-") << " " << c.day_time;
    EXPECT_EQ(s->reason, c.reason) << c.day_time;
    EXPECT_EQ(pick.asked, c.asked) << c.day_time;
  }

  // Track 33 is proposed only when the library has it; a quiet map proposes
  // neither it nor the fight track.
  const auto no_default =
      library_of("SndAddTrackType{ Name = \"Plain\" } SndAddTrack{ Id = 3, File = \"p\", Type = \"Plain\" }");
  ScriptedPick pick;
  EXPECT_EQ(no_default.select(in_game(), 0, std::nullopt, pick), std::nullopt);
  SelectionInput quiet = in_game();
  quiet.map_quiet = true;
  quiet.fight_track = 40;
  EXPECT_EQ(library.select(quiet, 0, std::nullopt, pick), std::nullopt);
}

TEST(MusicSelect, PriorityThenIdAndTheGap) {
  const auto library = library_of(kGameMusic);
  SelectionInput input = in_game();
  input.fight_track = 40;
  input.map = "Vale";
  input.events = {MusicEvent::Opener};
  ScriptedPick pick;
  // Opener (7) beats Fight (5) beats Plain (0), whatever the order proposed.
  auto s = library.select(input, 0, std::nullopt, pick);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Selection{50, TrackReason::Opener, false}));

  input.events.clear();
  input.fight_track = 41;
  input.region = std::pair<std::uint32_t, std::uint32_t>{70, 71};
  s = library.select(input, 0, std::nullopt, pick);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->track, 41u);

  // A fight track unknown to the library is not proposed.
  input.fight_track = 99;
  s = library.select(input, 0, std::nullopt, pick);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Selection{33, TrackReason::Plain, false}));  // 33 and the region's 70 tie; the lower id

  // A Death track (MindTheGap 60,000) waits until the playing type started
  // more than 60,000 ms ago.
  SelectionInput death = in_game();
  death.events = {MusicEvent::Death};
  ScriptedPick asked;
  s = library.select(death, 100000, 40000, asked);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->track, 33u);
  s = library.select(death, 100001, 40000, asked);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Selection{60, TrackReason::Death, false}));
  s = library.select(death, 0, std::nullopt, asked);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->track, 60u);
  EXPECT_EQ(asked.asked, (Asked{1, 1, 1}));
  s = library.select(death, kMax, std::numeric_limits<std::int64_t>::min(), asked);  // the gap saturates
  ASSERT_TRUE(s);
  EXPECT_EQ(s->track, 60u);
}

TEST(MusicSelect, EventsAndRegions) {
  const auto library = library_of(kGameMusic);
  struct Case {
    std::string map;
    MusicEvent event;
    std::uint32_t track;
  };
  const Case cases[] = {
      {"Vale", MusicEvent::MapStart, 50},    {"Vale", MusicEvent::Opener, 50},
      {"Vale", MusicEvent::CutsceneEnd, 34}, {"Cutscene", MusicEvent::MapStart, 33},
      {"Cutscene", MusicEvent::Opener, 51},  {"Cutscene", MusicEvent::CutsceneEnd, 51},
  };
  for (const auto& c : cases) {
    SelectionInput input = in_game();
    input.map = c.map;
    input.use_map_plain = true;
    input.events = {c.event};
    ScriptedPick pick;
    const auto s = library.select(input, 0, std::nullopt, pick);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->track, c.track) << c.map << " " << static_cast<int>(c.event);
  }

  // Events count out of the game too.
  SelectionInput menu;
  menu.map = "Vale";
  menu.events = {MusicEvent::Opener};
  ScriptedPick pick;
  EXPECT_EQ(library.select(menu, 0, std::nullopt, pick)->track, 50u);

  const auto regions = library_of(R"(
    SndAddTrackType{ Name = "Region", Priority = 3 }
    SndAddTrack{ Id = 70, File = "open.mp3", Type = "Region" }
    SndAddTrack{ Id = 71, File = "loop.mp3", Type = "Region" }
  )");
  const std::pair<std::optional<std::uint32_t>, std::uint32_t> region_cases[] = {
      {std::nullopt, 70}, {70, 71}, {71, 71}, {5, 70}};
  for (const auto& [current, expected] : region_cases) {
    SelectionInput input = in_game();
    input.current = current;
    input.region = std::pair<std::uint32_t, std::uint32_t>{70, 71};
    const auto s = regions.select(input, 0, std::nullopt, pick);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (Selection{expected, TrackReason::Region, false}));
  }
}

TEST(MusicSelect, Interrupts) {
  const auto library = library_of(kGameMusic);
  struct Case {
    std::optional<std::uint32_t> current;
    bool interrupts;
  };
  // Fight (40) is selected; its type interrupts Plain.
  const Case cases[] = {{33, true}, {40, false}, {41, false}, {20, false}, {999, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    SelectionInput input = in_game();
    input.fight_track = 40;
    input.current = c.current;
    ScriptedPick pick;
    const auto s = library.select(input, 0, std::nullopt, pick);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->track, 40u);
    EXPECT_EQ(s->interrupts, c.interrupts) << c.current.value_or(0);
  }
}

TEST(MusicSelect, RandomOfType) {
  const auto library = library_of(kGameMusic);
  ScriptedPick pick({1, 100});
  EXPECT_EQ(library.random_of_type("MainMenu", pick), 2u);
  EXPECT_EQ(library.random_of_type("MainMenu", pick), 3u);
  EXPECT_EQ(library.random_of_type("mainmenu", pick), std::nullopt);
  EXPECT_EQ(pick.asked, (Asked{3, 3}));
}

constexpr std::string_view kTransitionTracks = R"(
  SndAddTrackType{ Name = "T" }
  SndAddTrack{ Id = 1, File = "music/a.mp3", Type = "T" }
  SndAddTrack{ Id = 2, File = "music/b.mp3", Type = "T" }
  SndAddTrack{ Id = 3, File = "music/c.mp3", Type = "T" }
)";

// Which transition of the library was found (its index), -1 for none.
int found(const StreamLibrary& library, std::optional<std::uint32_t> from, std::uint32_t to, bool interrupt,
          std::int64_t elapsed, ScriptedPick& pick) {
  const Transition* t = library.find_transition(from, to, interrupt, elapsed, pick);
  return t == nullptr ? -1 : static_cast<int>(t - library.transitions().data());
}

TEST(MusicTransitions, Specificity) {
  const auto library = library_of(kTransitionTracks, R"(
    SndAddTransition{ }
    SndAddTransition{ From = "Other\\Folder\\A.MP3 " }
    SndAddTransition{ To = "b.mp3" }
  )");
  ScriptedPick pick;
  // From a to c: the unnamed one and the from-only one match; the from-only
  // one is the more specific.
  EXPECT_EQ(found(library, 1, 3, false, 0, pick), 1);
  // From a to b: the to-only one (specificity 2) beats the from-only one.
  EXPECT_EQ(found(library, 1, 2, false, 0, pick), 2);
  // From c to c: only the unnamed one matches.
  EXPECT_EQ(found(library, 3, 3, false, 0, pick), 0);
  // A named From never matches when nothing plays.
  EXPECT_EQ(found(library, std::nullopt, 3, false, 0, pick), 0);
  EXPECT_EQ(found(library, 99, 3, false, 0, pick), 0);
  // Nothing leads to a track the library lacks.
  EXPECT_EQ(found(library, 1, 99, false, 0, pick), -1);
  EXPECT_TRUE(pick.asked == Asked({1, 1, 1, 1, 1}));
}

TEST(MusicTransitions, ListPrecedence) {
  const auto library = library_of(kTransitionTracks, R"(
    SndAddTransition{ From = "a.mp3", To = "b.mp3", Effects = { { Type = "StartTo", Start = 5000 } } }
    SndAddTransition{ Effects = { { Type = "FadeFrom", Start = 20000 } } }
    SndAddTransition{ From = "a.mp3", To = "b.mp3", Interrupt = 1, Effects = { { Type = "StartTo", Start = 1000 } } }
    SndAddTransition{ To = "c.mp3", Interrupt = 1, Effects = { { Type = "StartTo", Start = 0 } } }
    SndAddTransition{ To = "C.MP3", Interrupt = 1, Effects = { { Type = "StartTo", Start = 0 } } }
  )");
  struct Case {
    std::optional<std::uint32_t> from;
    std::uint32_t to;
    bool interrupt;
    std::int64_t elapsed;
    int index;
  };
  const Case cases[] = {
      {1, 2, false, 0, 0},      // B: exact and ahead
      {1, 2, false, 4999, 0},   //
      {1, 2, false, 5000, 1},   // at min_start_ms the exact one drops out; D's wildcard remains
      {1, 2, false, 20000, 2},  // B and D empty: A
      {1, 2, true, 0, 2},       // an interrupt asks A first
      {1, 3, true, 0, 3},       // A empty: the reduced C
      {2, 3, false, 30000, 3},  // B, D and A empty: the reduced C
      {2, 1, true, 0, -1},      // no interrupting transition: none, though one would match otherwise
      {2, 1, false, 0, 1},     {2, 1, false, 20000, -1},
  };
  for (const auto& c : cases) {
    ScriptedPick pick;
    EXPECT_EQ(found(library, c.from, c.to, c.interrupt, c.elapsed, pick), c.index)
        << c.from.value_or(0) << "->" << c.to << " interrupt " << c.interrupt << " at " << c.elapsed;
  }

  // Several in the chosen list: the pick decides, clamped.
  ScriptedPick pick({1, 9});
  EXPECT_EQ(found(library, 1, 3, true, 0, pick), 4);
  EXPECT_EQ(found(library, 1, 3, true, 0, pick), 4);
  EXPECT_EQ(pick.asked, (Asked{2, 2}));
}

TEST(MusicTransitions, ExactWithoutAPlayingTrack) {
  const auto library = library_of(kTransitionTracks, R"(
    SndAddTransition{ To = "b.mp3", Effects = { { Type = "StartTo", Start = 100 } } }
    SndAddTransition{ From = "a.mp3", To = "b.mp3", Effects = { { Type = "StartTo", Start = 100 } } }
  )");
  ScriptedPick pick;
  EXPECT_EQ(found(library, std::nullopt, 2, false, 0, pick), 0);
  EXPECT_EQ(found(library, 1, 2, false, 0, pick), 1);
  // From c the to-only transition is no exact match, but a wildcard one.
  EXPECT_EQ(found(library, 3, 2, false, 0, pick), 0);
}

Transition transition(bool interrupt, std::vector<Effect> effects) {
  Transition t;
  t.interrupt = interrupt;
  t.effects = std::move(effects);
  return t;
}

Effect effect(EffectKind kind, std::int64_t start, std::int64_t stop = 0, float volume = 1.0f, Skip skip = {}) {
  return Effect{std::move(skip), start, stop, volume, kind};
}

TEST(MusicPlan, StartFadesAndLevel) {
  // Playing for 30,000 ms; the new track starts when the playing one reaches
  // 90,000.
  auto plan = transition(false, {effect(EffectKind::StartTo, 90000)}).plan(100000, 70000, 200000, 0.8f);
  TransitionPlan expected;
  expected.delay_ms = 60000;
  expected.next_change_ms = 100000 + 200000 + 60000 - 15000;
  expected.next_update_ms = 100000 + 60000 + 10000;
  expected.volume = 0.8f;
  EXPECT_EQ(plan, expected);

  // With interrupt the start is taken as it stands, and the incoming fade is
  // shifted by the skip.
  const auto t = transition(true, {
                                      effect(EffectKind::FadeTo, 0, 2000, 1.0f),
                                      effect(EffectKind::StartTo, 1000, 0, 1.0f, Skip::at(3000)),
                                      effect(EffectKind::FadeFrom, 0, 2000, 0.0f),
                                      effect(EffectKind::FadeTo, 500, 2500, 0.9f),
                                      effect(EffectKind::SetVolumeTo, 0, 0, 0.3f),
                                      effect(EffectKind::StartTo, 4000, 0, 1.0f, Skip::at(9000)),
                                      effect(EffectKind::SetVolumeTo, 0, 0, 0.5f),
                                  });
  plan = t.plan(1000, 0, 10000, 1.0f);
  EXPECT_EQ(
      plan.fades,
      (std::vector<Fade>{{0, 2000, 1.0f, true, false}, {0, 2000, 0.0f, false, true}, {3500, 5500, 0.9f, true, false}}));
  EXPECT_EQ(plan.delay_ms, 4000);  // the later StartTo's start
  EXPECT_EQ(plan.skip_ms, 3000);   // the first StartTo's skip
  EXPECT_EQ(plan.level, 0.5f);
  // The track is short: the change is due when it starts.
  EXPECT_EQ(plan.next_change_ms, 5000);
  EXPECT_EQ(plan.next_update_ms, 15000);

  plan = Transition{}.plan(50, 10, 100000, 1.0f);
  EXPECT_EQ(plan.delay_ms, 0);
  EXPECT_EQ(plan.skip_ms, 0);
  EXPECT_EQ(plan.level, std::nullopt);
  EXPECT_TRUE(plan.fades.empty());
  EXPECT_EQ(plan.next_change_ms, 50 + 100000 - 15000);

  // Times saturate.
  plan = transition(true, {effect(EffectKind::StartTo, kMax, 0, 1.0f, Skip::at(10)),
                           effect(EffectKind::FadeTo, kMax - 5, kMax)})
             .plan(1000, 0, kMax, 1.0f);
  EXPECT_EQ(plan.delay_ms, kMax);
  EXPECT_EQ(plan.fades, (std::vector<Fade>{{kMax, kMax, 1.0f, true, false}}));
  EXPECT_EQ(plan.next_change_ms, kMax);
  EXPECT_EQ(plan.next_update_ms, kMax);
}

TEST(MusicPlan, SkipMinimum) {
  const std::pair<Skip, std::int64_t> cases[] = {
      {Skip::none(), 0},
      {Skip::random(), 0},
      {Skip::at(5000), 5000},
      {Skip::range(2000, 8000), 2000},
      {Skip::any_of({Skip::at(5000), Skip::range(2000, 8000)}), 2000},
      {Skip::any_of({}), 0},
      {Skip::any_of({Skip::at(-7), Skip::at(3)}), -7},
  };
  for (const auto& [skip, least] : cases) EXPECT_EQ(skip.min_ms(), least);
  const auto random = transition(false, {effect(EffectKind::StartTo, 0, 0, 1.0f, Skip::random())}).plan(0, 0, 0, 1);
  EXPECT_EQ(random.skip_ms, 0);
  const auto any =
      transition(false,
                 {effect(EffectKind::StartTo, 0, 0, 1.0f, Skip::any_of({Skip::at(5000), Skip::range(2000, 8000)}))})
          .plan(0, 0, 0, 1);
  EXPECT_EQ(any.skip_ms, 2000);
}

}  // namespace
