#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/audio/adts.hpp"

namespace {

using namespace audio_test;
using rw_audio::AudioContainer;
using rw_core::Error;
using rw_core::ErrorKind;
namespace adts = rw_audio::adts;

// A stereo stream whose frame k holds the samples (k, -k) (modulo 16 bits).
DecodedAudio counting(std::uint64_t frames, std::uint32_t rate = 44100) {
  DecodedAudio a;
  std::vector<std::int16_t> s;
  for (std::uint64_t k = 0; k < frames; ++k) {
    s.push_back(static_cast<std::int16_t>(k));
    s.push_back(static_cast<std::int16_t>(-static_cast<std::int64_t>(k)));
  }
  a.pcm = le_samples(s);
  a.frames = frames;
  a.sample_rate = rate;
  a.channels = 2;
  a.container = AudioContainer::Adts;
  a.skipped_bytes = 99;
  return a;
}

TEST(AdtsFit, KeepsTheWindowAfterTheFrontDelay) {
  const DecodedAudio in = counting(45124);
  const auto r = adts::fit_to_duration(in, 1.0);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->wanted_frames, 44100u);
  EXPECT_EQ(r->decoded_frames, 45124u);
  EXPECT_EQ(r->front_delay, 1024u);
  EXPECT_EQ(r->dropped_tail, 0u);
  EXPECT_EQ(r->audio.frames, 44100u);
  EXPECT_EQ(r->audio.pcm, Bytes(in.pcm.begin() + 1024 * 4, in.pcm.end()));
  EXPECT_EQ(r->audio.skipped_bytes, 0u);
  EXPECT_EQ(r->audio.sample_rate, 44100u);
  EXPECT_EQ(r->audio.channels, 2);
  EXPECT_EQ(r->audio.container, AudioContainer::Adts);

  // Another delay, container and a shorter duration: the tail is reported.
  const auto w = adts::fit_window(in, 10, AudioContainer::Mp3, "mp4", 0.5);
  ASSERT_TRUE(w.ok()) << w.error().display();
  EXPECT_EQ(w->wanted_frames, 22050u);
  EXPECT_EQ(w->dropped_tail, 45124u - 10 - 22050);
  EXPECT_EQ(w->audio.container, AudioContainer::Mp3);
  EXPECT_EQ(w->audio.pcm, Bytes(in.pcm.begin() + 40, in.pcm.begin() + 40 + 22050 * 4));
}

TEST(AdtsFit, Failures) {
  const DecodedAudio in = counting(45124);
  DecodedAudio no_rate = in;
  no_rate.sample_rate = 0;
  DecodedAudio no_channels = in;
  no_channels.channels = 0;
  DecodedAudio odd_pcm = counting(10);
  odd_pcm.pcm.pop_back();
  DecodedAudio huge_frames = counting(10);
  huge_frames.frames = ~std::uint64_t{0} / 2;
  const DecodedAudio short_stream = counting(500);
  const DecodedAudio one_hz = counting(4096, 1);
  struct Case {
    const char* what;
    const DecodedAudio& input;
    std::uint64_t delay;
    double seconds;
    Error error;
  };
  const Case cases[] = {
      {"no sample rate", no_rate, 1024, 1.0,
       Error(ErrorKind::Schema, "aac: the decoded cue has no sample rate or no channels")},
      {"no channels", no_channels, 1024, 1.0,
       Error(ErrorKind::Schema, "aac: the decoded cue has no sample rate or no channels")},
      {"zero duration", in, 1024, 0.0,
       Error(ErrorKind::Schema, "aac: the container duration 0 s is not a positive finite number")},
      {"negative duration", in, 1024, -2.5,
       Error(ErrorKind::Schema, "aac: the container duration -2.5 s is not a positive finite number")},
      {"infinite duration", in, 1024, HUGE_VAL,
       Error(ErrorKind::Schema, "aac: the container duration inf s is not a positive finite number")},
      {"duration rounding to no frame", in, 1024, 0.00001,
       Error(ErrorKind::Limit, "aac: 0.00001 s at 44100 Hz is not a usable sample count")},
      {"duration past 64 bits", in, 1024, 1e15,
       Error(ErrorKind::Limit, "aac: 1000000000000000 s at 44100 Hz is not a usable sample count")},
      {"PCM shorter than the frames", odd_pcm, 1024, 1.0,
       Error(ErrorKind::Schema, {"aac: the decoder's frame count and its PCM length disagree",
                                 "10 frames x 2 channel(s) x 2 bytes is not 39 bytes"})},
      {"frame count past the byte range", huge_frames, 1024, 1.0,
       Error(ErrorKind::Schema, {"aac: the decoder's frame count and its PCM length disagree",
                                 "9223372036854775807 frames x 2 channel(s) x 2 bytes is not 40 bytes"})},
      {"stream too short", in, 1024, 1.01,
       Error(ErrorKind::Schema, {"aac: the stream is shorter than the container's duration",
                                 "container wants 44541 frames at 44100 Hz; the stream decoded 45124 (1024 front "
                                 "delay + 44541 wanted)"})},
      {"stream shorter than the delay", short_stream, 1024, 0.001,
       Error(ErrorKind::Schema, {"aac: the stream is shorter than the container's duration",
                                 "container wants 44 frames at 44100 Hz; the stream decoded 500 (500 front delay + "
                                 "44 wanted)"})},
      {"window end past 64 bits", one_hz, 4096, 18446744073709549568.0,
       Error(ErrorKind::Limit, "aac: the sample window overflows")},
  };
  for (const auto& c : cases) {
    const auto r = adts::fit_window(c.input, c.delay, AudioContainer::Adts, "aac", c.seconds);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  EXPECT_EQ(adts::fit_to_duration(in, std::nan("")).error().context()[0],
            "aac: the container duration nan s is not a positive finite number");
}

}  // namespace
