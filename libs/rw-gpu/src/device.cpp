#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "impl.hpp"
#include "rw/core/text.hpp"

namespace rw_gpu {

using namespace detail;

namespace detail {

InstanceImpl::~InstanceImpl() {
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

DeviceImpl::~DeviceImpl() {
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  retire(true);
  if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
  vkDestroyDevice(device, nullptr);
}

void DeviceImpl::shutdown() {
  vkDeviceWaitIdle(device);
  retire(true);
  std::vector<PendingMap> left;
  {
    std::lock_guard lock(mutex);
    left = std::move(pending_maps);
    pending_maps.clear();
    on_error = nullptr;
    on_lost = nullptr;
  }
  for (auto& m : left) {
    m.buffer->state = BufferImpl::MapState::Unmapped;
    if (m.callback) m.callback(MapStatus::Aborted);
  }
}

void DeviceImpl::report(ErrorType type, std::string message) {
  std::function<void(const GpuError&)> callback;
  GpuError error{type, std::move(message)};
  {
    std::lock_guard lock(mutex);
    const ErrorFilter wanted = type == ErrorType::Validation    ? ErrorFilter::Validation
                               : type == ErrorType::OutOfMemory ? ErrorFilter::OutOfMemory
                                                                : ErrorFilter::Internal;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
      if (it->filter == wanted) {
        if (!it->error) it->error = error;
        return;
      }
    }
    callback = on_error;
  }
  if (callback) {
    callback(error);
  } else {
    std::fprintf(stderr, "rw-gpu: uncaptured %s error: %s\n",
                 type == ErrorType::Validation ? "validation" : type == ErrorType::OutOfMemory ? "out-of-memory" : "internal",
                 error.message.c_str());
  }
}

void DeviceImpl::mark_lost(LostReason reason, const std::string& message) {
  std::function<void(LostReason, const std::string&)> callback;
  {
    std::lock_guard lock(mutex);
    if (lost) return;
    lost = true;
    callback = on_lost;
  }
  if (callback) callback(reason, message);
}

std::uint64_t DeviceImpl::allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags want,
                                   VkMemoryPropertyFlags fallback, const std::string& name, bool texture,
                                   VkDeviceMemory& memory) {
  bool injected = false;
  {
    std::lock_guard lock(mutex);
    injected = inject_oom;
    inject_oom = false;
  }
  memory = VK_NULL_HANDLE;
  if (injected) {
    report(ErrorType::OutOfMemory, rw_core::cat("out of memory allocating ", req.size, " bytes for \"", name, "\""));
    return 0;
  }
  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(adapter->physical, &props);
  auto pick = [&](VkMemoryPropertyFlags flags) -> int {
    for (std::uint32_t i = 0; i < props.memoryTypeCount; ++i)
      if ((req.memoryTypeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags)
        return static_cast<int>(i);
    return -1;
  };
  int type = pick(want);
  if (type < 0) type = pick(fallback);
  if (type < 0) {
    report(ErrorType::Internal, rw_core::cat("no memory type for \"", name, "\""));
    return 0;
  }
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = req.size;
  info.memoryTypeIndex = static_cast<std::uint32_t>(type);
  VkResult r = vkAllocateMemory(device, &info, nullptr, &memory);
  if (r != VK_SUCCESS) {
    memory = VK_NULL_HANDLE;
    report(r == VK_ERROR_OUT_OF_DEVICE_MEMORY || r == VK_ERROR_OUT_OF_HOST_MEMORY ? ErrorType::OutOfMemory
                                                                                   : ErrorType::Internal,
           rw_core::cat(vk_result_text(r), " allocating ", req.size, " bytes for \"", name, "\""));
    return 0;
  }
  std::lock_guard lock(mutex);
  const std::uint64_t id = next_allocation++;
  allocations[id] = AllocationRecord{name, req.size, texture};
  total_allocated += req.size;
  total_reserved += req.size;
  return id;
}

void DeviceImpl::release(std::uint64_t id, VkDeviceMemory memory) {
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device, memory, nullptr);
  std::lock_guard lock(mutex);
  auto it = allocations.find(id);
  if (it == allocations.end()) return;
  total_allocated -= it->second.size;
  total_reserved -= it->second.size;
  allocations.erase(it);
}

VkCommandBuffer DeviceImpl::begin_commands() {
  std::lock_guard lock(mutex);
  VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  info.commandPool = pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(device, &info, &cb) != VK_SUCCESS) return VK_NULL_HANDLE;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cb, &begin);
  return cb;
}

bool DeviceImpl::submit_commands(VkCommandBuffer cb, std::vector<std::shared_ptr<void>> keep_alive) {
  VkResult r = VK_SUCCESS;
  {
    std::lock_guard lock(mutex);
    if (lost) {
      vkFreeCommandBuffers(device, pool, 1, &cb);
      return false;
    }
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence = VK_NULL_HANDLE;
    vkCreateFence(device, &fi, nullptr, &fence);
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cb;
    r = vkQueueSubmit(queue, 1, &si, fence);
    if (r == VK_SUCCESS) {
      in_flight.push_back(InFlight{fence, cb, std::move(keep_alive), ++submitted});
      return true;
    }
    vkDestroyFence(device, fence, nullptr);
    vkFreeCommandBuffers(device, pool, 1, &cb);
  }
  if (r == VK_ERROR_DEVICE_LOST) {
    mark_lost(LostReason::Unknown, "the queue reported the device lost");
  } else {
    report(ErrorType::Internal, "submit failed: " + vk_result_text(r));
  }
  return false;
}

void DeviceImpl::retire(bool wait) {
  std::vector<PendingMap> ready;
  {
    std::lock_guard lock(mutex);
    for (auto it = in_flight.begin(); it != in_flight.end();) {
      VkResult r = wait ? vkWaitForFences(device, 1, &it->fence, VK_TRUE, UINT64_MAX) : vkGetFenceStatus(device, it->fence);
      if (r == VK_ERROR_DEVICE_LOST) {
        lost = true;
      } else if (r != VK_SUCCESS) {
        ++it;
        continue;
      }
      completed = std::max(completed, it->serial);
      vkDestroyFence(device, it->fence, nullptr);
      vkFreeCommandBuffers(device, pool, 1, &it->commands);
      it = in_flight.erase(it);
    }
    // A submission is complete once every earlier one is.
    const std::uint64_t done = in_flight.empty() ? submitted : in_flight.front().serial - 1;
    completed = std::max(completed, done);
    for (auto it = pending_maps.begin(); it != pending_maps.end();) {
      if (it->after_serial <= completed) {
        ready.push_back(std::move(*it));
        it = pending_maps.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& m : ready) {
    MapStatus status = MapStatus::Success;
    if (m.buffer->destroyed || m.buffer->state != BufferImpl::MapState::Pending) {
      status = MapStatus::Aborted;
    } else {
      m.buffer->state = BufferImpl::MapState::Mapped;
    }
    if (m.callback) m.callback(status);
  }
}

}  // namespace detail

// ---- Instance and adapters ---------------------------------------------------

namespace {

int type_rank(DeviceType t) {
  switch (t) {
    case DeviceType::DiscreteGpu: return 0;
    case DeviceType::IntegratedGpu: return 1;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Cpu: return 3;
    case DeviceType::Other: return 4;
  }
  return 4;
}

DeviceType device_type(VkPhysicalDeviceType t) {
  switch (t) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::shared_ptr<AdapterImpl> describe(const std::shared_ptr<InstanceImpl>& instance, VkPhysicalDevice pd) {
  auto a = std::make_shared<AdapterImpl>();
  a->instance = instance;
  a->physical = pd;
  VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
  VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props2.pNext = &driver;
  vkGetPhysicalDeviceProperties2(pd, &props2);
  a->properties = props2.properties;
  const auto& p = a->properties;
  a->info.name = p.deviceName;
  a->info.vendor = p.vendorID;
  a->info.device = p.deviceID;
  a->info.device_type = device_type(p.deviceType);
  a->info.driver = driver.driverName;
  a->info.driver_info = driver.driverInfo;
  a->timestamp_period = p.limits.timestampPeriod;

  std::uint32_t n = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, nullptr);
  std::vector<VkQueueFamilyProperties> families(n);
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, families.data());
  bool timestamps = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
        (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) {
      a->queue_family = i;
      timestamps = families[i].timestampValidBits > 0 && p.limits.timestampComputeAndGraphics;
      break;
    }
  }
  VkPhysicalDeviceFeatures f;
  vkGetPhysicalDeviceFeatures(pd, &f);
  a->features.texture_compression_bc = f.textureCompressionBC == VK_TRUE;
  a->features.timestamp_query = timestamps;
  a->features.timestamp_query_inside_encoders = timestamps;
  a->features.timestamp_query_inside_passes = timestamps;
  a->features.depth_clip_control = f.depthClamp == VK_TRUE;

  const auto& l = p.limits;
  Limits& o = a->limits;
  o.max_texture_dimension_1d = l.maxImageDimension1D;
  o.max_texture_dimension_2d = l.maxImageDimension2D;
  o.max_texture_dimension_3d = l.maxImageDimension3D;
  o.max_texture_array_layers = l.maxImageArrayLayers;
  o.max_bind_groups = std::min<std::uint32_t>(l.maxBoundDescriptorSets, 8);
  o.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
  o.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
  o.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  o.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  o.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
  o.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  o.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  o.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  o.max_storage_buffer_binding_size = l.maxStorageBufferRange;
  o.min_uniform_buffer_offset_alignment = static_cast<std::uint32_t>(std::max<VkDeviceSize>(l.minUniformBufferOffsetAlignment, 256));
  o.min_storage_buffer_offset_alignment = static_cast<std::uint32_t>(std::max<VkDeviceSize>(l.minStorageBufferOffsetAlignment, 256));
  o.max_vertex_buffers = l.maxVertexInputBindings;
  o.max_vertex_attributes = l.maxVertexInputAttributes;
  o.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
  o.max_color_attachments = l.maxColorAttachments;
  o.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
  o.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
  o.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
  o.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
  o.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
  o.max_compute_workgroups_per_dimension = l.maxComputeWorkGroupCount[0];
  o.max_bind_groups_plus_vertex_buffers = o.max_bind_groups + std::min<std::uint32_t>(o.max_vertex_buffers, 24);
  o.max_inter_stage_shader_variables =
      std::min(l.maxVertexOutputComponents, l.maxFragmentInputComponents) / 4;
  // Vulkan has no such limit; every attachment may hold the widest format.
  o.max_color_attachment_bytes_per_sample = o.max_color_attachments * 16;
  VkPhysicalDeviceMaintenance3Properties m3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  p2.pNext = &m3;
  vkGetPhysicalDeviceProperties2(pd, &p2);
  o.max_buffer_size = m3.maxMemoryAllocationSize;
  return a;
}

}  // namespace

Result<Instance> Instance::create(const InstanceOptions& options) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "emberlane";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
  if (options.validation) {
    std::uint32_t n = 0;
    vkEnumerateInstanceLayerProperties(&n, nullptr);
    std::vector<VkLayerProperties> available(n);
    vkEnumerateInstanceLayerProperties(&n, available.data());
    for (const auto& l : available) {
      if (std::strcmp(l.layerName, layers[0]) == 0) {
        info.enabledLayerCount = 1;
        info.ppEnabledLayerNames = layers;
      }
    }
  }
  auto impl = std::make_shared<InstanceImpl>();
  VkResult r = vkCreateInstance(&info, nullptr, &impl->instance);
  if (r != VK_SUCCESS) {
    impl->instance = VK_NULL_HANDLE;
    return Error(rw_core::ErrorKind::Internal, "rw-gpu create instance: " + vk_result_text(r));
  }
  Instance out;
  out.impl_ = std::move(impl);
  return out;
}

std::vector<Adapter> Instance::adapters() const {
  std::uint32_t n = 0;
  vkEnumeratePhysicalDevices(impl_->instance, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(impl_->instance, &n, devices.data());
  std::vector<Adapter> out;
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    if (p.apiVersion < VK_API_VERSION_1_3) continue;  // dynamic rendering and synchronisation2 are needed
    Adapter a;
    a.impl_ = describe(impl_, pd);
    out.push_back(std::move(a));
  }
  std::stable_sort(out.begin(), out.end(), [](const Adapter& x, const Adapter& y) {
    return type_rank(x.info().device_type) < type_rank(y.info().device_type);
  });
  return out;
}

std::optional<Adapter> Instance::request_adapter() const {
  auto all = adapters();
  const char* choice = std::getenv("EMBERLANE_GPU_ADAPTER");
  if (choice != nullptr && *choice != '\0') {
    const std::string wanted = lower(choice);
    if (wanted == "none") return std::nullopt;
    for (auto& a : all)
      if (lower(a.info().name).find(wanted) != std::string::npos) return a;
    return std::nullopt;
  }
  if (all.empty()) return std::nullopt;
  return all.front();
}

const AdapterInfo& Adapter::info() const { return impl_->info; }
const Features& Adapter::features() const { return impl_->features; }
const Limits& Adapter::limits() const { return impl_->limits; }

bool Adapter::format_supported(TextureFormat format) const {
  if (format == TextureFormat::Undefined) return false;
  VkFormatProperties props;
  vkGetPhysicalDeviceFormatProperties(impl_->physical, vk_format(format), &props);
  return props.optimalTilingFeatures != 0;
}

std::vector<std::uint32_t> Adapter::sample_counts(TextureFormat format) const {
  VkImageFormatProperties props{};
  const VkImageUsageFlags usage =
      is_depth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  std::vector<std::uint32_t> out;
  if (vkGetPhysicalDeviceImageFormatProperties(impl_->physical, vk_format(format), VK_IMAGE_TYPE_2D,
                                               VK_IMAGE_TILING_OPTIMAL, usage, 0, &props) != VK_SUCCESS)
    return out;
  for (std::uint32_t n = 1; n <= 64; n <<= 1)
    if (props.sampleCounts & n) out.push_back(n);
  return out;
}

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  const Features& have = impl_->features;
  const Features& want = descriptor.required_features;
  if ((want.texture_compression_bc && !have.texture_compression_bc) || (want.timestamp_query && !have.timestamp_query))
    return Error(rw_core::ErrorKind::Internal, "rw-gpu request_device: a required feature is not available");
  Limits limits = descriptor.required_limits.value_or(Limits{});
  const Limits& max = impl_->limits;
  if (limits.max_texture_dimension_2d > max.max_texture_dimension_2d ||
      limits.max_bind_groups > max.max_bind_groups || limits.max_buffer_size > max.max_buffer_size ||
      limits.max_storage_buffers_per_shader_stage > max.max_storage_buffers_per_shader_stage ||
      limits.max_bind_groups_plus_vertex_buffers > max.max_bind_groups_plus_vertex_buffers ||
      limits.max_inter_stage_shader_variables > max.max_inter_stage_shader_variables ||
      limits.max_color_attachment_bytes_per_sample > max.max_color_attachment_bytes_per_sample)
    return Error(rw_core::ErrorKind::Internal, "rw-gpu request_device: a required limit is above the adapter's");

  float priority = 1.0f;
  VkDeviceQueueCreateInfo q{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  q.queueFamilyIndex = impl_->queue_family;
  q.queueCount = 1;
  q.pQueuePriorities = &priority;

  VkPhysicalDeviceFeatures base{};
  base.textureCompressionBC = want.texture_compression_bc ? VK_TRUE : VK_FALSE;
  VkPhysicalDeviceFeatures supported;
  vkGetPhysicalDeviceFeatures(impl_->physical, &supported);
  base.samplerAnisotropy = supported.samplerAnisotropy;
  base.independentBlend = supported.independentBlend;
  base.sampleRateShading = supported.sampleRateShading;
  base.depthClamp = supported.depthClamp;
  base.depthBiasClamp = supported.depthBiasClamp;
  base.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;
  base.shaderStorageImageWriteWithoutFormat = supported.shaderStorageImageWriteWithoutFormat;
  VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  v13.dynamicRendering = VK_TRUE;
  v13.synchronization2 = VK_TRUE;
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  v12.hostQueryReset = VK_TRUE;
  v12.pNext = &v13;
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &v12;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &q;
  info.pEnabledFeatures = &base;

  auto dev = std::make_shared<DeviceImpl>();
  dev->adapter = impl_;
  dev->features = want;
  dev->limits = limits;
  dev->label = descriptor.label;
  VkResult r = vkCreateDevice(impl_->physical, &info, nullptr, &dev->device);
  if (r != VK_SUCCESS) {
    dev->device = VK_NULL_HANDLE;
    return Error(rw_core::ErrorKind::Internal, "rw-gpu request_device: " + vk_result_text(r));
  }
  vkGetDeviceQueue(dev->device, impl_->queue_family, 0, &dev->queue);
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = impl_->queue_family;
  vkCreateCommandPool(dev->device, &pool, nullptr, &dev->pool);
  Device out;
  out.owner_ = std::make_shared<DeviceOwner>(DeviceOwner{dev});
  out.impl_ = std::move(dev);
  return out;
}

// ---- Device ------------------------------------------------------------------

const Features& Device::features() const { return impl_->features; }
const Limits& Device::limits() const { return impl_->limits; }
const AdapterInfo& Device::adapter_info() const { return impl_->adapter->info; }

Queue Device::queue() const {
  Queue q;
  q.impl_ = impl_;
  return q;
}

bool Device::poll(bool wait) {
  impl_->retire(wait);
  std::lock_guard lock(impl_->mutex);
  return impl_->in_flight.empty();
}

void Device::push_error_scope(ErrorFilter filter) {
  std::lock_guard lock(impl_->mutex);
  impl_->scopes.push_back(ErrorScope{filter, std::nullopt});
}

std::optional<GpuError> Device::pop_error_scope() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->scopes.empty()) return GpuError{ErrorType::Validation, "pop_error_scope without a scope"};
  auto error = std::move(impl_->scopes.back().error);
  impl_->scopes.pop_back();
  return error;
}

void Device::set_uncaptured_error_callback(std::function<void(const GpuError&)> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->on_error = std::move(callback);
}

void Device::set_device_lost_callback(std::function<void(LostReason, const std::string&)> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->on_lost = std::move(callback);
}

AllocatorReport Device::allocator_report() const {
  std::lock_guard lock(impl_->mutex);
  AllocatorReport r;
  for (const auto& [id, rec] : impl_->allocations) r.allocations.push_back(rec);
  r.total_allocated = impl_->total_allocated;
  r.total_reserved = impl_->total_reserved;
  return r;
}

void Device::inject_out_of_memory() {
  std::lock_guard lock(impl_->mutex);
  impl_->inject_oom = true;
}

const char* lost_reason_name(LostReason reason) {
  return reason == LostReason::Destroyed ? "Destroyed" : "Unknown";
}

void Device::inject_device_lost(const std::string& message) { impl_->mark_lost(LostReason::Unknown, message); }

void Device::destroy() {
  vkDeviceWaitIdle(impl_->device);
  impl_->retire(true);
  impl_->mark_lost(LostReason::Destroyed, "the device was destroyed");
}

}  // namespace rw_gpu

namespace rw_gpu::detail {

bool DeviceImpl::run_now(const std::function<void(VkCommandBuffer)>& record) {
  VkCommandBuffer cb = begin_commands();
  if (cb == VK_NULL_HANDLE) return false;
  record(cb);
  vkEndCommandBuffer(cb);
  if (!submit_commands(cb, {})) return false;
  retire(true);
  return true;
}

}  // namespace rw_gpu::detail
