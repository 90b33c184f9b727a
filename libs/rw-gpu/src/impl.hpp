// Internal state of the device layer's objects. Only this library's sources
// include Vulkan.
#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <map>
#include <mutex>

#include "rw/gpu/gpu.hpp"

namespace rw_gpu::detail {

struct InstanceImpl {
  VkInstance instance = VK_NULL_HANDLE;
  ~InstanceImpl();
};

struct AdapterImpl {
  std::shared_ptr<InstanceImpl> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  AdapterInfo info;
  Features features;
  Limits limits;
  VkPhysicalDeviceProperties properties{};
  std::uint32_t queue_family = 0;
  float timestamp_period = 1;
};

// One submission whose resources stay alive until its fence signals.
struct InFlight {
  VkFence fence = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep_alive;
  std::uint64_t serial = 0;
};

struct PendingMap {
  std::shared_ptr<BufferImpl> buffer;
  std::uint64_t after_serial = 0;
  std::function<void(MapStatus)> callback;
};

struct ErrorScope {
  ErrorFilter filter;
  std::optional<GpuError> error;
};

struct DeviceImpl : std::enable_shared_from_this<DeviceImpl> {
  std::shared_ptr<AdapterImpl> adapter;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  Features features;
  Limits limits;
  std::string label;

  std::recursive_mutex mutex;  // guards everything below and the queue
  std::vector<InFlight> in_flight;
  std::vector<PendingMap> pending_maps;
  std::uint64_t submitted = 0;  // serial of the last submission
  std::uint64_t completed = 0;  // serial known to be done

  std::vector<ErrorScope> scopes;
  std::function<void(const GpuError&)> on_error;
  std::function<void(LostReason, const std::string&)> on_lost;
  bool lost = false;
  bool inject_oom = false;

  std::map<std::uint64_t, AllocationRecord> allocations;
  std::uint64_t next_allocation = 1;
  std::uint64_t total_allocated = 0;
  std::uint64_t total_reserved = 0;

  ~DeviceImpl();
  // Waits for all work, runs the remaining callbacks and drops the callbacks.
  void shutdown();

  void report(ErrorType type, std::string message);
  void validation(std::string message) { report(ErrorType::Validation, std::move(message)); }
  void mark_lost(LostReason reason, const std::string& message);

  // Device memory for a resource; 0 on failure (already reported).
  std::uint64_t allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags want, VkMemoryPropertyFlags fallback,
                         const std::string& label, bool texture, VkDeviceMemory& memory);
  void release(std::uint64_t id, VkDeviceMemory memory);

  VkCommandBuffer begin_commands();
  // Submits; the resources stay alive until the work is done.
  bool submit_commands(VkCommandBuffer commands, std::vector<std::shared_ptr<void>> keep_alive);
  void retire(bool wait);
  // Runs a short command sequence now and waits for it (layout set-up).
  bool run_now(const std::function<void(VkCommandBuffer)>& record);
};

struct DeviceOwner {
  std::shared_ptr<DeviceImpl> impl;
  ~DeviceOwner() { impl->shutdown(); }
};

struct BufferImpl {
  std::shared_ptr<DeviceImpl> device;
  BufferDescriptor desc;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint64_t allocation = 0;
  bool host_visible = false;
  void* mapped_ptr = nullptr;  // persistent mapping of host-visible memory
  enum class MapState { Unmapped, Pending, Mapped } state = MapState::Unmapped;
  std::uint64_t map_offset = 0, map_size = 0;
  bool destroyed = false;
  std::vector<std::uint8_t> shadow;  // mapped-at-creation data of device-local buffers
  bool valid = false;
  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceImpl> device;
  TextureDescriptor desc;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint64_t allocation = 0;
  bool destroyed = false;
  bool valid = false;
  ~TextureImpl();
};

struct TextureViewImpl {
  std::shared_ptr<TextureImpl> texture;
  TextureViewDescriptor desc;  // resolved: format, dimension and counts filled
  ViewDimension dimension = ViewDimension::D2;
  std::uint32_t mip_count = 1, layer_count = 1;
  VkImageView view = VK_NULL_HANDLE;
  bool valid = false;
  ~TextureViewImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceImpl> device;
  SamplerDescriptor desc;
  VkSampler sampler = VK_NULL_HANDLE;
  bool valid = false;
  ~SamplerImpl();
};

struct BindGroupLayoutImpl {
  std::shared_ptr<DeviceImpl> device;
  BindGroupLayoutDescriptor desc;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::uint32_t dynamic_count = 0;
  // By binding: the largest buffer range that the shaders of the pipelines
  // made with this layout read (under the device's mutex).
  std::map<std::uint32_t, BufferBindingMinimum> shader_minimums;
  bool valid = false;
  ~BindGroupLayoutImpl();
};

struct PipelineLayoutImpl {
  std::shared_ptr<DeviceImpl> device;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  bool valid = false;
  ~PipelineLayoutImpl();
};

struct BindGroupImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> resources;
  std::vector<std::shared_ptr<BufferImpl>> buffers;
  std::map<std::uint32_t, std::uint64_t> buffer_ranges;  // bytes bound, by binding
  bool valid = false;
  ~BindGroupImpl();
};

struct ShaderModuleImpl {
  std::shared_ptr<DeviceImpl> device;
  std::vector<OverrideConstant> overrides;
  SpecializeConstants specialize;
  std::vector<BufferBindingMinimum> buffer_minimums;
  std::uint32_t inter_stage_variables = 0;
  VkShaderModule module = VK_NULL_HANDLE;
  bool valid = false;
  ~ShaderModuleImpl();
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::vector<TextureFormat> color_formats;
  TextureFormat depth_format = TextureFormat::Undefined;
  std::uint32_t sample_count = 1;
  std::vector<VertexBufferLayout> vertex_buffers;
  std::vector<BufferBindingMinimum> buffer_minimums;  // of both stages
  VkPipeline pipeline = VK_NULL_HANDLE;
  bool valid = false;
  ~RenderPipelineImpl();
};

struct ComputePipelineImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::vector<BufferBindingMinimum> buffer_minimums;
  VkPipeline pipeline = VK_NULL_HANDLE;
  bool valid = false;
  ~ComputePipelineImpl();
};

struct QuerySetImpl {
  std::shared_ptr<DeviceImpl> device;
  std::uint32_t count = 0;
  VkQueryPool pool = VK_NULL_HANDLE;
  bool valid = false;
  ~QuerySetImpl();
};

struct CommandBufferImpl {
  std::shared_ptr<DeviceImpl> device;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep_alive;
  std::vector<std::shared_ptr<BufferImpl>> used_buffers;
  bool valid = false;
  bool submitted = false;
  ~CommandBufferImpl();
};

struct EncoderImpl {
  std::shared_ptr<DeviceImpl> device;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep_alive;
  std::vector<std::shared_ptr<BufferImpl>> used_buffers;
  bool valid = true;
  bool finished = false;
  enum class Pass { None, Render, Compute } pass = Pass::None;
  std::size_t pass_serial = 0;
  // Render pass state for checks.
  std::shared_ptr<RenderPipelineImpl> render_pipeline;
  std::shared_ptr<ComputePipelineImpl> compute_pipeline;
  std::vector<TextureFormat> pass_color_formats;
  TextureFormat pass_depth_format = TextureFormat::Undefined;
  std::uint32_t pass_samples = 1;
  std::optional<PassTimestampWrites> pass_timestamps;
  std::map<std::uint32_t, std::shared_ptr<BindGroupImpl>> bound_groups;
  std::map<std::uint32_t, std::vector<std::uint32_t>> dynamic_offsets;
  std::uint32_t vertex_slots = 0;  // bit per vertex buffer slot set in the pass
  bool has_index = false;
  std::uint64_t index_limit = 0;  // indices the bound index range holds
  ~EncoderImpl();

  void fail(std::string message);  // a validation error that invalidates the encoder
  void barrier();
  void keep(std::shared_ptr<void> p) { keep_alive.push_back(std::move(p)); }
};

// A pipeline's buffer minimums against its layout: the problem (a declared
// minimum below what the shader reads), or empty.
std::string check_buffer_minimums(const PipelineLayoutImpl& layout, const std::vector<BufferBindingMinimum>& minimums);
// Records a new pipeline's buffer minimums in its layout's bind group layouts.
void record_buffer_minimums(DeviceImpl& device, const PipelineLayoutImpl& layout,
                            const std::vector<BufferBindingMinimum>& minimums);

// A stage's specialisation data built from named constants.
struct Specialization {
  std::vector<VkSpecializationMapEntry> entries;
  std::vector<std::uint32_t> data;
  VkSpecializationInfo info{};
  // The problem, or empty.
  std::string build(const ShaderModuleImpl& module, const PipelineConstants& constants);
  const VkSpecializationInfo* get() const { return entries.empty() ? nullptr : &info; }
};

// Vulkan translations.
VkFormat vk_format(TextureFormat f);
VkImageAspectFlags aspect_of(TextureFormat f, TextureAspect a);
VkCompareOp vk_compare(CompareFunction c);
VkSampleCountFlagBits vk_samples(std::uint32_t n);
std::string vk_result_text(VkResult r);

}  // namespace rw_gpu::detail
