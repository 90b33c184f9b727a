#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "rw/audio/playback.hpp"
#include "rw/audio/spatial.hpp"
#include "util/bytes.hpp"

namespace {

using namespace audio_test;
using rw_core::Error;
using rw_core::ErrorKind;
using namespace rw_audio::playback;
using rw_audio::spatial::CueSpatial;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::nanf("");

OutputFormat format(std::uint32_t rate, std::uint16_t channels) { return OutputFormat::make(rate, channels).value(); }

Listener facing_z() { return Listener::make({0, 0, 0}, {0, 0, 1}, {0, 1, 0}).value(); }

DecodedAudio audio(std::uint32_t rate, std::uint16_t channels, const std::vector<std::int16_t>& samples) {
  DecodedAudio a;
  a.pcm = le_samples(samples);
  a.frames = samples.size() / channels;
  a.sample_rate = rate;
  a.channels = channels;
  a.container = rw_audio::AudioContainer::Wav;
  return a;
}

RenderedAudio rendered(const DecodedAudio& in, const RenderRequest& request) {
  auto r = render(in, request);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return std::move(r).value();
}

TEST(OutputFormat, Validation) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    const char* line;  // nullptr: valid
  };
  const Case cases[] = {
      {1, 1, nullptr},
      {384000, 32, nullptr},
      {0, 2, "output format: sample rate 0 is outside 1..=384000"},
      {384001, 2, "output format: sample rate 384001 is outside 1..=384000"},
      {48000, 0, "output format: 0 channels is outside 1..=32"},
      {48000, 33, "output format: 33 channels is outside 1..=32"},
      {0, 0, "output format: sample rate 0 is outside 1..=384000"},
  };
  for (const auto& c : cases) {
    const auto r = OutputFormat::make(c.rate, c.channels);
    if (!c.line) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->sample_rate(), c.rate);
      EXPECT_EQ(r->channels(), c.channels);
    } else {
      EXPECT_EQ(r.error(), Error(ErrorKind::Limit, c.line)) << c.rate << "/" << c.channels;
    }
  }
}

TEST(Listener, ValidationAndUnitVectors) {
  struct Case {
    Vec3 position, forward, up;
    const char* line;
  };
  const Case cases[] = {
      {{kNan, 0, 0}, {0, 0, 1}, {0, 1, 0}, "listener: position, forward and up must all be finite"},
      {{0, 0, 0}, {0, 0, 0}, {0, kInf, 0}, "listener: position, forward and up must all be finite"},
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, "listener: forward is zero"},
      {{0, 0, 0}, {3e38f, 3e38f, 0}, {0, 1, 0}, "listener: forward is zero"},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, "listener: up is zero"},
      {{0, 0, 0}, {0, 0, 1}, {0, 1e-30f, 0}, "listener: up is zero"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Listener::make(c.position, c.forward, c.up).error(), Error(ErrorKind::Schema, c.line)) << c.line;

  const auto l = Listener::make({1, 2, 3}, {0, 0, 2}, {3, 4, 0}).value();
  EXPECT_EQ(l.position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(l.forward(), (Vec3{0, 0, 1}));
  EXPECT_FLOAT_EQ(l.up().x, 0.6f);
  EXPECT_FLOAT_EQ(l.up().y, 0.8f);
}

TEST(PositionalRule, DistanceModelsAndPan) {
  const PositionalRule inverse{10, 100, 1, DistanceModel::Inverse};
  const PositionalRule linear{10, 70, 1, DistanceModel::Linear};
  const PositionalRule reciprocal{10, 70, 1, DistanceModel::Reciprocal};
  struct Case {
    const char* what;
    PositionalRule rule;
    Vec3 source;
    float gain, pan;
  };
  const Case cases[] = {
      {"inverse at the listener", inverse, {0, 0, 0}, 1, 0},
      {"inverse at the reference", inverse, {0, 0, 10}, 0.5f, 0},
      {"inverse at 30", inverse, {0, 0, 30}, 0.25f, 0},
      {"inverse at the maximum", inverse, {0, 0, 100}, 0, 0},
      {"inverse beyond", inverse, {0, 0, 500}, 0, 0},
      {"linear at the listener", linear, {0, 0, 0}, 1, 0},
      {"linear inside the reference", linear, {0, 0, 10}, 1, 0},
      {"linear halfway", linear, {0, 0, 40}, 0.5f, 0},
      {"linear at the maximum", linear, {0, 0, 70}, 0, 0},
      {"reciprocal at the listener", reciprocal, {0, 0, 0}, 1, 0},
      {"reciprocal at its radius", reciprocal, {0, 0, 70}, 1, 0},
      {"reciprocal at twice its radius", reciprocal, {0, 0, 140}, 0.5f, 0},
      {"volume 2", {10, 100, 2, DistanceModel::Inverse}, {0, 0, 0}, 2, 0},
      {"negative volume", {10, 100, -1, DistanceModel::Inverse}, {0, 0, 0}, 0, 0},
      {"volume not a number", {10, 100, kNan, DistanceModel::Inverse}, {0, 0, 0}, 0, 0},
      {"zero reference at the listener", {0, 100, 1, DistanceModel::Inverse}, {0, 0, 0}, 0, 0},
      {"right", inverse, {10, 0, 0}, 0.5f, 1},
      {"left", inverse, {-10, 0, 0}, 0.5f, -1},
      {"above", inverse, {0, 10, 0}, 0.5f, 0},
      {"front right", inverse, {10, 0, 10}, 1 / (std::sqrt(200.0f) / 10 + 1), std::sqrt(0.5f)},
      {"no finite distance", inverse, {3e38f, 3e38f, 0}, 0, 0},
  };
  const Listener l = facing_z();
  for (const auto& c : cases) {
    const Gains g = c.rule.gains(l, c.source);
    EXPECT_FLOAT_EQ(g.gain, c.gain) << c.what;
    EXPECT_FLOAT_EQ(g.pan, c.pan) << c.what;
  }
  // Forward and up along one line leave no right-hand side: no pan.
  const Listener degenerate = Listener::make({0, 0, 0}, {0, 0, 1}, {0, 0, -1}).value();
  EXPECT_EQ(inverse.gains(degenerate, {10, 0, 0}).pan, 0.0f);
  // The listener's own position counts.
  const Listener moved = Listener::make({5, 0, 0}, {0, 0, 1}, {0, 1, 0}).value();
  EXPECT_FLOAT_EQ(inverse.gains(moved, {5, 0, 10}).gain, 0.5f);
  EXPECT_FLOAT_EQ(inverse.gains(moved, {0, 0, 0}).pan, -1.0f);
}

TEST(CueSpatial, ValidationAndRules) {
  struct Case {
    float volume, min, max;
    const char* line;
  };
  const Case cases[] = {
      {-1, 10, 70, "cue spatial: volume must be finite and non-negative"},
      {kNan, 10, 70, "cue spatial: volume must be finite and non-negative"},
      {kInf, 10, 70, "cue spatial: volume must be finite and non-negative"},
      {1, 0, 70, "cue spatial: falloff_min must be positive and finite"},
      {1, -5, 70, "cue spatial: falloff_min must be positive and finite"},
      {1, kInf, kInf, "cue spatial: falloff_min must be positive and finite"},
      {1, 10, 10, "cue spatial: falloff_max must exceed falloff_min"},
      {1, 10, kInf, "cue spatial: falloff_max must exceed falloff_min"},
      {1, 10, kNan, "cue spatial: falloff_max must exceed falloff_min"},
      {-1, 0, 0, "cue spatial: volume must be finite and non-negative"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CueSpatial::make(c.volume, c.min, c.max).error(), Error(ErrorKind::Schema, c.line)) << c.line;
  EXPECT_TRUE(CueSpatial::make(-0.0f, 1, 2).ok());

  const auto camera = CueSpatial::standard_camera(0.8f).value();
  EXPECT_EQ(camera.falloff_min(), 10.0f);
  EXPECT_EQ(camera.falloff_max(), 70.0f);
  EXPECT_EQ(camera.volume(), 0.8f);
  EXPECT_EQ(CueSpatial::standard_camera(-1).error(),
            Error(ErrorKind::Schema, "cue spatial: volume must be finite and non-negative"));
  EXPECT_EQ(camera.rule().value(), (PositionalRule{10, 70, 0.8f, DistanceModel::Inverse}));
  EXPECT_EQ(camera.rule_with(DistanceModel::Reciprocal).value(), (PositionalRule{10, 70, 0.8f, DistanceModel::Reciprocal}));
}

TEST(SamplesI16, LittleEndianPairs) {
  DecodedAudio a;
  a.pcm = {0x01, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x99};
  EXPECT_EQ(samples_i16(a), (std::vector<std::int16_t>{-32767, 32767, 0x1234}));
  a.pcm = {0x01};
  EXPECT_TRUE(samples_i16(a).empty());
}

TEST(Render, ChannelMapping) {
  struct Case {
    const char* what;
    std::uint16_t in_ch, out_ch;
    std::vector<std::int16_t> in, out;
  };
  const Case cases[] = {
      {"stereo to mono truncates toward zero", 2, 1, {1, 2, -1, -2, 32767, 32767, -32768, -32767}, {1, -1, 32767, -32767}},
      {"mono to stereo", 1, 2, {5, -6}, {5, 5, -6, -6}},
      {"mono to four channels", 1, 4, {7}, {7, 7, 0, 0}},
      {"six channels to stereo", 6, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 7, 8}},
      {"six channels to mono", 6, 1, {1, 2, 3, 4, 5, 6}, {1}},
      {"stereo to three channels", 2, 3, {1, 2, 3, 4}, {1, 2, 0, 3, 4, 0}},
      {"a partial frame is dropped", 2, 1, {10, 20, 30}, {15}},
      {"less than a frame", 2, 1, {10}, {}},
      {"same layout keeps whole frames only", 2, 2, {1, 2, 3}, {1, 2}},
  };
  for (const auto& c : cases) {
    const auto r = rendered(audio(44100, c.in_ch, c.in), {format(44100, c.out_ch), {}, {}, {}});
    EXPECT_EQ(r.samples, c.out) << c.what;
    EXPECT_EQ(r.frames, c.out.size() / c.out_ch) << c.what;
    EXPECT_EQ(r.remapped, c.in_ch != c.out_ch) << c.what;
    EXPECT_FALSE(r.resampled) << c.what;
    EXPECT_FALSE(r.positioned) << c.what;
    EXPECT_EQ(r.gain, 1.0f);
    EXPECT_EQ(r.pan, 0.0f);
  }
}

TEST(Render, Resampling) {
  // Doubling the rate interpolates and repeats the last frame.
  const auto up = rendered(audio(22050, 2, {0, 0, 100, -100, 201, -201}), {format(44100, 2), {}, {}, {}});
  EXPECT_TRUE(up.resampled);
  EXPECT_EQ(up.frames, 6u);
  EXPECT_EQ(up.samples, (std::vector<std::int16_t>{0, 0, 50, -50, 100, -100, 151, -151, 201, -201, 201, -201}));

  // 1.088 frames round to 1.
  const auto one = rendered(audio(44100, 1, {1234}), {format(48000, 1), {}, {}, {}});
  EXPECT_EQ(one.samples, (std::vector<std::int16_t>{1234}));

  // Halving keeps every other frame.
  const auto down = rendered(audio(48000, 1, {0, 10, 20, 30, 40}), {format(24000, 1), {}, {}, {}});
  EXPECT_EQ(down.samples, (std::vector<std::int16_t>{0, 20, 40}));  // 2.5 frames round up to 3

  // Nothing in, nothing out.
  EXPECT_TRUE(rendered(audio(22050, 2, {}), {format(48000, 2), {}, {}, {}}).samples.empty());
}

TEST(Render, PositionalGains) {
  const Listener l = facing_z();
  const PositionalRule rule{10, 100, 1, DistanceModel::Inverse};
  const auto in = audio(44100, 2, {10000, 10000, -20000, 30000});
  // Pan 0 scales both channels by the square root of a half.
  const auto centre = rendered(in, {format(44100, 2), Vec3{0, 0, 0}, l, rule});
  EXPECT_TRUE(centre.positioned);
  EXPECT_EQ(centre.samples, (std::vector<std::int16_t>{7071, 7071, -14142, 21213}));
  // Pan 1 silences channel 0; at distance 10 the gain is a half.
  const auto right = rendered(in, {format(44100, 2), Vec3{10, 0, 0}, l, rule});
  EXPECT_FLOAT_EQ(right.gain, 0.5f);
  EXPECT_FLOAT_EQ(right.pan, 1.0f);
  EXPECT_EQ(right.samples, (std::vector<std::int16_t>{0, 5000, 0, 15000}));
  // Volume 2 saturates.
  const auto loud = rendered(audio(44100, 2, {30000, -30000, 1, -1}),
                             {format(44100, 2), Vec3{0, 0, 0}, l, {10, 100, 2, DistanceModel::Inverse}});
  EXPECT_EQ(loud.samples, (std::vector<std::int16_t>{32767, -32768, 1, -1}));
  // Channels beyond the first two keep their level.
  const auto four = rendered(audio(44100, 1, {1000}), {format(44100, 4), Vec3{10, 0, 0}, l, rule});
  EXPECT_EQ(four.samples, (std::vector<std::int16_t>{0, 500, 0, 0}));
  // One channel is scaled by the left factor, not by the distance gain.
  const auto mono = rendered(audio(44100, 1, {10000}), {format(44100, 1), Vec3{0, 0, 0}, l, rule});
  EXPECT_EQ(mono.samples, (std::vector<std::int16_t>{7071}));
  EXPECT_EQ(rendered(audio(44100, 1, {10000}), {format(44100, 1), Vec3{10, 0, 0}, l, rule}).samples,
            (std::vector<std::int16_t>{0}));
  // A source without a listener is not positioned.
  const auto alone = rendered(in, {format(44100, 2), Vec3{10, 0, 0}, std::nullopt, rule});
  EXPECT_FALSE(alone.positioned);
  EXPECT_EQ(alone.samples, (std::vector<std::int16_t>{10000, 10000, -20000, 30000}));
}

TEST(Render, MapsThenScalesThenResamples) {
  const Listener l = facing_z();
  // Gains act on the mapped layout: the mono mix is scaled by the left factor,
  // which pan 1 makes 0 (scaling the stereo input first would keep 1500).
  const auto mixed = rendered(audio(44100, 2, {1000, 3000}),
                              {format(44100, 1), Vec3{10, 0, 0}, l, {10, 100, 1, DistanceModel::Inverse}});
  EXPECT_EQ(mixed.samples, (std::vector<std::int16_t>{0}));
  // Resampling interpolates the scaled (saturated) samples: 30000 * 1.41 is
  // 32767 before the halfway frame is made.
  const auto r = rendered(audio(22050, 1, {30000, 0}),
                          {format(44100, 1), Vec3{0, 0, 0}, l, {10, 100, 2, DistanceModel::Inverse}});
  EXPECT_EQ(r.samples, (std::vector<std::int16_t>{32767, 16384, 0, 0}));
}

TEST(Render, ReportsTheSource) {
  DecodedAudio in = audio(22050, 2, {1, 2, 3, 4});
  const auto r = rendered(in, {format(22050, 2), {}, {}, {}});
  EXPECT_EQ(r.source_format, (SourceFormat{22050, 2}));
  EXPECT_EQ(r.source_frames, 2u);
  EXPECT_FALSE(r.frames_mismatch);
  EXPECT_EQ(r.format, format(22050, 2));
  in.frames = 7;
  const auto m = rendered(in, {format(22050, 2), {}, {}, {}});
  EXPECT_EQ(m.source_frames, 7u);
  EXPECT_TRUE(m.frames_mismatch);
  EXPECT_EQ(m.frames, 2u);
}

TEST(Render, Failures) {
  struct Case {
    const char* what;
    DecodedAudio in;
    std::uint32_t out_rate;
    Error error;
  };
  const Case cases[] = {
      {"input without a rate", audio(0, 2, {1, 2}), 48000,
       Error(ErrorKind::Limit, "output format: sample rate 0 is outside 1..=384000")},
      {"input of 40 channels", audio(48000, 40, std::vector<std::int16_t>(40)), 48000,
       Error(ErrorKind::Limit, "output format: 40 channels is outside 1..=32")},
      {"resampling past the bound", audio(1, 1, std::vector<std::int16_t>(700)), 384000,
       Error(ErrorKind::Limit, "audio: resample would build 268800000 frames, over the 268435456 bound")},
  };
  for (const auto& c : cases) EXPECT_EQ(render(c.in, {format(c.out_rate, 2), {}, {}, {}}).error(), c.error) << c.what;
}

}  // namespace

namespace {

TEST(Rounding, HalfAwayFromZeroAndSaturating) {
  struct Case {
    double in;
    std::int16_t out;
  };
  const Case cases[] = {
      {0.0, 0},          {0.49999999999999994, 0}, {0.5, 1},           {-0.5, -1},        {1.4999, 1},
      {2.5, 3},          {-2.5, -3},               {-7.25, -7},        {32767.4, 32767},  {32767.5, 32767},
      {1e300, 32767},    {-32768.49, -32768},      {-32768.5, -32768}, {-1e300, -32768},  {HUGE_VAL, 32767},
      {-HUGE_VAL, -32768}, {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rw_audio::util::round_to_i16(c.in), c.out) << c.in;
}

}  // namespace
