// The mixer on an output device: the feeder's channel layouts, sample types,
// chunks and resampling; starting an output on the scripted platform fake;
// and what SDL's disk driver receives from a real stream.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "rw/platform/fake_audio.hpp"
#include "rw/platform/testkit/disk_audio.hpp"
#include "rw/sound/device.hpp"

namespace {

namespace pa = rw_platform::audio;
using rw_core::Error;
using rw_core::ErrorKind;
using testing::ElementsAre;
using testing::ElementsAreArray;
using namespace rw_sound;

SharedMixer shared_mixer(std::uint32_t rate = 48000) {
  return std::make_shared<LockedMixer>(Mixer::make(64, rate).value());
}

// A flat looping voice playing left `l` and right `r` (as 16-bit values).
void play_pair(const SharedMixer& m, std::int16_t l, std::int16_t r, std::uint32_t rate = 48000) {
  PlayRequest req{.clip = Clip::make(rate, 2, {l, r}).value()};
  req.looped = true;
  ASSERT_TRUE(m->mixer.play(req).ok());
}

TEST(Feeder, SpreadsStereoOverTheLayoutsSpeakers) {
  const float l = 0.5f, r = 0.25f, m = 0.375f;
  struct Case {
    OutputLayout layout;
    std::vector<float> frame;
  };
  const Case cases[] = {
      {OutputLayout::TwoSpeakers, {l, r, 0, 0, 0, 0}},
      {OutputLayout::Headphones, {l, r, 0, 0, 0, 0}},
      {OutputLayout::Surround, {l, r, m, 0, l, r}},
      {OutputLayout::FourSpeakers, {l, r, l, r, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(label(c.layout));
    auto mixer = shared_mixer();
    mixer->mixer.layout = c.layout;
    play_pair(mixer, 16384, 8192);
    Feeder feeder(mixer, std::make_shared<DeviceStats>(), 6, 48000, 48000);
    std::vector<float> out(12, 9.0f);
    feeder.feed(std::span<float>(out));
    EXPECT_THAT(std::vector<float>(out.begin() + 6, out.end()), ElementsAreArray(c.frame));
  }
  // Eight channels: the seventh and eighth stay silent.
  auto mixer = shared_mixer();
  mixer->mixer.layout = OutputLayout::Surround;
  play_pair(mixer, 16384, 8192);
  Feeder feeder(mixer, std::make_shared<DeviceStats>(), 8, 48000, 48000);
  std::vector<float> out(8, 9.0f);
  feeder.feed(std::span<float>(out));
  EXPECT_THAT(out, ElementsAre(l, r, m, 0, l, r, 0, 0));
}

TEST(Feeder, MonoTakesTheMiddleAndSampleTypesConvert) {
  auto mixer = shared_mixer();
  play_pair(mixer, 16384, 8192);
  Feeder mono(mixer, std::make_shared<DeviceStats>(), 1, 48000, 48000);
  std::vector<float> out(3);
  mono.feed(std::span<float>(out));
  EXPECT_THAT(out, ElementsAre(0.375f, 0.375f, 0.375f));

  auto full = shared_mixer();
  play_pair(full, 32767, -32768);  // about 1.0 and exactly -1.0
  full->mixer.set_master_volume(2.0f);  // the mix clamps to 1.0 and -1.0
  Feeder to_u16(full, std::make_shared<DeviceStats>(), 2, 48000, 48000);
  std::vector<std::uint16_t> u(4);
  to_u16.feed(std::span<std::uint16_t>(u));
  EXPECT_THAT(u, ElementsAre(65535, 0, 65535, 0));
  Feeder to_i16(full, std::make_shared<DeviceStats>(), 2, 48000, 48000);
  std::vector<std::int16_t> i(2);
  to_i16.feed(std::span<std::int16_t>(i));
  EXPECT_THAT(i, ElementsAre(32767, -32768));

  Feeder silent(shared_mixer(), std::make_shared<DeviceStats>(), 2, 48000, 48000);
  std::vector<std::uint16_t> quiet(4);
  silent.feed(std::span<std::uint16_t>(quiet));
  EXPECT_THAT(quiet, ElementsAre(32768, 32768, 32768, 32768));
}

TEST(Feeder, TheDirectPathRendersInChunksOf2048Frames) {
  auto mixer = shared_mixer();
  play_pair(mixer, 16384, -16384);
  auto stats = std::make_shared<DeviceStats>();
  Feeder feeder(mixer, stats, 2, 48000, 48000);
  EXPECT_FALSE(feeder.resampling());
  std::vector<std::int16_t> out(2 * 4100 + 1, 7);  // and a partial last frame
  feeder.feed(std::span<std::int16_t>(out));
  EXPECT_EQ(stats->renders.load(), 3u);
  EXPECT_EQ(stats->callbacks.load(), 1u);
  EXPECT_EQ(stats->completed.load(), 1u);
  EXPECT_EQ(stats->frames.load(), 4100u);
  EXPECT_EQ(mixer->mixer.clock(), 4100u);
  EXPECT_EQ(stats->peak_milli.load(), 500u);
  EXPECT_EQ(out[2 * 4099], 16384);
  EXPECT_EQ(out[2 * 4099 + 1], -16384);
  EXPECT_EQ(out[2 * 4100], 0);  // beyond the rendered frames: silence

  // The peak never falls.
  mixer->mixer.stop(1);
  feeder.feed(std::span<std::int16_t>(out));
  EXPECT_EQ(stats->peak_milli.load(), 500u);
}

TEST(Feeder, ResamplingKeepsTheSourceShort) {
  auto mixer = shared_mixer(44100);
  play_pair(mixer, 1000, 2000, 44100);
  auto stats = std::make_shared<DeviceStats>();
  Feeder feeder(mixer, stats, 2, 44100, 48000);
  ASSERT_TRUE(feeder.resampling());
  EXPECT_DOUBLE_EQ(feeder.ratio(), 0.91875);
  std::vector<float> out(2 * 480);
  for (int n = 0; n < 1000; ++n) {
    feeder.feed(std::span<float>(out));
    // What stays is at most the two frames of look-ahead and the fraction.
    ASSERT_LE(feeder.source().size() / 2, 3u) << n;
    ASSERT_GE(feeder.position(), 0.0);
    ASSERT_LT(feeder.position(), 1.0);
  }
  // 480,000 device frames ask for about 441,000 mixer frames.
  EXPECT_NEAR(static_cast<double>(mixer->mixer.clock()), 441000.0, 4.0);
  EXPECT_LE(stats->renders.load(), 1000u);
  EXPECT_FLOAT_EQ(out[0], 1000.0f / 32768);
  EXPECT_FLOAT_EQ(out[1], 2000.0f / 32768);

  std::vector<float> tiny(1, 5.0f);  // less than a frame: silence
  Feeder six(mixer, stats, 6, 44100, 48000);
  six.feed(std::span<float>(tiny));
  EXPECT_EQ(tiny[0], 0.0f);
}

class DeviceOutputTest : public testing::Test {
 protected:
  void SetUp() override { pa::use_fake(fake); }

  pa::FakeAudio fake;
};

TEST_F(DeviceOutputTest, ProbeAndStartOnTheFake) {
  pa::FakeAudioScript script;
  script.name = "Desk";
  script.default_config = pa::StreamConfig{48000, 2, pa::SampleFormat::U16};
  fake.set_script(script);
  auto mixer = shared_mixer();
  play_pair(mixer, 0, 16384);

  auto probed = device::probe().value();
  EXPECT_EQ(probed.name(), "Desk");
  EXPECT_EQ(probed.sample_rate, 48000u);
  auto output = DeviceOutput::start(probed, mixer).value();
  EXPECT_EQ(output.description(), "Desk, 48000 Hz, 2 ch, U16");
  EXPECT_EQ(fake.stream_config(), script.default_config);
  EXPECT_TRUE(fake.stream_playing());

  const auto pulled = std::get<std::vector<std::uint16_t>>(*fake.pull(2));
  EXPECT_THAT(pulled, ElementsAre(32768, 49152, 32768, 49152));
  auto report = output.report();
  EXPECT_EQ(report.callbacks, 1u);
  EXPECT_EQ(report.completed, 1u);
  EXPECT_EQ(report.frames, 2u);
  EXPECT_EQ(report.renders, 1u);
  EXPECT_FLOAT_EQ(report.peak, 0.5f);
  EXPECT_FALSE(output.has_failed());

  fake.fail("first");
  fake.remove("unplugged");
  EXPECT_TRUE(output.has_failed());
  EXPECT_EQ(output.report().error, "unplugged");  // the latest error wins

  OpenStream open = DeviceOutput::into_open(std::move(output));
  EXPECT_EQ(open.name, "Desk");
  EXPECT_EQ(open.description, "Desk, 48000 Hz, 2 ch, U16");
  EXPECT_EQ(open.sample_rate, 48000u);
  EXPECT_TRUE(open.handle->has_failed());
  open.handle.reset();
  EXPECT_FALSE(fake.stream_open());
}

TEST_F(DeviceOutputTest, Failures) {
  auto mixer = shared_mixer();
  pa::FakeAudioScript none;
  none.has_device = false;
  fake.set_script(none);
  EXPECT_EQ(device::probe().error(), Error(ErrorKind::Io, "no default audio output device"));
  EXPECT_EQ(DeviceBackend().default_id(), std::nullopt);

  pa::FakeAudioScript no_config;
  no_config.default_config.reset();
  no_config.default_config_failure = "asleep";
  fake.set_script(no_config);
  EXPECT_EQ(device::probe().error(), Error(ErrorKind::Io, "default output config: asleep"));

  pa::FakeAudioScript i32;
  i32.name.reset();
  i32.default_config = pa::StreamConfig{48000, 2, pa::SampleFormat::I32};
  fake.set_script(i32);
  const auto probed = device::probe().value();
  EXPECT_EQ(probed.name(), "<unnamed output device>");
  EXPECT_EQ(DeviceOutput::start(probed, mixer).error(), Error(ErrorKind::Unsupported, "output sample format I32"));

  pa::FakeAudioScript build;
  build.build_failure = "out of handles";
  fake.set_script(build);
  EXPECT_EQ(DeviceBackend().open(mixer).error(), Error(ErrorKind::Io, "build output stream: out of handles"));

  pa::FakeAudioScript start;
  start.play_failure = "busy";
  fake.set_script(start);
  EXPECT_EQ(DeviceBackend().open(mixer).error(), Error(ErrorKind::Io, "start stream: busy"));

  fake.set_script(pa::FakeAudioScript{});
  auto open = DeviceBackend().open(mixer).value();
  EXPECT_EQ(open.description, "Fake Output, 48000 Hz, 2 ch, F32");
  EXPECT_EQ(DeviceBackend().default_id(), "Fake Output");
}

TEST(DeviceOutputOnDisk, TheDeviceReceivesTheClip) {
  const auto file = rw_platform::testkit::disk_audio_file("mixer");
  rw_platform::testkit::use_disk_audio(file);
  std::vector<std::int16_t> signal(2 * 3000);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<std::int16_t>(i % 2 == 0 ? 1 + i % 20000 : -1 - static_cast<int>(i % 15000));
  }
  {
    auto probed = device::probe();
    ASSERT_TRUE(probed.ok()) << probed.error().display();
    ASSERT_EQ(probed->format, pa::SampleFormat::I16);
    ASSERT_EQ(probed->channels, 2);
    auto mixer = shared_mixer(probed->sample_rate);
    auto output = DeviceOutput::start(*probed, mixer);
    ASSERT_TRUE(output.ok()) << output.error().display();
    {
      std::lock_guard lock(mixer->mutex);
      ASSERT_TRUE(mixer->mixer.play(PlayRequest{.clip = Clip::make(probed->sample_rate, 2, signal).value()}).ok());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard lock(mixer->mutex);
        if (mixer->mixer.voices().empty()) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(output->report().renders, 0u);
  }
  const auto written = rw_platform::testkit::read_i16(file);
  EXPECT_TRUE(rw_platform::testkit::find_alone<std::int16_t>(written, signal).has_value())
      << written.size() << " samples written";
}

}  // namespace
