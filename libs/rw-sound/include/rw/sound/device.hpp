// The mixer on the platform's default audio output device: the probe, the
// feeder that renders the shared mixer into every device buffer (rate,
// channel layout and sample type converted), the statistics the device watch
// reads, and the interfaces that decouple the watch from the platform.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/platform/audio.hpp"
#include "rw/sound/mixer.hpp"

namespace rw_sound {

// The default output device as found.
struct Probed {
  rw_platform::audio::Device device;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  rw_platform::audio::SampleFormat format = rw_platform::audio::SampleFormat::F32;

  // "<unnamed output device>" when the platform cannot tell it.
  std::string name() const;
};

// Shared by the data callback, the error callback and the output's handle.
struct DeviceStats {
  std::atomic<std::uint64_t> callbacks{0};  // data callbacks begun
  std::atomic<std::uint64_t> completed{0};  // data callbacks finished
  std::atomic<std::uint64_t> renders{0};    // mixer renders by the callback
  std::atomic<std::uint64_t> frames{0};     // device frames asked for
  std::mutex error_mutex;
  std::optional<std::string> error;  // the last stream error the platform reported
  std::atomic<std::uint32_t> peak_milli{0};  // largest absolute mixed sample, in thousandths

  // Raises peak_milli to the peak of `samples` (not-a-number skipped).
  void raise_peak(std::span<const float> samples);
};

// The data callback's state: renders the mixer into device buffers.
class Feeder {
 public:
  static constexpr std::size_t kChunkFrames = 2048;

  Feeder(SharedMixer mixer, std::shared_ptr<DeviceStats> stats, std::size_t channels, std::uint32_t mixer_rate,
         std::uint32_t device_rate);

  // Fills every sample of one device buffer.
  void feed(rw_platform::audio::OutputBuffer out);

  bool resampling() const { return resample_; }
  double ratio() const { return ratio_; }
  // Mixer-rate stereo samples carried to the next buffer, and the read
  // position in them in frames.
  const std::vector<float>& source() const { return source_; }
  double position() const { return position_; }

 private:
  template <class T>
  void feed_direct(std::span<T> out);
  template <class T>
  void feed_resampled(std::span<T> out);

  bool resample_;
  double ratio_;
  std::vector<float> scratch_;
  std::vector<float> stereo_;
  std::vector<float> source_;
  double position_ = 0;
  SharedMixer mixer_;
  std::shared_ptr<DeviceStats> stats_;
  std::size_t channels_;
};

struct OutputReport {
  std::optional<std::string> error;
  std::uint64_t callbacks = 0;
  std::uint64_t frames = 0;
  std::uint64_t completed = 0;
  std::uint64_t renders = 0;
  float peak = 0;
};

// One open output as the watch sees it.
class OutputHandle {
 public:
  virtual ~OutputHandle() = default;
  virtual bool has_failed() const = 0;
  virtual OutputReport report() const = 0;
};

// An open output as the watch holds it; dropping it closes the stream.
struct OpenStream {
  std::string name;
  std::string description;
  std::unique_ptr<OutputHandle> handle;
  std::uint32_t sample_rate = 0;
};

// Opens the default output and names the current default device.
class OutputBackend {
 public:
  virtual ~OutputBackend() = default;
  virtual rw_core::Result<OpenStream> open(const SharedMixer& mixer) = 0;
  // None when there is no default device or its name cannot be read.
  virtual std::optional<std::string> default_id() = 0;
};

// The mixer playing on a device.
class DeviceOutput final : public OutputHandle {
 public:
  static rw_core::Result<DeviceOutput> start(const Probed& probed, const SharedMixer& mixer);

  DeviceOutput(DeviceOutput&&) noexcept = default;
  DeviceOutput& operator=(DeviceOutput&&) noexcept = default;

  static OpenStream into_open(DeviceOutput output);

  bool has_failed() const override { return failed_->load(); }
  OutputReport report() const override;

  const std::string& name() const { return name_; }
  // "{name}, {rate} Hz, {channels} ch, {format}".
  const std::string& description() const { return description_; }
  std::uint32_t sample_rate() const { return sample_rate_; }

 private:
  DeviceOutput(std::string name, std::string description, rw_platform::audio::OutputStream stream,
               std::shared_ptr<std::atomic<bool>> failed, std::shared_ptr<DeviceStats> stats,
               std::uint32_t sample_rate);

  std::string name_;
  std::string description_;
  std::shared_ptr<std::atomic<bool>> failed_;
  std::shared_ptr<DeviceStats> stats_;
  std::uint32_t sample_rate_;
  rw_platform::audio::OutputStream stream_;  // last: closed before the rest goes
};

// The platform as the watch's backend.
class DeviceBackend final : public OutputBackend {
 public:
  rw_core::Result<OpenStream> open(const SharedMixer& mixer) override;
  std::optional<std::string> default_id() override;
};

namespace device {

// The default output device with its default configuration.
rw_core::Result<Probed> probe();
// A stream-build failure of the platform as an io error.
rw_core::Error io_err(const rw_core::Error& platform);

}  // namespace device

}  // namespace rw_sound
