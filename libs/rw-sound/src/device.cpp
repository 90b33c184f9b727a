#include "rw/sound/device.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "rw/core/text.hpp"

namespace rw_sound {

namespace pa = rw_platform::audio;
using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr std::string_view kUnnamedDevice = "<unnamed output device>";

float to_f32(float v, float*) { return v; }
std::int16_t to_i16(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int16_t>(std::trunc(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}
std::int16_t to_f32(float v, std::int16_t*) { return to_i16(v); }
std::uint16_t to_f32(float v, std::uint16_t*) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_i16(v)) ^ 0x8000u);
}

// Writes frames of `k` channels from stereo pairs (silence beyond `pairs`),
// spreading them over the speakers of the layout. A last partial frame gets
// the channels it has room for.
template <class T>
void write_frames(std::span<T> out, std::size_t k, const float* stereo, std::size_t pairs, OutputLayout layout) {
  for (std::size_t base = 0, frame = 0; base < out.size(); base += k, ++frame) {
    const float l = frame < pairs ? stereo[2 * frame] : 0.0f;
    const float r = frame < pairs ? stereo[2 * frame + 1] : 0.0f;
    const float m = (l + r) * 0.5f;
    const std::size_t n = std::min(k, out.size() - base);
    for (std::size_t c = 0; c < n; ++c) {
      float v = 0.0f;
      if (k == 1) {
        v = m;
      } else if (c == 0) {
        v = l;
      } else if (c == 1) {
        v = r;
      } else if (layout == OutputLayout::Surround) {
        v = c == 2 ? m : c == 4 ? l : c == 5 ? r : 0.0f;
      } else if (layout == OutputLayout::FourSpeakers) {
        v = c == 2 ? l : c == 3 ? r : 0.0f;
      }
      out[base + c] = to_f32(v, static_cast<T*>(nullptr));
    }
  }
}

}  // namespace

std::string Probed::name() const {
  auto named = device.name();
  return named ? std::move(named).value() : std::string(kUnnamedDevice);
}

void DeviceStats::raise_peak(std::span<const float> samples) {
  float peak = 0.0f;
  for (float s : samples) {
    if (!std::isnan(s)) peak = std::max(peak, std::fabs(s));
  }
  const float milli = peak * 1000.0f;
  const std::uint32_t value =
      milli >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(milli);
  std::uint32_t seen = peak_milli.load(std::memory_order_relaxed);
  while (seen < value && !peak_milli.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

Feeder::Feeder(SharedMixer mixer, std::shared_ptr<DeviceStats> stats, std::size_t channels,
               std::uint32_t mixer_rate, std::uint32_t device_rate)
    : resample_(device_rate != 0 && mixer_rate != 0 && device_rate != mixer_rate),
      ratio_(static_cast<double>(mixer_rate) / static_cast<double>(device_rate)),
      scratch_(2 * kChunkFrames, 0.0f),
      mixer_(std::move(mixer)),
      stats_(std::move(stats)),
      channels_(channels) {}

void Feeder::feed(pa::OutputBuffer out) {
  std::visit(
      [this](auto span) {
        const std::size_t k = std::max<std::size_t>(channels_, 1);
        stats_->callbacks.fetch_add(1, std::memory_order_relaxed);
        stats_->frames.fetch_add(span.size() / k, std::memory_order_relaxed);
        if (resample_) {
          feed_resampled(span);
        } else {
          feed_direct(span);
        }
        stats_->completed.fetch_add(1, std::memory_order_relaxed);
      },
      out);
}

template <class T>
void Feeder::feed_direct(std::span<T> out) {
  const std::size_t k = std::max<std::size_t>(channels_, 1);
  for (std::size_t at = 0; at < out.size(); at += k * kChunkFrames) {
    const std::span<T> chunk = out.subspan(at, std::min(k * kChunkFrames, out.size() - at));
    const std::size_t frames = chunk.size() / k;
    const std::span<float> mixed(scratch_.data(), 2 * frames);
    OutputLayout layout;
    {
      std::lock_guard lock(mixer_->mutex);
      layout = mixer_->mixer.layout;
      mixer_->mixer.render(mixed);
    }
    stats_->renders.fetch_add(1, std::memory_order_relaxed);
    stats_->raise_peak(mixed);
    write_frames(chunk, k, scratch_.data(), frames, layout);
  }
}

template <class T>
void Feeder::feed_resampled(std::span<T> out) {
  const std::size_t k = std::max<std::size_t>(channels_, 1);
  const std::size_t frames = out.size() / k;
  if (frames == 0) {
    stereo_.clear();
    write_frames(out, k, stereo_.data(), 0, OutputLayout::TwoSpeakers);
    return;
  }
  stereo_.assign(2 * frames, 0.0f);
  const double wanted = std::floor(static_cast<double>(frames) * ratio_ + position_);
  const std::size_t need = wanted >= static_cast<double>(std::numeric_limits<std::size_t>::max() / 2 - 2)
                               ? std::numeric_limits<std::size_t>::max() / 2
                               : static_cast<std::size_t>(wanted) + 2;
  if (source_.size() / 2 < need) {
    const std::size_t from = source_.size() & ~std::size_t{1};
    source_.resize(2 * need);
    {
      std::lock_guard lock(mixer_->mutex);
      mixer_->mixer.render(std::span<float>(source_).subspan(from));
    }
    stats_->renders.fetch_add(1, std::memory_order_relaxed);
  }
  auto at = [this](std::size_t i) { return i < source_.size() ? source_[i] : 0.0f; };
  double p = position_;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t i0 = static_cast<std::size_t>(p);
    const float t = static_cast<float>(p - static_cast<double>(i0));
    const float a = at(2 * i0), b = at(2 * i0 + 2);
    const float c = at(2 * i0 + 1), d = at(2 * i0 + 3);
    stereo_[2 * i] = a + (b - a) * t;
    stereo_[2 * i + 1] = c + (d - c) * t;
    p += ratio_;
  }
  position_ = p;
  const std::size_t consumed = std::min(2 * static_cast<std::size_t>(position_), source_.size());
  source_.erase(source_.begin(), source_.begin() + static_cast<std::ptrdiff_t>(consumed));
  position_ -= static_cast<double>(consumed / 2);
  stats_->raise_peak(stereo_);
  OutputLayout layout;
  {
    std::lock_guard lock(mixer_->mutex);
    layout = mixer_->mixer.layout;
  }
  write_frames(out, k, stereo_.data(), frames, layout);
}

DeviceOutput::DeviceOutput(std::string name, std::string description, pa::OutputStream stream,
                           std::shared_ptr<std::atomic<bool>> failed, std::shared_ptr<DeviceStats> stats,
                           std::uint32_t sample_rate)
    : name_(std::move(name)),
      description_(std::move(description)),
      failed_(std::move(failed)),
      stats_(std::move(stats)),
      sample_rate_(sample_rate),
      stream_(std::move(stream)) {}

rw_core::Result<DeviceOutput> DeviceOutput::start(const Probed& probed, const SharedMixer& mixer) {
  std::string name = probed.name();
  std::string description =
      cat(name, ", ", probed.sample_rate, " Hz, ", probed.channels, " ch, ", pa::name(probed.format));
  auto failed = std::make_shared<std::atomic<bool>>(false);
  auto stats = std::make_shared<DeviceStats>();
  if (probed.format != pa::SampleFormat::I16 && probed.format != pa::SampleFormat::U16 &&
      probed.format != pa::SampleFormat::F32) {
    return Error(ErrorKind::Unsupported, cat("output sample format ", pa::name(probed.format)));
  }
  std::uint32_t mixer_rate = 0;
  {
    std::lock_guard lock(mixer->mutex);
    mixer_rate = mixer->mixer.sample_rate();
  }
  auto feeder = std::make_shared<Feeder>(mixer, stats, probed.channels, mixer_rate, probed.sample_rate);
  auto stream = probed.device.build_output_stream(
      pa::StreamConfig{probed.sample_rate, probed.channels, probed.format},
      [feeder](pa::OutputBuffer out) { feeder->feed(out); },
      [stats, failed](const std::string& text) {
        {
          std::lock_guard lock(stats->error_mutex);
          stats->error = text;
        }
        failed->store(true);
      });
  if (!stream) return device::io_err(stream.error());
  if (auto played = stream->play(); !played) {
    return Error(ErrorKind::Io, cat("start stream: ", pa::reason(played.error())));
  }
  return DeviceOutput(std::move(name), std::move(description), std::move(stream).value(), std::move(failed),
                      std::move(stats), probed.sample_rate);
}

OpenStream DeviceOutput::into_open(DeviceOutput output) {
  OpenStream open;
  open.name = output.name_;
  open.description = output.description_;
  open.sample_rate = output.sample_rate_;
  open.handle = std::make_unique<DeviceOutput>(std::move(output));
  return open;
}

OutputReport DeviceOutput::report() const {
  OutputReport r;
  r.callbacks = stats_->callbacks.load(std::memory_order_relaxed);
  r.frames = stats_->frames.load(std::memory_order_relaxed);
  r.completed = stats_->completed.load(std::memory_order_relaxed);
  r.renders = stats_->renders.load(std::memory_order_relaxed);
  r.peak = static_cast<float>(stats_->peak_milli.load(std::memory_order_relaxed)) / 1000.0f;
  std::lock_guard lock(stats_->error_mutex);
  r.error = stats_->error;
  return r;
}

rw_core::Result<OpenStream> DeviceBackend::open(const SharedMixer& mixer) {
  auto probed = device::probe();
  if (!probed) return probed.error();
  auto output = DeviceOutput::start(*probed, mixer);
  if (!output) return output.error();
  return DeviceOutput::into_open(std::move(output).value());
}

std::optional<std::string> DeviceBackend::default_id() { return pa::Host::get().default_device_name(); }

namespace device {

rw_core::Result<Probed> probe() {
  auto found = pa::Host::get().default_output();
  if (!found) return Error(ErrorKind::Io, "no default audio output device");
  auto config = found->default_output_config();
  if (!config) return Error(ErrorKind::Io, cat("default output config: ", pa::reason(config.error())));
  return Probed{*found, config->sample_rate, config->channels, config->format};
}

Error io_err(const Error& platform) { return Error(ErrorKind::Io, cat("build output stream: ", pa::reason(platform))); }

}  // namespace device

}  // namespace rw_sound
