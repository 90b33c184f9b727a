// The mixer: creation, the gates and steals of play, target gains, the
// render (delays, offsets, interpolation, fades, clamping) and the volume
// chain; and the positional rule of a cue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rw/audio/spatial.hpp"
#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/config/values.hpp"
#include "rw/sound/mixer.hpp"
#include "rw/sound/spatial.hpp"

namespace {

using rw_audio::playback::DistanceModel;
using rw_audio::playback::Listener;
using rw_audio::playback::PositionalRule;
using rw_audio::playback::Vec3;
using rw_core::Error;
using rw_core::ErrorKind;
using namespace rw_sound;

Mixer mixer_of(std::size_t voices = 64, std::uint32_t rate = 48000) { return Mixer::make(voices, rate).value(); }

// A clip whose every sample is `value`.
Clip constant(std::int16_t value, std::size_t frames = 1000, std::uint16_t channels = 1, std::uint32_t rate = 48000) {
  return Clip::make(rate, channels, std::vector<std::int16_t>(frames * channels, value)).value();
}

// A mono clip counting 100, 200, 300, … per frame.
Clip ramp(std::size_t frames, std::uint32_t rate = 48000) {
  std::vector<std::int16_t> s(frames);
  for (std::size_t i = 0; i < frames; ++i) s[i] = static_cast<std::int16_t>(100 * (i + 1));
  return Clip::make(rate, 1, std::move(s)).value();
}

PlayRequest flat(const Clip& clip, std::uint8_t bus = 0, bool looped = false) {
  PlayRequest r{.clip = clip};
  r.bus = bus;
  r.looped = looped;
  return r;
}

const PositionalRule kRule{1.0f, 100.0f, 1.0f, DistanceModel::Inverse};

PlayRequest placed(const Clip& clip, Vec3 at, std::optional<std::uint64_t> group = std::nullopt) {
  PlayRequest r{.clip = clip};
  r.placement = Placement{at, kRule};
  r.group = group;
  return r;
}

Listener listener_at(Vec3 at) { return Listener::make(at, {0, 0, 1}, {0, 1, 0}).value(); }

std::vector<float> render(Mixer& m, std::size_t frames) {
  std::vector<float> out(2 * frames);
  m.render(out);
  return out;
}

std::vector<VoiceId> ids(const Mixer& m) {
  std::vector<VoiceId> out;
  for (const Voice& v : m.voices()) out.push_back(v.id);
  return out;
}

TEST(Mixer, CreationChecksTheRateFirstThenTheVoices) {
  EXPECT_EQ(Mixer::make(64, 7999).error(), Error(ErrorKind::Schema, "mixer: sample rate 7999 is outside 8000..=384000"));
  EXPECT_EQ(Mixer::make(0, 384001).error(),
            Error(ErrorKind::Schema, "mixer: sample rate 384001 is outside 8000..=384000"));
  EXPECT_EQ(Mixer::make(0, 44100).error(), Error(ErrorKind::Schema, "mixer: max_voices is outside 1..=1024"));
  EXPECT_EQ(Mixer::make(1025, 44100).error(), Error(ErrorKind::Schema, "mixer: max_voices is outside 1..=1024"));

  Mixer one = mixer_of(1, 8000);
  EXPECT_EQ(one.flat_cap(), 0u);
  for (std::uint8_t bus : {0, 1, 2}) {
    EXPECT_EQ(one.play(flat(constant(1), bus)).error(), Error(ErrorKind::Limit, "mixer: all 0 2D channels are full"));
  }
  EXPECT_EQ(one.stats().refused, 3u);
  EXPECT_EQ(one.stats().dropped_2d, 3u);
  EXPECT_EQ(one.play(flat(constant(1), kMusicBus)).value(), 1u);  // music skips the flat cap
  EXPECT_EQ(one.stats().started, 1u);
}

TEST(Mixer, TheFlatPoolFillsWhileMusicStillStarts) {
  Mixer m = mixer_of(64);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(m.play(flat(constant(1), i % 3)).ok());
  EXPECT_EQ(m.play(flat(constant(1), 0)).error(), Error(ErrorKind::Limit, "mixer: all 32 2D channels are full"));
  EXPECT_EQ(m.voices().size(), 32u);
  EXPECT_EQ(m.play(flat(constant(1), kMusicBus)).value(), 33u);
  EXPECT_EQ(m.stats().dropped_2d, 1u);
}

TEST(Mixer, ThePositionalCapStealsTheEarliestStart) {
  Mixer m = mixer_of();
  m.world_cap = 2;
  PlayRequest late = placed(constant(1), {1, 0, 0});
  late.delay = 100;
  PlayRequest early = placed(constant(1), {1, 0, 0});
  early.delay = 50;
  ASSERT_EQ(m.play(late).value(), 1u);
  ASSERT_EQ(m.play(early).value(), 2u);
  ASSERT_EQ(m.play(flat(constant(1))).value(), 3u);  // flat voices do not count
  EXPECT_EQ(m.play(placed(constant(1), {2, 0, 0})).value(), 4u);
  EXPECT_EQ(ids(m), (std::vector<VoiceId>{1, 3, 4}));
  EXPECT_EQ(m.stats().steals_3d, 1u);

  Mixer none = mixer_of();
  none.world_cap = 0;
  EXPECT_EQ(none.play(placed(constant(1), {1, 0, 0})).error(),
            Error(ErrorKind::Limit, "mixer: the 3D pool is empty but full"));
  EXPECT_EQ(none.stats().refused, 1u);
}

TEST(Mixer, AGroupKeepsItsNearestVoice) {
  Mixer m = mixer_of();
  m.set_listener(listener_at({0, 0, 0}));
  ASSERT_EQ(m.play(placed(constant(1), {10, 0, 0}, 7)).value(), 1u);
  EXPECT_EQ(m.play(placed(constant(1), {0, 10, 0}, 7)).value(), kNoVoice);  // as near: suppressed
  EXPECT_EQ(m.play(placed(constant(1), {0, 0, 11}, 7)).value(), kNoVoice);  // farther: suppressed
  EXPECT_EQ(m.stats().suppressed, 2u);
  EXPECT_EQ(ids(m), (std::vector<VoiceId>{1}));
  ASSERT_EQ(m.play(placed(constant(1), {0, 0, 12}, 8)).value(), 2u);  // another group
  // Nearer: every farther voice of the group makes way.
  EXPECT_EQ(m.play(placed(constant(1), {9, 0, 0}, 7)).value(), 3u);
  EXPECT_EQ(ids(m), (std::vector<VoiceId>{2, 3}));

  Mixer twelve = mixer_of();
  twelve.set_listener(listener_at({0, 0, 0}));
  ASSERT_EQ(twelve.play(placed(constant(1), {12, 0, 0}, 7)).value(), 1u);
  EXPECT_EQ(twelve.play(placed(constant(1), {10, 0, 0}, 7)).value(), 2u);
  EXPECT_EQ(ids(twelve), (std::vector<VoiceId>{2}));
}

TEST(Mixer, RequestsBeyondTheRuleAreGatedOnlyWithAListener) {
  Mixer m = mixer_of();
  EXPECT_EQ(m.play(placed(constant(1), {150, 0, 0})).value(), 1u);
  m.set_listener(listener_at({0, 0, 0}));
  EXPECT_EQ(m.play(placed(constant(1), {150, 0, 0})).value(), kNoVoice);
  EXPECT_EQ(m.stats().gate_far, 1u);
  EXPECT_EQ(m.play(placed(constant(1), {100, 0, 0})).value(), 2u);  // at the edge
}

TEST(Mixer, TheOverallCapStealsOneShotsOnly) {
  Mixer m = mixer_of(64);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(m.play(flat(constant(1), 0, true)).ok());
  for (int i = 0; i < 32; ++i) {
    PlayRequest r = placed(constant(1), {1, 0, 0});
    r.looped = true;
    ASSERT_TRUE(m.play(r).ok());
  }
  EXPECT_EQ(m.play(placed(constant(1), {1, 0, 0})).error(),
            Error(ErrorKind::Limit, "mixer: 64 voices playing and none can be stolen"));
  EXPECT_EQ(m.play(flat(constant(1))).error(), Error(ErrorKind::Limit, "mixer: all 32 2D channels are full"));
  EXPECT_EQ(m.stats().refused, 2u);

  Mixer small = mixer_of(4);
  ASSERT_TRUE(small.play(flat(constant(1), kMusicBus)).ok());
  ASSERT_TRUE(small.play(flat(constant(1), 0, true)).ok());
  ASSERT_TRUE(small.play(placed(constant(1), {1, 0, 0})).ok());
  ASSERT_TRUE(small.play(placed(constant(1), {1, 0, 0})).ok());
  EXPECT_EQ(small.play(placed(constant(1), {1, 0, 0})).value(), 5u);
  EXPECT_EQ(ids(small), (std::vector<VoiceId>{1, 2, 4, 5}));
  EXPECT_EQ(small.stats().steals_one_shot, 1u);
}

TEST(Mixer, StartOffsetsPastTheEnd) {
  Mixer m = mixer_of();
  PlayRequest one_shot = flat(ramp(10));
  one_shot.start_offset = 20;
  ASSERT_TRUE(m.play(one_shot).ok());
  EXPECT_EQ(m.voices().front().cursor, 10.0);
  EXPECT_THAT(render(m, 4), testing::Each(0.0f));
  EXPECT_TRUE(m.voices().empty());

  PlayRequest loop = flat(ramp(10), 0, true);
  loop.start_offset = 23;
  ASSERT_TRUE(m.play(loop).ok());
  const auto out = render(m, 8);
  // Frames 3 … 9, then the start again.
  EXPECT_FLOAT_EQ(out[0], 400.0f / 32768);
  EXPECT_FLOAT_EQ(out[12], 1000.0f / 32768);
  EXPECT_FLOAT_EQ(out[14], 100.0f / 32768);
  EXPECT_EQ(m.voices().size(), 1u);
}

TEST(Mixer, ADelayedVoiceWaitsWithItsCursorStill) {
  Mixer m = mixer_of();
  PlayRequest r = flat(constant(16384, 2000));
  r.delay = 480;
  ASSERT_TRUE(m.play(r).ok());
  auto out = render(m, 300);
  EXPECT_THAT(out, testing::Each(0.0f));
  EXPECT_EQ(m.voices().front().cursor, 0.0);
  out = render(m, 300);
  EXPECT_EQ(out[2 * 179], 0.0f);
  EXPECT_EQ(out[2 * 180], 0.5f);
  EXPECT_EQ(m.voices().front().cursor, 120.0);
  EXPECT_EQ(m.clock(), 600u);
}

TEST(Mixer, FlatAndPositionalLevels) {
  struct Case {
    const char* what;
    PlayRequest request;
    float left, right;
  };
  PlayRequest centre = flat(constant(16384));
  PlayRequest left = flat(constant(16384));
  left.pan = -1.0f;
  PlayRequest half_right = flat(constant(16384));
  half_right.pan = 0.5f;
  PlayRequest music_pan = flat(constant(16384), kMusicBus);
  music_pan.pan = -1.0f;  // music always plays centred
  PlayRequest bad_pan = flat(constant(16384));
  bad_pan.pan = NAN;
  PlayRequest unheard = placed(constant(16384), {3, 0, 0});
  unheard.volume = 0.5f;
  const float pos = 0.5f * 0.5f * 0.70710677f;
  const Case cases[] = {
      {"pan 0: full level on both sides", centre, 0.5f, 0.5f},
      {"pan -1 silences the right", left, 0.5f, 0.0f},
      {"pan 0.5 lowers the left", half_right, 0.25f, 0.5f},
      {"music ignores pan", music_pan, 0.5f, 0.5f},
      {"a pan that is not a number is the centre", bad_pan, 0.5f, 0.5f},
      {"positional without a listener", unheard, pos, pos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer m = mixer_of();
    ASSERT_TRUE(m.play(c.request).ok());
    const auto out = render(m, 2);
    EXPECT_FLOAT_EQ(out[2], c.left);
    EXPECT_FLOAT_EQ(out[3], c.right);
  }
}

TEST(Mixer, PositionalVoicesFollowTheListenerAsMono) {
  Mixer m = mixer_of();
  m.set_listener(listener_at({0, 0, 0}));
  std::vector<std::int16_t> lr{16384, 0};  // left only: mixed as mono it plays on both
  PlayRequest r = placed(Clip::make(48000, 2, std::vector<std::int16_t>(lr.begin(), lr.end())).value(), {0, 0, 2});
  r.looped = true;
  ASSERT_TRUE(m.play(r).ok());
  const auto g = kRule.gains(*m.listener(), {0, 0, 2});
  const float p = std::clamp(g.pan, -1.0f, 1.0f);
  const auto target = m.target_for(m.voices().front());
  EXPECT_FLOAT_EQ(target[0], std::sqrt((1 - p) * 0.5f) * g.gain);
  EXPECT_FLOAT_EQ(target[1], std::sqrt((1 + p) * 0.5f) * g.gain);
  const auto out = render(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f * target[0]);
  EXPECT_FLOAT_EQ(out[1], 0.25f * target[1]);
}

TEST(Mixer, SlowerClipsAreInterpolated) {
  Mixer m = mixer_of(64, 48000);
  ASSERT_TRUE(m.play(flat(ramp(4, 24000))).ok());
  const auto out = render(m, 10);
  const std::vector<float> left{out[0], out[2], out[4], out[6], out[8], out[10], out[12], out[14], out[16]};
  EXPECT_THAT(left, testing::Pointwise(testing::FloatEq(),
                                       std::vector<float>{100.f / 32768, 150.f / 32768, 200.f / 32768, 250.f / 32768,
                                                          300.f / 32768, 350.f / 32768, 400.f / 32768, 400.f / 32768,
                                                          0.0f}));
  EXPECT_TRUE(m.voices().empty());
}

class MixerTuning : public testing::Test {
 protected:
  void TearDown() override { rw_config::install(rw_config::values::Config::defaults()); }
};

TEST_F(MixerTuning, AStopFadeSilencesAndRemovesTheVoice) {
  Mixer m = mixer_of();
  const VoiceId id = m.play(flat(constant(16384), 0, true)).value();
  m.fade(id, 0, 4800, true, 0.0f);
  const auto out = render(m, 4800);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_NEAR(out[2 * 2400], 0.25f, 1e-6);
  EXPECT_NEAR(out[2 * 4799], 0.5f / 4800, 1e-6);
  ASSERT_EQ(m.voices().size(), 1u);
  EXPECT_THAT(render(m, 10), testing::Each(0.0f));
  EXPECT_TRUE(m.voices().empty());

  // The cap on segments: the oldest goes first.
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::audio::max_fades_per_voice, std::int64_t{2}));
  rw_config::install(std::move(config));
  const VoiceId other = m.play(flat(constant(16384), 0, true)).value();
  m.fade(other, 10, 10, false, 0.1f);
  m.fade(other, 20, 10, false, 0.2f);
  m.fade(other, 30, 10, false, NAN);  // not a number fades to 0
  m.fade(other + 1, 0, 0, true, 0.0f);  // no such voice
  const auto& fades = m.voices().front().fades;
  ASSERT_EQ(fades.size(), 2u);
  EXPECT_EQ(fades[0].target, 0.2f);
  EXPECT_EQ(fades[1].target, 0.0f);
  EXPECT_EQ(fades[1].start, m.clock() + 30);
  EXPECT_EQ(fades[1].end, m.clock() + 40);
}

TEST(Mixer, AZeroLengthFadeSetsTheLevelWhenItStarts) {
  Mixer m = mixer_of();
  const VoiceId id = m.play(flat(constant(16384), 0, true)).value();
  m.fade(id, 3, 0, false, 0.5f);
  const auto out = render(m, 5);
  EXPECT_FLOAT_EQ(out[4], 0.5f);
  EXPECT_FLOAT_EQ(out[6], 0.25f);
  EXPECT_TRUE(m.voices().front().fades.empty());
}

TEST_F(MixerTuning, VolumeChanges) {
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::audio::smooth_seconds, 0.01f));
  rw_config::install(std::move(config));
  Mixer m = mixer_of();
  ASSERT_TRUE(m.play(flat(constant(16384), 0, true)).ok());
  m.set_bus_volume(0, 0.5f);
  ASSERT_TRUE(m.play(flat(constant(16384), 0, true)).ok());
  EXPECT_EQ(m.voices()[0].target[0], 1.0f);  // started before: unchanged
  EXPECT_EQ(m.voices()[1].target[0], 0.5f);  // started after: halved

  // The master volume reaches every voice, gliding through the smoother.
  m.set_master_volume(0.5f);
  EXPECT_EQ(m.voices()[0].target[0], 0.5f);
  EXPECT_EQ(m.voices()[1].target[0], 0.25f);
  render(m, 1);
  EXPECT_GT(m.voices()[0].gain[0], 0.5f);
  EXPECT_LT(m.voices()[0].gain[0], 1.0f);
  render(m, 48000);
  EXPECT_NEAR(m.voices()[0].gain[0], 0.5f, 1e-4);

  m.set_master_volume(-3.0f);
  EXPECT_EQ(m.master(), 0.0f);
  m.set_master_volume(INFINITY);
  EXPECT_EQ(m.master(), 0.0f);
}

TEST_F(MixerTuning, TheShortestSmootherJumpsToTheTargetWithoutOvershoot) {
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::audio::smooth_seconds, 0.0f));
  rw_config::install(std::move(config));
  Mixer m = mixer_of();
  ASSERT_TRUE(m.play(flat(constant(16384), 0, true)).ok());
  m.set_master_volume(0.25f);
  for (int i = 0; i < 3; ++i) {
    render(m, 1);
    EXPECT_EQ(m.voices()[0].gain[0], 0.25f);
  }
}

TEST(Mixer, TheMusicChain) {
  Mixer m = mixer_of();
  ASSERT_TRUE(m.play(flat(constant(16384), kMusicBus, true)).ok());
  m.set_bus_volume(kMusicBus, 0.5f);
  EXPECT_EQ(m.stream().global, 0.5f);
  EXPECT_EQ(m.voices()[0].target[0], 0.5f);  // music follows its bus at once
  m.set_bus_volume(2, 0.25f);
  EXPECT_EQ(m.stream().speech, 0.25f);

  // The second gain moves at 0.3 per second of audio.
  m.set_stream_second_target(0.0f);
  render(m, 24000);
  EXPECT_NEAR(m.stream().second, 0.85f, 1e-3);
  render(m, 144000);
  EXPECT_EQ(m.stream().second, 0.0f);
  m.refresh();
  EXPECT_EQ(m.voices()[0].target[0], 0.0f);

  StreamVolume s;
  s.global = 3.0f;
  EXPECT_EQ(s.gain(), 1.0f);  // clamped
  s.global = INFINITY;
  EXPECT_EQ(s.gain(), 0.0f);
  s.second = 0.0f;
  EXPECT_EQ(s.gain(), 0.0f);  // 0 × infinity
  s = StreamVolume{};
  s.use_speech = true;
  s.speech = 0.5f;
  s.global = 0.0f;
  EXPECT_EQ(s.gain(), 0.5f);
}

TEST(Mixer, OutputStaysWithinRangeAndAnOddLengthLeavesTheLastSample) {
  Mixer m = mixer_of();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.play(flat(constant(30000))).ok());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.play(flat(constant(-30000))).ok());
  m.stop(2);
  m.stop(3);
  std::vector<float> out(7, 9.0f);
  m.render(out);
  EXPECT_THAT(std::vector<float>(out.begin(), out.begin() + 6), testing::Each(-1.0f));
  EXPECT_EQ(out[6], 0.0f);
  EXPECT_EQ(m.clock(), 3u);

  m.stop_one_shots();
  EXPECT_TRUE(m.voices().empty());
}

TEST(Mixer, StopOneShotsKeepsLoopsAndMusic) {
  Mixer m = mixer_of();
  ASSERT_TRUE(m.play(flat(constant(1))).ok());
  ASSERT_TRUE(m.play(flat(constant(1), 1, true)).ok());
  ASSERT_TRUE(m.play(flat(constant(1), kMusicBus)).ok());
  ASSERT_TRUE(m.play(placed(constant(1), {1, 0, 0})).ok());
  m.stop_one_shots();
  EXPECT_EQ(ids(m), (std::vector<VoiceId>{2, 3}));
}

TEST(OutputLayout, Labels) {
  EXPECT_EQ(label(OutputLayout::TwoSpeakers), "2 speakers");
  EXPECT_EQ(label(OutputLayout::Headphones), "Headphones");
  EXPECT_EQ(label(OutputLayout::Surround), "Surround");
  EXPECT_EQ(label(OutputLayout::FourSpeakers), "4 speakers");
}

TEST(SpatialRule, CueRulesAndTheFallback) {
  using rw_audio::spatial::CueSpatial;
  // A cue spatial is checked when it is made, so the fallback rule
  // (1 / 4096 / 1, inverse) only guards against a rule that cannot be made.
  const auto good = CueSpatial::make(0.8f, 5.0f, 60.0f).value();
  EXPECT_EQ(spatial::rule_for(good, false), good.rule().value());
  EXPECT_EQ(spatial::rule_for(good, true), CueSpatial::standard_camera(0.8f)->rule().value());
}

}  // namespace
