#include <mutex>

#include "audio/backend.hpp"
#include "rw/core/text.hpp"
#include "rw/platform/fake_audio.hpp"

namespace rw_platform::audio {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace detail {
namespace {

// One stream built on the fake. Its callback lock is held while a callback
// runs, so that closing the stream waits for one in progress, as a device
// does.
struct FakeStreamState {
  std::mutex callback_lock;
  StreamConfig config;
  DataCallback data;
  ErrorCallback error;
  bool playing = false;
  bool closed = false;
};

template <class T>
std::vector<T> filled(std::size_t n, T value) {
  return std::vector<T>(n, value);
}

}  // namespace

class FakeCore final : public Backend, public std::enable_shared_from_this<FakeCore> {
 public:
  std::shared_ptr<DeviceImpl> default_output() override;
  std::optional<std::string> default_device_name() override {
    std::lock_guard lock(mutex);
    if (!script.has_device) return std::nullopt;
    return script.name;
  }

  FakeAudioScript current() const {
    std::lock_guard lock(mutex);
    return script;
  }
  std::shared_ptr<FakeStreamState> last() const {
    std::lock_guard lock(mutex);
    return streams.empty() ? nullptr : streams.back();
  }

  mutable std::mutex mutex;
  FakeAudioScript script;
  std::vector<std::shared_ptr<FakeStreamState>> streams;
};

namespace {

class FakeStream final : public StreamImpl {
 public:
  FakeStream(std::shared_ptr<FakeCore> core, std::shared_ptr<FakeStreamState> state)
      : core_(std::move(core)), state_(std::move(state)) {}
  ~FakeStream() override {
    DataCallback data;
    ErrorCallback error;
    {
      std::lock_guard lock(state_->callback_lock);
      state_->closed = true;
      state_->playing = false;
      data = std::move(state_->data);
      error = std::move(state_->error);
    }
    // What the callbacks hold is released outside the lock.
  }

  rw_core::Status play() override { return set_playing(true, core_->current().play_failure); }
  rw_core::Status pause() override { return set_playing(false, core_->current().pause_failure); }

 private:
  rw_core::Status set_playing(bool on, const std::optional<std::string>& failure) {
    if (failure) return Error(ErrorKind::Io, *failure);
    std::lock_guard lock(state_->callback_lock);
    state_->playing = on;
    return rw_core::ok();
  }

  std::shared_ptr<FakeCore> core_;
  std::shared_ptr<FakeStreamState> state_;
};

class FakeDevice final : public DeviceImpl {
 public:
  explicit FakeDevice(std::shared_ptr<FakeCore> core) : core_(std::move(core)) {}

  rw_core::Result<std::string> name() override {
    auto script = core_->current();
    if (!script.name) return Error(ErrorKind::Io, "the device has no name");
    return *script.name;
  }
  rw_core::Result<StreamConfig> default_output_config() override {
    auto script = core_->current();
    if (!script.default_config) return Error(ErrorKind::Io, script.default_config_failure);
    return *script.default_config;
  }
  rw_core::Result<std::vector<ConfigRange>> supported_output_configs() override {
    auto script = core_->current();
    if (!script.ranges) return Error(ErrorKind::Io, "the device's configurations cannot be read");
    return *script.ranges;
  }
  rw_core::Result<std::unique_ptr<StreamImpl>> build_output_stream(const StreamConfig& config, DataCallback data,
                                                                  ErrorCallback error) override {
    auto script = core_->current();
    if (script.build_failure) return Error(ErrorKind::Io, *script.build_failure);
    if (!streamable(config.format)) {
      return Error(ErrorKind::Unsupported, cat("sample format ", audio::name(config.format), " cannot stream"));
    }
    auto state = std::make_shared<FakeStreamState>();
    state->config = config;
    state->data = std::move(data);
    state->error = std::move(error);
    {
      std::lock_guard lock(core_->mutex);
      core_->streams.push_back(state);
    }
    return std::unique_ptr<StreamImpl>(std::make_unique<FakeStream>(core_, std::move(state)));
  }

 private:
  std::shared_ptr<FakeCore> core_;
};

std::mutex g_selected_mutex;
std::shared_ptr<FakeCore> g_selected;

}  // namespace

std::shared_ptr<DeviceImpl> FakeCore::default_output() {
  {
    std::lock_guard lock(mutex);
    if (!script.has_device) return nullptr;
  }
  return std::make_shared<FakeDevice>(shared_from_this());
}

std::shared_ptr<Backend> selected_fake() {
  std::lock_guard lock(g_selected_mutex);
  return g_selected;
}

}  // namespace detail

FakeAudio::FakeAudio() : core_(std::make_shared<detail::FakeCore>()) {}

FakeAudio::~FakeAudio() {
  std::lock_guard lock(detail::g_selected_mutex);
  if (detail::g_selected == core_) detail::g_selected.reset();
}

void FakeAudio::set_script(FakeAudioScript script) {
  std::lock_guard lock(core_->mutex);
  core_->script = std::move(script);
}

FakeAudioScript FakeAudio::script() const { return core_->current(); }

std::size_t FakeAudio::streams_built() const {
  std::lock_guard lock(core_->mutex);
  return core_->streams.size();
}

std::optional<StreamConfig> FakeAudio::stream_config() const {
  auto state = core_->last();
  if (!state) return std::nullopt;
  std::lock_guard lock(state->callback_lock);
  return state->config;
}

bool FakeAudio::stream_open() const {
  auto state = core_->last();
  if (!state) return false;
  std::lock_guard lock(state->callback_lock);
  return !state->closed;
}

bool FakeAudio::stream_playing() const {
  auto state = core_->last();
  if (!state) return false;
  std::lock_guard lock(state->callback_lock);
  return state->playing;
}

std::optional<FakeBuffer> FakeAudio::pull(std::size_t frames) {
  auto state = core_->last();
  if (!state) return std::nullopt;
  std::lock_guard lock(state->callback_lock);
  if (state->closed) return std::nullopt;
  const std::size_t n = frames * state->config.channels;
  const bool run = state->playing && state->data;
  switch (state->config.format) {
    case SampleFormat::I16: {
      auto buffer = detail::filled<std::int16_t>(n, run ? FakeUnwritten::i16 : std::int16_t{0});
      if (run) state->data(std::span<std::int16_t>(buffer));
      return FakeBuffer(std::move(buffer));
    }
    case SampleFormat::U16: {
      auto buffer = detail::filled<std::uint16_t>(n, run ? FakeUnwritten::u16 : std::uint16_t{32768});
      if (run) state->data(std::span<std::uint16_t>(buffer));
      return FakeBuffer(std::move(buffer));
    }
    default: {
      auto buffer = detail::filled<float>(n, run ? FakeUnwritten::f32 : 0.0f);
      if (run) state->data(std::span<float>(buffer));
      return FakeBuffer(std::move(buffer));
    }
  }
}

void FakeAudio::fail(const std::string& text) {
  auto state = core_->last();
  if (!state) return;
  std::lock_guard lock(state->callback_lock);
  if (!state->closed && state->error) state->error(text);
}

void FakeAudio::remove(const std::string& text) {
  auto state = core_->last();
  if (!state) return;
  std::lock_guard lock(state->callback_lock);
  state->playing = false;
  if (!state->closed && state->error) state->error(text);
}

void use_fake(FakeAudio& fake) {
  std::lock_guard lock(detail::g_selected_mutex);
  detail::g_selected = fake.core_;
}

void use_platform() {
  std::lock_guard lock(detail::g_selected_mutex);
  detail::g_selected.reset();
}

}  // namespace rw_platform::audio
