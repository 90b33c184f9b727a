// A scripted audio host for tests of the code above this layer. Selected for
// the whole process with use_fake, it offers one default output device as
// the script describes it (name, default configuration, configuration
// ranges, failures), and lets the test run the data callback of the stream
// last built on it, report stream errors and remove the device.
//
//   FakeAudio fake;
//   FakeAudioScript script;
//   script.default_config = StreamConfig{44100, 2, SampleFormat::F32};
//   fake.set_script(script);
//   use_fake(fake);
//   … code that opens the default output …
//   auto buffer = fake.pull(512);   // runs the data callback once
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/platform/audio.hpp"

namespace rw_platform::audio {

struct FakeAudioScript {
  bool has_device = true;                            // false: no default output
  std::optional<std::string> name = "Fake Output";   // none: the name cannot be read
  std::optional<StreamConfig> default_config = StreamConfig{48000, 2, SampleFormat::F32};
  std::string default_config_failure = "the device has no default configuration";  // when none
  std::optional<std::vector<ConfigRange>> ranges = std::vector<ConfigRange>{};     // none: unreadable
  std::optional<std::string> build_failure;  // every build_output_stream fails with it
  std::optional<std::string> play_failure;   // every play fails with it
  std::optional<std::string> pause_failure;  // every pause fails with it
};

// What one pull handed back: the buffer after the callback, in the stream's
// format. Slots the callback left alone keep kUnwritten of their type.
using FakeBuffer = std::variant<std::vector<float>, std::vector<std::int16_t>, std::vector<std::uint16_t>>;

struct FakeUnwritten {
  static constexpr float f32 = -12345.0f;
  static constexpr std::int16_t i16 = 0x5a5a;
  static constexpr std::uint16_t u16 = 0xa5a5;
};

namespace detail {
class FakeCore;
}

class FakeAudio {
 public:
  FakeAudio();
  ~FakeAudio();  // leaves the process on SDL's back end when it was selected
  FakeAudio(const FakeAudio&) = delete;
  FakeAudio& operator=(const FakeAudio&) = delete;

  void set_script(FakeAudioScript script);
  FakeAudioScript script() const;

  // Streams built on the fake so far.
  std::size_t streams_built() const;
  // The configuration of the last stream built; none before the first.
  std::optional<StreamConfig> stream_config() const;
  // Whether the last stream built is still open, and whether it plays.
  bool stream_open() const;
  bool stream_playing() const;

  // One device buffer of `frames` frames from the last stream built: its data
  // callback fills it when the stream plays; a paused stream gives silence
  // without calling it. None when that stream is closed or none was built.
  std::optional<FakeBuffer> pull(std::size_t frames);
  // Reports a stream error to the last stream built.
  void fail(const std::string& text);
  // The device goes away: the last stream built is paused, then its error
  // callback hears `text`.
  void remove(const std::string& text = "the audio device was removed");

 private:
  friend void use_fake(FakeAudio& fake);
  std::shared_ptr<detail::FakeCore> core_;
};

// Selects the fake for every Host::get of the process until use_platform or
// the fake's end.
void use_fake(FakeAudio& fake);
void use_platform();

}  // namespace rw_platform::audio
