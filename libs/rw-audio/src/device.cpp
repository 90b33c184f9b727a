#include "rw/audio/device.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "rw/core/text.hpp"

namespace rw_audio::device {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
namespace pa = rw_platform::audio;

struct Choice {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  pa::SampleFormat format = pa::SampleFormat::I16;
};

bool holds(const pa::ConfigRange& r, std::uint32_t rate) { return r.min_rate <= rate && rate <= r.max_rate; }

// The stream configuration for rate R and channels C, or the failure text.
std::variant<Choice, std::string> choose(const pa::Device& device, const std::string& name, std::uint32_t rate,
                                         std::uint16_t channels) {
  auto fallback = device.default_output_config();
  std::vector<pa::ConfigRange> ranges;
  if (auto listed = device.supported_output_configs()) ranges = std::move(listed).value();

  std::optional<Choice> choice;
  if (fallback && fallback->sample_rate == rate && fallback->channels == channels) {
    choice = Choice{rate, channels, fallback->format};
  }
  if (!choice) {
    for (const auto& r : ranges) {
      if (r.format == pa::SampleFormat::I16 && r.channels == channels && holds(r, rate)) {
        choice = Choice{rate, channels, pa::SampleFormat::I16};
        break;
      }
    }
  }
  if (!choice) {
    for (const auto& r : ranges) {
      if (r.channels == channels && holds(r, rate)) {
        choice = Choice{rate, channels, r.format};
        break;
      }
    }
  }
  if (!choice) {
    const pa::ConfigRange* fewest = nullptr;
    for (const auto& r : ranges) {
      if (holds(r, rate) && (fewest == nullptr || r.channels < fewest->channels)) fewest = &r;
    }
    if (fewest != nullptr) choice = Choice{rate, fewest->channels, fewest->format};
  }
  if (!choice) {
    if (!fallback) {
      return cat("device ", name, ": no default output configuration: ", pa::reason(fallback.error()));
    }
    choice = Choice{fallback->sample_rate, fallback->channels, fallback->format};
  }
  if (auto format = playback::OutputFormat::make(choice->rate, choice->channels); !format) {
    return cat("device ", name, ": ", format.error().display());
  }
  return *choice;
}

std::string_view type_name(pa::SampleFormat format) {
  switch (format) {
    case pa::SampleFormat::I16: return "i16";
    case pa::SampleFormat::U16: return "u16";
    default: return "f32";
  }
}

// Fills one device buffer from the front of the queue, silence once it runs
// empty; never waits for data.
struct QueueReader {
  std::shared_ptr<Queue> queue;

  static std::int16_t convert(std::int16_t s, std::int16_t*) { return s; }
  static std::uint16_t convert(std::int16_t s, std::uint16_t*) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(s) + 32768);
  }
  static float convert(std::int16_t s, float*) { return static_cast<float>(s) / 32768.0f; }

  template <class T>
  void fill(std::span<T> out) const {
    std::lock_guard lock(queue->mutex);
    auto& samples = queue->samples;
    for (T& slot : out) {
      std::int16_t s = 0;
      if (!samples.empty()) {
        s = samples.front();
        samples.pop_front();
      }
      slot = convert(s, static_cast<T*>(nullptr));
    }
  }

  void operator()(pa::OutputBuffer out) const {
    std::visit([this](auto span) { fill(span); }, out);
  }
};

}  // namespace

DeviceSink::DeviceSink(std::string name, playback::OutputFormat format, std::string_view sample_format,
                       std::shared_ptr<Queue> queue, std::shared_ptr<ErrorList> errors, pa::OutputStream stream)
    : name_(std::move(name)),
      format_(format),
      sample_format_(sample_format),
      queue_(std::move(queue)),
      errors_(std::move(errors)),
      stream_(std::move(stream)) {}

rw_core::Result<std::uint64_t> DeviceSink::write(std::span<const std::int16_t> samples) {
  std::lock_guard lock(queue_->mutex);
  const std::uint64_t queued = queue_->samples.size();
  const std::uint64_t total = queued + std::min<std::uint64_t>(samples.size(), UINT64_MAX - queued);
  if (total > kQueueBound) {
    return Error(ErrorKind::Limit,
                 cat("device ", name_, ": ", total, " queued samples would exceed the ", kQueueBound, " bound"));
  }
  queue_->samples.insert(queue_->samples.end(), samples.begin(), samples.end());
  return samples.size() / format_.channels();
}

std::optional<std::uint64_t> DeviceSink::queued_frames() {
  std::lock_guard lock(queue_->mutex);
  return queue_->samples.size() / format_.channels();
}

std::uint64_t finish_wait_seconds(std::uint64_t samples, std::uint16_t channels, std::uint32_t sample_rate) {
  const std::uint64_t playing = channels == 0 || sample_rate == 0 ? 0 : samples / channels / sample_rate;
  return std::min<std::uint64_t>(std::min<std::uint64_t>(playing, 600) + 2, 602);
}

rw_core::Status DeviceSink::finish() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::uint64_t queued = 0;
  {
    std::lock_guard lock(queue_->mutex);
    queued = queue_->samples.size();
  }
  const Clock::time_point deadline =
      start + std::chrono::seconds(finish_wait_seconds(queued, format_.channels(), format_.sample_rate()));
  for (;;) {
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->samples.empty()) break;
    }
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  (void)stream_.pause();  // a pause failure changes nothing here
  std::lock_guard lock(errors_->mutex);
  if (!errors_->texts.empty()) return Error(ErrorKind::Io, cat("device ", name_, ": ", errors_->texts.front()));
  return rw_core::ok();
}

Opened open(std::uint32_t sample_rate, std::uint16_t channels) {
  auto device = pa::Host::get().default_output();
  if (!device) return std::string("no default audio output device");
  auto named = device->name();
  const std::string name = named ? std::move(named).value() : std::string(kUnnamedDevice);

  auto chosen = choose(*device, name, sample_rate, channels);
  if (auto* failure = std::get_if<std::string>(&chosen)) return std::move(*failure);
  const Choice choice = std::get<Choice>(chosen);
  const auto format = playback::OutputFormat::make(choice.rate, choice.channels).value();

  auto queue = std::make_shared<Queue>();
  auto errors = std::make_shared<ErrorList>();
  if (choice.format != pa::SampleFormat::I16 && choice.format != pa::SampleFormat::U16 &&
      choice.format != pa::SampleFormat::F32) {
    return cat("device ", name, ": sample type ", pa::name(choice.format), " is not supported");
  }
  auto stream = device->build_output_stream(
      pa::StreamConfig{choice.rate, choice.channels, choice.format}, QueueReader{queue},
      [errors](const std::string& text) {
        std::lock_guard lock(errors->mutex);
        errors->texts.push_back(text);
      });
  if (!stream) return cat("device ", name, ": building the output stream failed: ", pa::reason(stream.error()));
  if (auto played = stream->play(); !played) {
    return cat("device ", name, ": starting the output stream failed: ", pa::reason(played.error()));
  }
  return std::unique_ptr<sink::Sink>(std::make_unique<DeviceSink>(name, format, type_name(choice.format), queue,
                                                                  errors, std::move(stream).value()));
}

}  // namespace rw_audio::device
