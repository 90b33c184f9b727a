#include <mutex>

#include "audio/backend.hpp"
#include "rw/platform/audio.hpp"

namespace rw_platform::audio {

std::string_view name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
  }
  return "F32";
}

std::string reason(const rw_core::Error& error) {
  std::string out;
  for (const std::string& line : error.context()) {
    if (!out.empty()) out += ": ";
    out += line;
  }
  return out;
}

// ---- OutputStream ---------------------------------------------------------

OutputStream::OutputStream(std::unique_ptr<detail::StreamImpl> impl) : impl_(std::move(impl)) {}
OutputStream::OutputStream(OutputStream&&) noexcept = default;
OutputStream& OutputStream::operator=(OutputStream&&) noexcept = default;
OutputStream::~OutputStream() = default;

rw_core::Status OutputStream::play() { return impl_->play(); }
rw_core::Status OutputStream::pause() { return impl_->pause(); }

// ---- Device ----------------------------------------------------------------

Device::Device(std::shared_ptr<detail::DeviceImpl> impl) : impl_(std::move(impl)) {}

rw_core::Result<std::string> Device::name() const { return impl_->name(); }
rw_core::Result<StreamConfig> Device::default_output_config() const { return impl_->default_output_config(); }
rw_core::Result<std::vector<ConfigRange>> Device::supported_output_configs() const {
  return impl_->supported_output_configs();
}

rw_core::Result<OutputStream> Device::build_output_stream(const StreamConfig& config, DataCallback data,
                                                          ErrorCallback error) const {
  RW_TRY_ASSIGN(auto impl, impl_->build_output_stream(config, std::move(data), std::move(error)));
  return OutputStream(std::move(impl));
}

// ---- Host ------------------------------------------------------------------

Host Host::get() {
  if (auto fake = detail::selected_fake()) return Host(std::move(fake));
  return Host(detail::sdl_backend());
}

std::optional<Device> Host::default_output() const {
  auto impl = backend_->default_output();
  if (!impl) return std::nullopt;
  return Device(std::move(impl));
}

std::optional<std::string> Host::default_device_name() const { return backend_->default_device_name(); }

}  // namespace rw_platform::audio
