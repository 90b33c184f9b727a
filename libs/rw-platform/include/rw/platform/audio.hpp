// Audio output of the platform layer: the default output device, its
// configurations, and output streams that pull samples through a callback on
// the platform's audio thread.
//
//   auto device = Host::get().default_output();          // none: no device
//   auto config = device->default_output_config();       // rate, channels, format
//   auto stream = device->build_output_stream(config.value(),
//       [](OutputBuffer out) { ... fill every sample ... },
//       [](const std::string& error) { ... });
//   stream->play();                                      // dropping it closes it
//
// Two back ends: SDL's audio subsystem, and a scripted fake that a test
// selects for the whole process with use_fake (rw/platform/fake_audio.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_platform::audio {

enum class SampleFormat : std::uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", … "F64".
std::string_view name(SampleFormat format);

// A stream configuration: what a device plays by default, and what a stream
// is built with (the format must then be I16, U16 or F32).
struct StreamConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;

  bool operator==(const StreamConfig&) const = default;
};

// A range of configurations a device takes: one format and channel count
// over an inclusive range of rates.
struct ConfigRange {
  SampleFormat format = SampleFormat::I16;
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;

  bool operator==(const ConfigRange&) const = default;
};

// One device buffer of interleaved samples in the stream's format; the data
// callback fills every sample of it.
using OutputBuffer = std::variant<std::span<float>, std::span<std::int16_t>, std::span<std::uint16_t>>;
// Called on the platform's audio thread once per device buffer.
using DataCallback = std::function<void(OutputBuffer)>;
// Called on a platform thread with the text of a stream error; a removed
// device is reported this way (after the stream was paused).
using ErrorCallback = std::function<void(const std::string&)>;

namespace detail {
class StreamImpl;
class DeviceImpl;
class Backend;
}  // namespace detail

// A running output stream. Dropping it stops and closes the stream; that
// waits for a data callback in progress, so it must not happen while the
// dropping thread holds a lock the callback takes.
class OutputStream {
 public:
  explicit OutputStream(std::unique_ptr<detail::StreamImpl> impl);
  OutputStream(OutputStream&&) noexcept;
  OutputStream& operator=(OutputStream&&) noexcept;
  ~OutputStream();

  rw_core::Status play();
  rw_core::Status pause();

 private:
  std::unique_ptr<detail::StreamImpl> impl_;
};

class Device {
 public:
  explicit Device(std::shared_ptr<detail::DeviceImpl> impl);

  // Fails when the platform cannot tell the name.
  rw_core::Result<std::string> name() const;
  rw_core::Result<StreamConfig> default_output_config() const;
  // In the platform's order.
  rw_core::Result<std::vector<ConfigRange>> supported_output_configs() const;
  // A stream on this device with the platform's default buffer size, built
  // paused. Formats other than I16, U16 and F32 fail.
  rw_core::Result<OutputStream> build_output_stream(const StreamConfig& config, DataCallback data,
                                                    ErrorCallback error) const;

 private:
  std::shared_ptr<detail::DeviceImpl> impl_;
};

class Host {
 public:
  // The audio host of the process: the fake when a test selected one,
  // otherwise SDL's audio subsystem (started on first use, without a window).
  static Host get();

  // None when there is no output device (or no audio subsystem).
  std::optional<Device> default_output() const;
  // The name of the current default output device; none when there is no
  // device or its name cannot be read.
  std::optional<std::string> default_device_name() const;

 private:
  explicit Host(std::shared_ptr<detail::Backend> backend) : backend_(std::move(backend)) {}
  std::shared_ptr<detail::Backend> backend_;
};

// The platform's own words for a failure of this layer: the error's lines
// joined by ": ", without the kind.
std::string reason(const rw_core::Error& error);

}  // namespace rw_platform::audio
