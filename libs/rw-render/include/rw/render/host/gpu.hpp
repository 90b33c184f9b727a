// The GPU context: the one opening of the graphics device that every
// renderer, capture and preview of a process shares (instance, adapter,
// device and queue, and the cache through which renderers for one surface
// format and sample count share their compiled pipelines); the device-error
// path that ends the process with a code unless the game's hook takes over;
// the "gpu-probe" thread; the HDR output choice and the display's levels;
// and the "rw-render light map" worker.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/channel.hpp"
#include "rw/core/result.hpp"
#include "rw/gpu/gpu.hpp"

namespace rw_render::gpu {

// The compiled pipeline set of one surface format and sample count; the
// renderer's construction defines it.
struct Pipelines;

// Key: the surface format's name and the sample count.
using PipelineCacheKey = std::pair<std::string, std::uint32_t>;
struct PipelineCache {
  std::mutex mutex;  // held only for a lookup or an insertion
  std::map<PipelineCacheKey, std::shared_ptr<Pipelines>> entries;
};

class GpuContext {
 public:
  // Opens the GPU: none when the machine offers no adapter; an internal
  // error "rw-gpu request_device: ..." when the device is refused.
  static rw_core::Result<std::optional<GpuContext>> create();

  // Name, identifiers, type, driver and back end, for logs.
  std::string adapter_description() const;
  const std::string& adapter_name() const { return adapter_info.name; }
  static constexpr std::string_view backend() { return "Vulkan"; }
  bool has_bc() const { return device.features().texture_compression_bc; }
  std::uint32_t max_texture_side() const { return device.limits().max_texture_dimension_2d; }
  bool supports_samples(rw_gpu::TextureFormat format, std::uint32_t samples) const;

  // The cached set for (format, samples), or none; and storing one (the
  // first stored set of a key stays and is answered).
  std::shared_ptr<Pipelines> cached_pipelines(rw_gpu::TextureFormat format, std::uint32_t samples) const;
  std::shared_ptr<Pipelines> cache_pipelines(rw_gpu::TextureFormat format, std::uint32_t samples,
                                             std::shared_ptr<Pipelines> pipelines) const;

  rw_gpu::AdapterInfo adapter_info;
  rw_gpu::Instance instance;
  rw_gpu::Adapter adapter;
  rw_gpu::Device device;
  rw_gpu::Queue queue;
  std::shared_ptr<PipelineCache> pipeline_cache;
};

// The features the device is opened with: BC formats when offered; the
// three timestamp features, each when offered, only when profiling.
rw_gpu::Features required_features(const rw_gpu::Features& adapter, bool profile);
// The limits the device is opened with: conservative defaults, with the
// adapter's largest 2-D texture and min(adapter's, 8) storage buffers.
rw_gpu::Limits required_limits(const rw_gpu::Limits& adapter);

// Set once at start-up (never cleared): contexts created afterwards install
// the device-error handlers.
void exit_on_device_errors();
bool exits_on_device_errors();

// Called with (message, exit code) before a device error ends the process;
// true means the hook has taken over and the process goes on. Only the
// first hook is kept.
using DeviceErrorHook = std::function<bool(const std::string& message, std::int32_t code)>;
void set_device_error_hook(DeviceErrorHook hook);

// The message and exit code of an uncaptured device error: 87 for out of
// memory, 101 for any other.
std::pair<std::string, std::int32_t> device_error_report(const rw_gpu::GpuError& error);
// The message and code (88) of a device loss; none for a destroyed device.
std::optional<std::pair<std::string, std::int32_t>> device_lost_report(rw_gpu::LostReason reason,
                                                                       const std::string& message);
// Installs both handlers on the device: each prints its message as one line
// on standard error and ends the process with its code unless the hook
// answers true.
void install_device_error_handlers(rw_gpu::Device& device);

// Starts the detached "gpu-probe" thread: every period it prints the
// device's allocation report line (perf::probe_line) on standard error.
void spawn_vram_probe(rw_gpu::Device device, std::uint64_t period_seconds);

struct HdrOutput {
  enum Value : std::uint8_t { Off = 0, Auto = 1, On = 2 };
  Value value = Off;

  constexpr HdrOutput() = default;
  constexpr HdrOutput(Value v) : value(v) {}
  // "off", "auto" or "on", trimmed, ASCII case ignored; else none.
  static std::optional<HdrOutput> parse(std::string_view text);
  bool operator==(const HdrOutput&) const = default;
};

// What the presentation surface reports of its display's HDR range.
struct DisplayHdr {
  std::optional<float> peak_nits;         // the first peak reading
  std::optional<float> peak_nits_second;  // preferred when present
  std::optional<float> headroom;          // extended range above standard white
};

struct HdrLevels {
  float paper_white = 200.0f;  // nits at which standard-range white is shown
  float peak = 200.0f;         // nits; never below paper white

  // Paper white when finite and above 0, else 200; peak from the display's
  // peak reading, else its headroom, else paper white.
  static HdrLevels of_display(const DisplayHdr& display, float paper_white);
  bool operator==(const HdrLevels&) const = default;
};

// Runs `compute` once on a new "rw-render light map" thread and sends its
// bytes to the receiver answered here; the result is dropped when nobody
// listens any more.
rw_core::Receiver<std::vector<std::uint8_t>> start_light_map_worker(
    std::function<std::vector<std::uint8_t>()> compute);

}  // namespace rw_render::gpu
