// Audio output: the scripted fake, and SDL's back end on its disk driver,
// whose device writes what it receives into a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

#include "rw/platform/audio.hpp"
#include "rw/platform/fake_audio.hpp"
#include "rw/platform/testkit/disk_audio.hpp"

namespace {

using namespace rw_platform::audio;
using testing::ElementsAre;
using testing::Each;

std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Waits up to thirty seconds for a condition that another thread makes true
// (SDL's audio thread can be starved for seconds on a loaded machine).
template <class F>
bool eventually(F done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(FakeAudio, AnswersAsScripted) {
  FakeAudio fake;
  use_fake(fake);
  FakeAudioScript script;
  script.name = "Desk Speakers";
  script.default_config = StreamConfig{44100, 2, SampleFormat::F32};
  script.ranges = std::vector<ConfigRange>{{SampleFormat::I16, 6, 8000, 96000}};
  fake.set_script(script);

  Host host = Host::get();
  auto device = host.default_output();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->name().value(), "Desk Speakers");
  EXPECT_EQ(host.default_device_name(), "Desk Speakers");
  EXPECT_EQ(device->default_output_config().value(), (StreamConfig{44100, 2, SampleFormat::F32}));
  EXPECT_THAT(device->supported_output_configs().value(),
              ElementsAre(ConfigRange{SampleFormat::I16, 6, 8000, 96000}));

  script.name.reset();
  script.default_config.reset();
  script.ranges.reset();
  script.default_config_failure = "unplugged";
  fake.set_script(script);
  EXPECT_FALSE(device->name().ok());
  EXPECT_EQ(host.default_device_name(), std::nullopt);
  EXPECT_EQ(reason(device->default_output_config().error()), "unplugged");
  EXPECT_FALSE(device->supported_output_configs().ok());

  script.has_device = false;
  fake.set_script(script);
  EXPECT_FALSE(host.default_output().has_value());
}

TEST(FakeAudio, PullsRunTheCallbackOnlyWhilePlaying) {
  FakeAudio fake;
  use_fake(fake);
  auto device = Host::get().default_output();
  ASSERT_TRUE(device.has_value());
  std::vector<std::string> errors;
  int calls = 0;
  auto stream = device->build_output_stream(
      StreamConfig{48000, 2, SampleFormat::U16},
      [&](OutputBuffer out) {
        ++calls;
        for (auto& s : std::get<std::span<std::uint16_t>>(out)) s = 7;
      },
      [&](const std::string& e) { errors.push_back(e); });
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(fake.streams_built(), 1u);
  EXPECT_EQ(fake.stream_config(), (StreamConfig{48000, 2, SampleFormat::U16}));

  // Built paused: the device plays silence without asking.
  EXPECT_THAT(std::get<std::vector<std::uint16_t>>(*fake.pull(3)), ElementsAre(32768, 32768, 32768, 32768, 32768, 32768));
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(stream->play().ok());
  EXPECT_TRUE(fake.stream_playing());
  EXPECT_THAT(std::get<std::vector<std::uint16_t>>(*fake.pull(2)), ElementsAre(7, 7, 7, 7));
  EXPECT_EQ(calls, 1);

  fake.fail("glitch");
  fake.remove();
  EXPECT_FALSE(fake.stream_playing());
  EXPECT_THAT(errors, ElementsAre("glitch", "the audio device was removed"));

  { auto dropped = std::move(stream).value(); }
  EXPECT_FALSE(fake.stream_open());
  EXPECT_FALSE(fake.pull(1).has_value());
}

TEST(FakeAudio, ScriptedFailuresAndTheEndOfTheFake) {
  {
    FakeAudio fake;
    use_fake(fake);
    FakeAudioScript script;
    script.play_failure = "busy";
    fake.set_script(script);
    auto device = Host::get().default_output();
    auto stream = device->build_output_stream(StreamConfig{48000, 2, SampleFormat::F32}, [](OutputBuffer) {},
                                              [](const std::string&) {});
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(reason(stream->play().error()), "busy");
    EXPECT_FALSE(device->build_output_stream(StreamConfig{48000, 2, SampleFormat::I32}, [](OutputBuffer) {},
                                             [](const std::string&) {}).ok());
    script.build_failure = "no memory";
    fake.set_script(script);
    auto failed = device->build_output_stream(StreamConfig{48000, 2, SampleFormat::F32}, [](OutputBuffer) {},
                                              [](const std::string&) {});
    EXPECT_EQ(reason(failed.error()), "no memory");
  }
  // The fake is gone: the host is SDL's again, which this process points at
  // a driver that writes nowhere.
  rw_platform::testkit::use_disk_audio("/dev/null");
  auto device = Host::get().default_output();
  ASSERT_TRUE(device.has_value());
  EXPECT_NE(device->name().value(), "Fake Output");
}

TEST(SdlAudio, DefaultsAndRangesWithoutADeviceList) {
  rw_platform::testkit::use_disk_audio(rw_platform::testkit::disk_audio_file(test_name()));
  Host host = Host::get();
  auto device = host.default_output();
  ASSERT_TRUE(device.has_value());
  // The disk driver names one device and tells no configuration of its own.
  ASSERT_TRUE(device->name().ok());
  EXPECT_FALSE(device->name().value().empty());
  EXPECT_EQ(host.default_device_name(), device->name().value());
  EXPECT_EQ(device->default_output_config().value(), (StreamConfig{48000, 2, SampleFormat::I16}));

  auto ranges = device->supported_output_configs().value();
  ASSERT_EQ(ranges.size(), 15u);
  EXPECT_EQ(ranges.front(), (ConfigRange{SampleFormat::I16, 1, 8000, 192000}));
  EXPECT_EQ(ranges[4], (ConfigRange{SampleFormat::I16, 8, 8000, 192000}));
  EXPECT_EQ(ranges[5], (ConfigRange{SampleFormat::F32, 1, 8000, 192000}));
  EXPECT_EQ(ranges.back(), (ConfigRange{SampleFormat::U16, 8, 8000, 192000}));

  auto ignore = [](OutputBuffer) {};
  auto no_error = [](const std::string&) {};
  EXPECT_FALSE(device->build_output_stream(StreamConfig{48000, 2, SampleFormat::I32}, ignore, no_error).ok());
  EXPECT_FALSE(device->build_output_stream(StreamConfig{48000, 9, SampleFormat::I16}, ignore, no_error).ok());
  EXPECT_FALSE(device->build_output_stream(StreamConfig{0, 2, SampleFormat::I16}, ignore, no_error).ok());
}

TEST(SdlAudio, TheDeviceReceivesTheCallbacksSamplesByteForByte) {
  const auto file = rw_platform::testkit::disk_audio_file(test_name());
  rw_platform::testkit::use_disk_audio(file);
  // 3,000 stereo frames of a ramp that never touches zero.
  std::vector<std::int16_t> signal(6000);
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<std::int16_t>(1 + (i * 37) % 30000);

  std::atomic<std::size_t> played{0};
  std::atomic<int> callbacks_after{0};
  {
    auto device = Host::get().default_output();
    ASSERT_TRUE(device.has_value());
    auto stream = device->build_output_stream(
        StreamConfig{44100, 2, SampleFormat::I16},
        [&](OutputBuffer out) {
          auto buffer = std::get<std::span<std::int16_t>>(out);
          std::size_t at = played.load();
          for (auto& s : buffer) s = at < signal.size() ? signal[at++] : 0;
          if (played.load() == signal.size()) ++callbacks_after;
          played = at;
        },
        [](const std::string&) {});
    ASSERT_TRUE(stream.ok()) << stream.error().display();
    ASSERT_TRUE(stream->play().ok());
    ASSERT_TRUE(eventually([&] { return callbacks_after.load() >= 2; }));
    ASSERT_TRUE(stream->pause().ok());
  }
  const auto written = rw_platform::testkit::read_i16(file);
  EXPECT_TRUE(rw_platform::testkit::find_alone<std::int16_t>(written, signal).has_value())
      << written.size() << " samples written";
}

TEST(SdlAudio, AFailingDeviceReachesTheErrorCallback) {
  // The disk driver gives its device up when a write fails.
  rw_platform::testkit::use_disk_audio("/dev/full");
  auto device = Host::get().default_output();
  ASSERT_TRUE(device.has_value());
  std::mutex mutex;
  std::vector<std::string> errors;
  auto stream = device->build_output_stream(
      StreamConfig{48000, 2, SampleFormat::F32},
      [](OutputBuffer out) {
        for (auto& s : std::get<std::span<float>>(out)) s = 0.25f;
      },
      [&](const std::string& e) {
        std::lock_guard lock(mutex);
        errors.push_back(e);
      });
  ASSERT_TRUE(stream.ok()) << stream.error().display();
  ASSERT_TRUE(stream->play().ok());
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  std::lock_guard lock(mutex);
  EXPECT_THAT(errors, Each(std::string("the audio device was removed")));
}

}  // namespace
