#include "rw/audio/sink.hpp"

#include "rw/audio/device.hpp"

namespace rw_audio::sink {

Probe probe_default_output(std::uint32_t sample_rate, std::uint16_t channels) {
  device::Opened opened = device::open(sample_rate, channels);
  if (auto* failure = std::get_if<std::string>(&opened)) return Probe{std::move(*failure), nullptr};
  return Probe{std::string(), std::move(std::get<std::unique_ptr<Sink>>(opened))};
}

}  // namespace rw_audio::sink
