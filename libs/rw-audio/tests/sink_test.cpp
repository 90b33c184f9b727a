// The queued sink on the default output device: the choice of the stream
// configuration, the queue and its bound, the conversions of the device
// callback and finishing, on the scripted platform fake; and what SDL's
// disk driver receives from a real stream.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "rw/audio/device.hpp"
#include "rw/audio/sink.hpp"
#include "rw/platform/fake_audio.hpp"
#include "rw/platform/testkit/disk_audio.hpp"

namespace {

using namespace rw_platform::audio;
using rw_audio::device::finish_wait_seconds;
using rw_audio::sink::probe_default_output;
using rw_audio::sink::Sink;
using rw_core::ErrorKind;
using testing::ElementsAre;
using testing::HasSubstr;

class SinkTest : public testing::Test {
 protected:
  void SetUp() override { use_fake(fake); }

  // A sink opened on the fake with this script for rate and channels.
  std::unique_ptr<Sink> opened(const FakeAudioScript& script, std::uint32_t rate, std::uint16_t channels) {
    fake.set_script(script);
    auto probe = probe_default_output(rate, channels);
    EXPECT_TRUE(probe.failure.empty()) << probe.failure;
    return std::move(probe.sink);
  }

  FakeAudio fake;
};

FakeAudioScript device(std::optional<StreamConfig> fallback, std::vector<ConfigRange> ranges) {
  FakeAudioScript s;
  s.name = "Desk";
  s.default_config = fallback;
  s.ranges = std::move(ranges);
  return s;
}

TEST_F(SinkTest, ChoosesTheStreamConfiguration) {
  const StreamConfig f32_44k{44100, 2, SampleFormat::F32};
  const ConfigRange f32_stereo{SampleFormat::F32, 2, 8000, 96000};
  const ConfigRange i16_stereo{SampleFormat::I16, 2, 8000, 96000};
  const ConfigRange u16_stereo{SampleFormat::U16, 2, 8000, 48000};
  struct Case {
    const char* what;
    FakeAudioScript script;
    StreamConfig want;  // rate and channels asked for; the format is not
    StreamConfig got;
    const char* type;
  };
  const Case cases[] = {
      {"the default when it matches", device(StreamConfig{48000, 2, SampleFormat::F32}, {i16_stereo}),
       {48000, 2}, {48000, 2, SampleFormat::F32}, "f32"},
      {"an i16 range before others", device(f32_44k, {f32_stereo, i16_stereo}), {48000, 2},
       {48000, 2, SampleFormat::I16}, "i16"},
      {"else the first matching range", device(f32_44k, {u16_stereo, f32_stereo}), {48000, 2},
       {48000, 2, SampleFormat::U16}, "u16"},
      {"only six-channel ranges", device(f32_44k, {{SampleFormat::F32, 6, 8000, 192000}}), {48000, 2},
       {48000, 6, SampleFormat::F32}, "f32"},
      {"the fewest channels, first of equals",
       device(f32_44k, {{SampleFormat::F32, 8, 8000, 96000}, {SampleFormat::U16, 4, 8000, 96000},
                        {SampleFormat::F32, 4, 8000, 96000}}),
       {48000, 2}, {48000, 4, SampleFormat::U16}, "u16"},
      {"no range holds the rate", device(StreamConfig{44100, 2, SampleFormat::I16}, {u16_stereo}), {96000, 2},
       {44100, 2, SampleFormat::I16}, "i16"},
      {"unreadable ranges count as none",
       [&] {
         auto s = device(StreamConfig{22050, 1, SampleFormat::U16}, {});
         s.ranges.reset();
         return s;
       }(),
       {48000, 2}, {22050, 1, SampleFormat::U16}, "u16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sink = opened(c.script, c.want.sample_rate, c.want.channels);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(fake.stream_config(), c.got);
    EXPECT_EQ(sink->format().sample_rate(), c.got.sample_rate);
    EXPECT_EQ(sink->format().channels(), c.got.channels);
    EXPECT_EQ(sink->sample_format(), c.type);
    EXPECT_EQ(sink->name(), "Desk");
    EXPECT_TRUE(fake.stream_playing());
  }
}

TEST_F(SinkTest, OpeningFailuresNameTheDeviceAndTheReason) {
  struct Case {
    const char* what;
    FakeAudioScript script;
    std::vector<std::string> parts;
  };
  auto no_default = device(std::nullopt, {});
  no_default.default_config_failure = "the driver is asleep";
  auto no_device = device(std::nullopt, {});
  no_device.has_device = false;
  auto build = device(StreamConfig{48000, 2, SampleFormat::F32}, {});
  build.build_failure = "out of handles";
  auto start = device(StreamConfig{48000, 2, SampleFormat::F32}, {});
  start.play_failure = "device busy";
  const Case cases[] = {
      {"no device", no_device, {"no default audio output device"}},
      {"no default configuration", no_default, {"device Desk", "the driver is asleep"}},
      {"outside the output format", device(StreamConfig{48000, 40, SampleFormat::F32}, {}),
       {"device Desk: ", "rw error [limit]: output format: 40 channels is outside 1..=32"}},
      {"an unsupported sample type", device(StreamConfig{48000, 2, SampleFormat::I32}, {}),
       {"device Desk", "I32"}},
      {"a build failure", build, {"device Desk", "out of handles"}},
      {"a start failure", start, {"device Desk", "device busy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.set_script(c.script);
    auto probe = probe_default_output(48000, 2);
    EXPECT_EQ(probe.sink, nullptr);
    for (const auto& part : c.parts) EXPECT_THAT(probe.failure, HasSubstr(part));
  }
  auto unnamed = device(StreamConfig{48000, 2, SampleFormat::F32}, {});
  unnamed.name.reset();
  EXPECT_EQ(opened(unnamed, 48000, 2)->name(), "<unnamed output device>");
}

TEST_F(SinkTest, TheCallbackPlaysTheQueueInTheDeviceType) {
  const std::vector<std::int16_t> samples{-32768, -1, 0, 1, 32767, 100};
  {
    auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
    ASSERT_TRUE(sink->write(samples).ok());
    EXPECT_THAT(std::get<std::vector<std::int16_t>>(*fake.pull(4)), ElementsAre(-32768, -1, 0, 1, 32767, 100, 0, 0));
  }
  {
    auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::U16}, {}), 48000, 2);
    // An empty queue plays as silence: the middle of the unsigned range.
    EXPECT_THAT(std::get<std::vector<std::uint16_t>>(*fake.pull(1)), ElementsAre(32768, 32768));
    ASSERT_TRUE(sink->write(samples).ok());
    EXPECT_THAT(std::get<std::vector<std::uint16_t>>(*fake.pull(4)),
                ElementsAre(0, 32767, 32768, 32769, 65535, 32868, 32768, 32768));
  }
  {
    auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::F32}, {}), 48000, 2);
    ASSERT_TRUE(sink->write(samples).ok());
    EXPECT_THAT(std::get<std::vector<float>>(*fake.pull(4)),
                ElementsAre(-1.0f, -1.0f / 32768, 0.0f, 1.0f / 32768, 32767.0f / 32768, 100.0f / 32768, 0.0f, 0.0f));
  }
}

TEST_F(SinkTest, WritesAnswerWholeFramesAndKeepTheBound) {
  auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
  const std::vector<std::int16_t> three{5, 6, 7};
  EXPECT_EQ(sink->write(three).value(), 1u);
  EXPECT_EQ(sink->queued_frames(), 1u);
  // The partial frame stays queued: the next write completes it.
  EXPECT_EQ(sink->write(std::vector<std::int16_t>{8}).value(), 0u);
  EXPECT_EQ(sink->queued_frames(), 2u);
  EXPECT_THAT(std::get<std::vector<std::int16_t>>(*fake.pull(2)), ElementsAre(5, 6, 7, 8));

  std::vector<std::int16_t> many(rw_audio::device::kQueueBound, 1);
  EXPECT_EQ(sink->write(many).value(), 28'800'000u);
  auto over = sink->write(three);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), rw_core::Error(ErrorKind::Limit,
                                         "device Desk: 57600003 queued samples would exceed the 57600000 bound"));
  EXPECT_EQ(sink->queued_frames(), 28'800'000u);
}

TEST(SinkFinish, WaitsForThePlayingTimeAndTwoSecondsAtMost) {
  EXPECT_EQ(finish_wait_seconds(0, 2, 48000), 2u);
  EXPECT_EQ(finish_wait_seconds(96000, 2, 48000), 3u);
  EXPECT_EQ(finish_wait_seconds(191999, 2, 48000), 3u);
  EXPECT_EQ(finish_wait_seconds(57'600'000, 2, 48000), 602u);
  EXPECT_EQ(finish_wait_seconds(57'600'000, 1, 8000), 602u);
}

TEST_F(SinkTest, FinishReturnsOnceTheQueueHasPlayed) {
  auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
  ASSERT_TRUE(sink->finish().ok());  // empty: at once
  EXPECT_FALSE(fake.stream_playing());

  auto again = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
  ASSERT_TRUE(again->write(std::vector<std::int16_t>(4800, 3)).ok());
  std::thread device_thread([&] {
    while (fake.stream_playing()) {
      fake.pull(256);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(again->finish().ok());
  device_thread.join();
  EXPECT_EQ(again->queued_frames(), 0u);
}

TEST_F(SinkTest, FinishGivesUpAtItsDeadline) {
  auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
  ASSERT_TRUE(sink->write(std::vector<std::int16_t>(96000, 3)).ok());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sink->finish().ok());  // nothing played: stops waiting after 3 s
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(sink->queued_frames(), 48000u);
  EXPECT_FALSE(fake.stream_playing());
}

TEST_F(SinkTest, ARemovedDeviceFailsFinish) {
  auto sink = opened(device(StreamConfig{48000, 2, SampleFormat::I16}, {}), 48000, 2);
  fake.remove("the audio device was removed");
  fake.fail("later trouble");
  auto finished = sink->finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error(), rw_core::Error(ErrorKind::Io, "device Desk: the audio device was removed"));
}

TEST(DeviceSinkOnDisk, TheDeviceReceivesTheWrittenSignal) {
  const auto file = rw_platform::testkit::disk_audio_file("sink");
  rw_platform::testkit::use_disk_audio(file);
  std::vector<std::int16_t> signal(9000);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<std::int16_t>(i % 2 == 0 ? 1 + i % 20000 : -1 - static_cast<int>(i % 15000));
  }
  {
    auto probe = probe_default_output(48000, 2);
    ASSERT_NE(probe.sink, nullptr) << probe.failure;
    ASSERT_EQ(probe.sink->sample_format(), "i16");
    ASSERT_EQ(probe.sink->format().channels(), 2);
    ASSERT_EQ(probe.sink->write(signal).value(), 4500u);
    ASSERT_TRUE(probe.sink->finish().ok());
    EXPECT_EQ(probe.sink->queued_frames(), 0u);
  }
  const auto written = rw_platform::testkit::read_i16(file);
  EXPECT_TRUE(rw_platform::testkit::find_alone<std::int16_t>(written, signal).has_value())
      << written.size() << " samples written";
}

}  // namespace
