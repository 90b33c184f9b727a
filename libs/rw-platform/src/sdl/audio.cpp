// Audio output over SDL's audio subsystem, which starts on its own so that a
// program can play without a window. SDL converts any stream format to what
// the device takes, so a stream opens with exactly the configuration it asks
// for and the configuration ranges are SDL's, not the device's.
#include <SDL.h>

#include <atomic>
#include <map>
#include <mutex>

#include "audio/backend.hpp"
#include "rw/core/text.hpp"

namespace rw_platform::audio::detail {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr std::uint16_t kChannelCounts[] = {1, 2, 4, 6, 8};
constexpr SampleFormat kStreamFormats[] = {SampleFormat::I16, SampleFormat::F32, SampleFormat::U16};
constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 192000;
constexpr Uint16 kBufferFrames = 1024;
// What a device plays by default when SDL's driver cannot tell (drivers
// without a device list of their own, such as disk and dummy): SDL's own
// default sample type, signed 16-bit, in stereo at 48,000 Hz.
constexpr StreamConfig kFallbackConfig{48000, 2, SampleFormat::I16};

// What a stream shares with SDL's audio thread and the removal watch.
struct StreamShared {
  SampleFormat format = SampleFormat::F32;
  DataCallback data;
  ErrorCallback error;
  std::atomic<bool> removed{false};  // the removal was reported
};

// Pauses the device and reports its removal, once per stream.
void report_removed(SDL_AudioDeviceID id, StreamShared& stream) {
  if (stream.removed.exchange(true)) return;
  SDL_PauseAudioDevice(id, 1);
  if (stream.error) stream.error("the audio device was removed");
}

std::mutex g_start_mutex;
// Open streams by device id, for the removal watch.
std::mutex g_streams_mutex;
std::map<SDL_AudioDeviceID, std::shared_ptr<StreamShared>> g_streams;

// Runs on whichever thread pushes the event (the audio thread of the lost
// device, or the driver's hot-plug thread), without an event loop.
int SDLCALL removal_watch(void*, SDL_Event* event) {
  if (event->type != SDL_AUDIODEVICEREMOVED || event->adevice.iscapture != 0) return 1;
  std::shared_ptr<StreamShared> stream;
  {
    std::lock_guard lock(g_streams_mutex);
    auto it = g_streams.find(event->adevice.which);
    if (it == g_streams.end()) return 1;
    stream = it->second;
  }
  report_removed(event->adevice.which, *stream);
  return 1;
}

rw_core::Status start_audio() {
  std::lock_guard lock(g_start_mutex);
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return rw_core::ok();
  // Interrupts end the program as usual instead of becoming quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return Error(ErrorKind::Io, cat("the audio subsystem did not start: ", SDL_GetError()));
  }
  SDL_DelEventWatch(removal_watch, nullptr);
  SDL_AddEventWatch(removal_watch, nullptr);
  return rw_core::ok();
}

std::optional<SampleFormat> format_of(SDL_AudioFormat f) {
  const int bits = SDL_AUDIO_BITSIZE(f);
  if (SDL_AUDIO_ISFLOAT(f)) return bits == 32 ? std::optional(SampleFormat::F32) : std::nullopt;
  const bool is_signed = SDL_AUDIO_ISSIGNED(f);
  switch (bits) {
    case 8: return is_signed ? SampleFormat::I8 : SampleFormat::U8;
    case 16: return is_signed ? SampleFormat::I16 : SampleFormat::U16;
    case 32: return is_signed ? std::optional(SampleFormat::I32) : std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<StreamConfig> config_of(const SDL_AudioSpec& spec) {
  auto format = format_of(spec.format);
  if (!format || spec.freq <= 0 || spec.channels == 0) return std::nullopt;
  return StreamConfig{static_cast<std::uint32_t>(spec.freq), spec.channels, *format};
}

// The default output device as SDL tells it: its name from the default
// device's information, else the first output device's name; its default
// configuration from the same information, else the first device's, else
// the fallback.
struct DefaultDevice {
  bool present = false;
  std::optional<std::string> name;
  StreamConfig config = kFallbackConfig;
};

DefaultDevice query_default() {
  DefaultDevice out;
  char* name = nullptr;
  SDL_AudioSpec spec{};
  std::optional<StreamConfig> config;
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
    out.present = true;
    if (name != nullptr) out.name = std::string(name);
    config = config_of(spec);
  }
  SDL_free(name);
  const int count = SDL_GetNumAudioDevices(0);
  if (count > 0) {
    out.present = true;
    if (!out.name) {
      if (const char* first = SDL_GetAudioDeviceName(0, 0)) out.name = std::string(first);
    }
    SDL_AudioSpec first_spec{};
    if (!config && SDL_GetAudioDeviceSpec(0, 0, &first_spec) == 0) config = config_of(first_spec);
  }
  if (config) out.config = *config;
  return out;
}

void SDLCALL feed(void* userdata, Uint8* stream, int len) {
  auto* shared = static_cast<StreamShared*>(userdata);
  const std::size_t bytes = len > 0 ? static_cast<std::size_t>(len) : 0;
  switch (shared->format) {
    case SampleFormat::I16:
      shared->data(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), bytes / 2));
      return;
    case SampleFormat::U16:
      shared->data(std::span<std::uint16_t>(reinterpret_cast<std::uint16_t*>(stream), bytes / 2));
      return;
    default: shared->data(std::span<float>(reinterpret_cast<float*>(stream), bytes / 4)); return;
  }
}

class SdlStream final : public StreamImpl {
 public:
  SdlStream(SDL_AudioDeviceID id, std::shared_ptr<StreamShared> shared) : id_(id), shared_(std::move(shared)) {}
  ~SdlStream() override {
    {
      std::lock_guard lock(g_streams_mutex);
      g_streams.erase(id_);
    }
    // Waits for the audio thread, which may be inside the data callback.
    SDL_CloseAudioDevice(id_);
  }

  rw_core::Status play() override {
    SDL_PauseAudioDevice(id_, 0);
    return rw_core::ok();
  }
  rw_core::Status pause() override {
    SDL_PauseAudioDevice(id_, 1);
    return rw_core::ok();
  }

 private:
  SDL_AudioDeviceID id_;
  std::shared_ptr<StreamShared> shared_;
};

class SdlDevice final : public DeviceImpl {
 public:
  explicit SdlDevice(DefaultDevice device) : device_(std::move(device)) {}

  rw_core::Result<std::string> name() override {
    if (!device_.name) return Error(ErrorKind::Io, "SDL names no output device");
    return *device_.name;
  }
  rw_core::Result<StreamConfig> default_output_config() override { return device_.config; }
  rw_core::Result<std::vector<ConfigRange>> supported_output_configs() override {
    std::vector<ConfigRange> out;
    for (SampleFormat format : kStreamFormats) {
      for (std::uint16_t channels : kChannelCounts) out.push_back({format, channels, kMinRate, kMaxRate});
    }
    return out;
  }

  rw_core::Result<std::unique_ptr<StreamImpl>> build_output_stream(const StreamConfig& config, DataCallback data,
                                                                  ErrorCallback error) override {
    SDL_AudioSpec want{};
    switch (config.format) {
      case SampleFormat::I16: want.format = AUDIO_S16SYS; break;
      case SampleFormat::U16: want.format = AUDIO_U16SYS; break;
      case SampleFormat::F32: want.format = AUDIO_F32SYS; break;
      default: return Error(ErrorKind::Unsupported, cat("sample format ", audio::name(config.format), " cannot stream"));
    }
    if (config.channels == 0 || config.channels > 8) {
      return Error(ErrorKind::Unsupported, cat(config.channels, " channels are outside SDL's 1..=8"));
    }
    if (config.sample_rate == 0 || config.sample_rate > 0x7fffffffu) {
      return Error(ErrorKind::Unsupported, cat("sample rate ", config.sample_rate, " is out of range"));
    }
    RW_TRY(start_audio());
    auto shared = std::make_shared<StreamShared>();
    shared->format = config.format;
    shared->data = std::move(data);
    shared->error = std::move(error);
    want.freq = static_cast<int>(config.sample_rate);
    want.channels = static_cast<Uint8>(config.channels);
    want.samples = kBufferFrames;
    want.callback = feed;
    want.userdata = shared.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return Error(ErrorKind::Io, cat("SDL could not open the output device: ", SDL_GetError()));
    {
      std::lock_guard lock(g_streams_mutex);
      g_streams[id] = shared;
    }
    // SDL's audio thread plays (silence, while paused) from the moment the
    // device opens, so a device that fails its first write is lost before it
    // is in the table above and its removal event found no stream. A lost
    // device reads as stopped: report it now.
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) report_removed(id, *shared);
    return std::unique_ptr<StreamImpl>(std::make_unique<SdlStream>(id, std::move(shared)));
  }

 private:
  DefaultDevice device_;
};

class SdlBackend final : public Backend {
 public:
  std::shared_ptr<DeviceImpl> default_output() override {
    if (!start_audio()) return nullptr;
    DefaultDevice device = query_default();
    if (!device.present) return nullptr;
    return std::make_shared<SdlDevice>(std::move(device));
  }
  std::optional<std::string> default_device_name() override {
    if (!start_audio()) return std::nullopt;
    DefaultDevice device = query_default();
    if (!device.present) return std::nullopt;
    return device.name;
  }
};

}  // namespace

std::shared_ptr<Backend> sdl_backend() {
  static const std::shared_ptr<Backend> backend = std::make_shared<SdlBackend>();
  return backend;
}

}  // namespace rw_platform::audio::detail
