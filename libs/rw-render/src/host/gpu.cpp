#include "rw/render/host/gpu.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pending/art_counters.hpp"
#include "rw/core/text.hpp"
#include "rw/render/host/perf.hpp"
#include "rw/render/host/switches.hpp"
#include "util/thread.hpp"

namespace rw_render::gpu {

namespace {
std::atomic<bool> g_exit_on_device_errors{false};
std::mutex g_hook_mutex;
std::optional<DeviceErrorHook> g_hook;

std::string_view device_type_name(rw_gpu::DeviceType t) {
  switch (t) {
    case rw_gpu::DeviceType::DiscreteGpu: return "DiscreteGpu";
    case rw_gpu::DeviceType::IntegratedGpu: return "IntegratedGpu";
    case rw_gpu::DeviceType::VirtualGpu: return "VirtualGpu";
    case rw_gpu::DeviceType::Cpu: return "Cpu";
    case rw_gpu::DeviceType::Other: break;
  }
  return "Other";
}

// Prints the line, then ends the process with the code unless the hook
// takes over.
void report_and_end(const std::string& message, std::int32_t code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::optional<DeviceErrorHook> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook && (*hook)(message, code)) return;
  std::fflush(nullptr);
  // The handlers run on whatever thread met the error, possibly inside the
  // device layer: leave without running exit handlers that could wait on it.
  std::_Exit(code);
}
}  // namespace

rw_gpu::Features required_features(const rw_gpu::Features& adapter, bool profile) {
  rw_gpu::Features f;
  f.texture_compression_bc = adapter.texture_compression_bc;
  if (profile) {
    f.timestamp_query = adapter.timestamp_query;
    f.timestamp_query_inside_encoders = adapter.timestamp_query_inside_encoders;
    f.timestamp_query_inside_passes = adapter.timestamp_query_inside_passes;
  }
  return f;
}

rw_gpu::Limits required_limits(const rw_gpu::Limits& adapter) {
  rw_gpu::Limits l;
  l.max_texture_dimension_1d = 2048;
  l.max_texture_dimension_2d = adapter.max_texture_dimension_2d;
  l.max_texture_dimension_3d = 256;
  l.max_texture_array_layers = 256;
  l.max_bind_groups = 4;
  l.max_bind_groups_plus_vertex_buffers = 24;
  l.max_bindings_per_bind_group = 1000;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  l.max_dynamic_storage_buffers_per_pipeline_layout = 4;
  l.max_sampled_textures_per_shader_stage = 16;
  l.max_samplers_per_shader_stage = 16;
  l.max_storage_buffers_per_shader_stage = std::min<std::uint32_t>(adapter.max_storage_buffers_per_shader_stage, 8);
  l.max_storage_textures_per_shader_stage = 4;
  l.max_uniform_buffers_per_shader_stage = 12;
  l.max_uniform_buffer_binding_size = 16384;
  l.max_storage_buffer_binding_size = 134217728;
  l.max_vertex_buffers = 8;
  l.max_buffer_size = 268435456;
  l.max_vertex_attributes = 16;
  l.max_vertex_buffer_array_stride = 2048;
  l.max_inter_stage_shader_variables = 15;
  l.min_uniform_buffer_offset_alignment = 256;
  l.min_storage_buffer_offset_alignment = 256;
  l.max_color_attachments = 4;
  l.max_color_attachment_bytes_per_sample = 32;
  l.max_compute_workgroup_storage_size = 16352;
  l.max_compute_invocations_per_workgroup = 256;
  l.max_compute_workgroup_size_x = 256;
  l.max_compute_workgroup_size_y = 256;
  l.max_compute_workgroup_size_z = 64;
  l.max_compute_workgroups_per_dimension = 65535;
  return l;
}

rw_core::Result<std::optional<GpuContext>> GpuContext::create() {
  auto instance = rw_gpu::Instance::create();
  if (!instance.ok()) return std::optional<GpuContext>{};  // no device layer: no adapter
  auto adapter = instance->request_adapter();
  if (!adapter) return std::optional<GpuContext>{};
  rw_gpu::DeviceDescriptor d;
  d.label = "rw-render";
  d.required_features = required_features(adapter->features(), gpu_profile_requested());
  d.required_limits = required_limits(adapter->limits());
  auto device = adapter->request_device(d);
  if (!device.ok()) {
    // The device layer's text, after its own name where it already gives it.
    std::string text;
    for (const auto& line : device.error().context()) text += text.empty() ? line : ": " + line;
    const std::string prefix = rw_core::cat(rw_gpu::kShortName, " request_device: ");
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return rw_core::Error(rw_core::ErrorKind::Internal, prefix + text);
  }
  GpuContext ctx;
  ctx.instance = *instance;
  ctx.adapter = *adapter;
  ctx.device = *device;
  ctx.queue = ctx.device.queue();
  if (exits_on_device_errors()) install_device_error_handlers(ctx.device);
  if (const auto period = gpu_probe_period()) spawn_vram_probe(ctx.device, *period);
  ctx.adapter_info = adapter->info();
  ctx.pipeline_cache = std::make_shared<PipelineCache>();
  return std::optional<GpuContext>(std::move(ctx));
}

std::string GpuContext::adapter_description() const {
  return rw_core::cat(adapter_info.name, " (vendor 0x", rw_core::hex_padded(adapter_info.vendor, 4), ", device 0x",
                      rw_core::hex_padded(adapter_info.device, 4), ", ", device_type_name(adapter_info.device_type),
                      ", driver ", adapter_info.driver, " ", adapter_info.driver_info, ", back end ", backend(), ")");
}

bool GpuContext::supports_samples(rw_gpu::TextureFormat format, std::uint32_t samples) const {
  const auto counts = adapter.sample_counts(format);
  return std::find(counts.begin(), counts.end(), samples) != counts.end();
}

std::shared_ptr<Pipelines> GpuContext::cached_pipelines(rw_gpu::TextureFormat format, std::uint32_t samples) const {
  std::lock_guard lock(pipeline_cache->mutex);
  const auto it = pipeline_cache->entries.find({rw_gpu::format_name(format), samples});
  return it == pipeline_cache->entries.end() ? nullptr : it->second;
}

std::shared_ptr<Pipelines> GpuContext::cache_pipelines(rw_gpu::TextureFormat format, std::uint32_t samples,
                                                       std::shared_ptr<Pipelines> pipelines) const {
  std::lock_guard lock(pipeline_cache->mutex);
  return pipeline_cache->entries.try_emplace({rw_gpu::format_name(format), samples}, std::move(pipelines))
      .first->second;
}

void exit_on_device_errors() { g_exit_on_device_errors.store(true, std::memory_order_release); }
bool exits_on_device_errors() { return g_exit_on_device_errors.load(std::memory_order_acquire); }

void set_device_error_hook(DeviceErrorHook hook) {
  std::lock_guard lock(g_hook_mutex);
  if (!g_hook) g_hook = std::move(hook);
}

std::pair<std::string, std::int32_t> device_error_report(const rw_gpu::GpuError& error) {
  if (error.type == rw_gpu::ErrorType::OutOfMemory)
    return {rw_core::cat("environment: GPU out of memory (", rw_gpu::kShortName, " reported Out of Memory)"), 87};
  return {rw_core::cat(rw_gpu::kShortName, " error: ", error.message), 101};
}

std::optional<std::pair<std::string, std::int32_t>> device_lost_report(rw_gpu::LostReason reason,
                                                                       const std::string& message) {
  if (reason == rw_gpu::LostReason::Destroyed) return std::nullopt;
  return std::pair<std::string, std::int32_t>{
      rw_core::cat("environment: GPU device lost (", rw_gpu::lost_reason_name(reason), "): ", message), 88};
}

void install_device_error_handlers(rw_gpu::Device& device) {
  device.set_uncaptured_error_callback([](const rw_gpu::GpuError& error) {
    const auto [message, code] = device_error_report(error);
    report_and_end(message, code);
  });
  device.set_device_lost_callback([](rw_gpu::LostReason reason, const std::string& text) {
    if (const auto report = device_lost_report(reason, text)) report_and_end(report->first, report->second);
  });
}

void spawn_vram_probe(rw_gpu::Device device, std::uint64_t period_seconds) {
  const auto start = std::chrono::steady_clock::now();
  try {
    std::thread probe([device, period_seconds, start] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(period_seconds));
        const auto seconds = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
        const rw_gpu::AllocatorReport report = device.allocator_report();
        const std::string line = perf::probe_line(seconds, &report, pending::art_load_counters());
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    });
    util::name_thread(probe, "gpu-probe");
    probe.detach();
  } catch (const std::system_error&) {
    // A probe that cannot start is left out.
  }
}

std::optional<HdrOutput> HdrOutput::parse(std::string_view text) {
  const std::string word = rw_core::ascii_lower(rw_core::trim(text));
  if (word == "off") return HdrOutput::Off;
  if (word == "auto") return HdrOutput::Auto;
  if (word == "on") return HdrOutput::On;
  return std::nullopt;
}

HdrLevels HdrLevels::of_display(const DisplayHdr& display, float paper_white) {
  auto usable = [](std::optional<float> v, float above) { return v && std::isfinite(*v) && *v > above; };
  const float white = usable(paper_white, 0.0f) ? paper_white : 200.0f;
  const std::optional<float> reading = display.peak_nits_second ? display.peak_nits_second : display.peak_nits;
  if (usable(reading, 0.0f)) return {white, std::max(*reading, white)};
  if (usable(display.headroom, 1.0f)) return {white, std::max(*display.headroom * white, white)};
  return {white, white};
}

rw_core::Receiver<std::vector<std::uint8_t>> start_light_map_worker(
    std::function<std::vector<std::uint8_t>()> compute) {
  auto [tx, rx] = rw_core::channel<std::vector<std::uint8_t>>();
  try {
    std::thread worker([tx = std::move(tx), compute = std::move(compute)]() mutable {
      // A renderer that stopped listening drops the result.
      (void)tx.send(compute());
    });
    util::name_thread(worker, "rw-render light map");
    worker.detach();
  } catch (const std::system_error&) {
    // No worker: its sender is gone, so the receiver reports the channel closed.
  }
  return std::move(rx);
}

}  // namespace rw_render::gpu
