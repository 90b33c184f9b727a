// The seam between the audio front (Host, Device, OutputStream) and its two
// back ends, SDL's and the fake.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rw/platform/audio.hpp"

namespace rw_platform::audio::detail {

class StreamImpl {
 public:
  virtual ~StreamImpl() = default;  // stops and closes the stream
  virtual rw_core::Status play() = 0;
  virtual rw_core::Status pause() = 0;
};

class DeviceImpl {
 public:
  virtual ~DeviceImpl() = default;
  virtual rw_core::Result<std::string> name() = 0;
  virtual rw_core::Result<StreamConfig> default_output_config() = 0;
  virtual rw_core::Result<std::vector<ConfigRange>> supported_output_configs() = 0;
  virtual rw_core::Result<std::unique_ptr<StreamImpl>> build_output_stream(const StreamConfig& config,
                                                                          DataCallback data,
                                                                          ErrorCallback error) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::shared_ptr<DeviceImpl> default_output() = 0;  // null: none
  virtual std::optional<std::string> default_device_name() = 0;
};

// SDL's back end (one for the process).
std::shared_ptr<Backend> sdl_backend();

// The fake back end a test selected, or null.
std::shared_ptr<Backend> selected_fake();

// Whether a format can carry a stream.
inline bool streamable(SampleFormat f) {
  return f == SampleFormat::I16 || f == SampleFormat::U16 || f == SampleFormat::F32;
}

}  // namespace rw_platform::audio::detail
