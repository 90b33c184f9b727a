// The same frame as the device layer's benchmark, written straight against
// Vulkan: the reference the layer's overhead is measured by.
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <cstring>
#include <vector>

#include "rw/gpu/glsl.hpp"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

struct Plain {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t family = 0;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties mem{};
  bool ok = false;

  std::uint32_t memory_type(std::uint32_t bits, VkMemoryPropertyFlags flags) const {
    for (std::uint32_t i = 0; i < mem.memoryTypeCount; ++i)
      if ((bits & (1u << i)) && (mem.memoryTypes[i].propertyFlags & flags) == flags) return i;
    return 0;
  }

  Plain() {
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo ii{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ii.pApplicationInfo = &app;
    if (vkCreateInstance(&ii, nullptr, &instance) != VK_SUCCESS) return;
    std::uint32_t n = 1;
    if (vkEnumeratePhysicalDevices(instance, &n, &physical) < 0 || n == 0) return;
    vkGetPhysicalDeviceMemoryProperties(physical, &mem);
    float priority = 1;
    VkDeviceQueueCreateInfo q{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    q.queueFamilyIndex = family;
    q.queueCount = 1;
    q.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    v13.dynamicRendering = VK_TRUE;
    VkDeviceCreateInfo di{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    di.pNext = &v13;
    di.queueCreateInfoCount = 1;
    di.pQueueCreateInfos = &q;
    if (vkCreateDevice(physical, &di, nullptr, &device) != VK_SUCCESS) return;
    vkGetDeviceQueue(device, family, 0, &queue);
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pi.queueFamilyIndex = family;
    vkCreateCommandPool(device, &pi, nullptr, &pool);
    ok = true;
  }

  void buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags flags, VkBuffer& b, VkDeviceMemory& m) {
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bi.size = size;
    bi.usage = usage;
    vkCreateBuffer(device, &bi, nullptr, &b);
    VkMemoryRequirements r;
    vkGetBufferMemoryRequirements(device, b, &r);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = r.size;
    ai.memoryTypeIndex = memory_type(r.memoryTypeBits, flags);
    vkAllocateMemory(device, &ai, nullptr, &m);
    vkBindBufferMemory(device, b, m, 0);
  }

  VkImage image(std::uint32_t samples, VkImageUsageFlags usage, VkDeviceMemory& m) {
    VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = VK_FORMAT_R8G8B8A8_UNORM;
    ci.extent = {kWidth, kHeight, 1};
    ci.mipLevels = ci.arrayLayers = 1;
    ci.samples = static_cast<VkSampleCountFlagBits>(samples);
    ci.usage = usage;
    VkImage img;
    vkCreateImage(device, &ci, nullptr, &img);
    VkMemoryRequirements r;
    vkGetImageMemoryRequirements(device, img, &r);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = r.size;
    ai.memoryTypeIndex = memory_type(r.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    vkAllocateMemory(device, &ai, nullptr, &m);
    vkBindImageMemory(device, img, m, 0);
    return img;
  }

  VkImageView view(VkImage img) {
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = img;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = VK_FORMAT_R8G8B8A8_UNORM;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView v;
    vkCreateImageView(device, &vi, nullptr, &v);
    return v;
  }

  VkShaderModule module(rw_gpu::GlslStage stage, const char* src) {
    auto spirv = rw_gpu::compile_glsl(stage, src).value();
    VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    ci.codeSize = spirv.size() * 4;
    ci.pCode = spirv.data();
    VkShaderModule m;
    vkCreateShaderModule(device, &ci, nullptr, &m);
    return m;
  }
};

void barrier(VkCommandBuffer cb, VkImage img, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
}

void BM_PlainVulkanFrame(benchmark::State& state) {
  static Plain p;
  if (!p.ok) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const auto samples = static_cast<std::uint32_t>(state.range(0));
  constexpr int n = 340;
  std::vector<float> v;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float x0 = -1 + 2.0f * x / n, x1 = -1 + 2.0f * (x + 1) / n;
      const float y0 = -1 + 2.0f * y / n, y1 = -1 + 2.0f * (y + 1) / n;
      const float q[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
      v.insert(v.end(), q, q + 12);
    }
  const auto vertex_count = static_cast<std::uint32_t>(v.size() / 2);
  const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  VkBuffer vb, rb;
  VkDeviceMemory vm, rm, im, mm = VK_NULL_HANDLE;
  p.buffer(v.size() * 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, host, vb, vm);
  void* ptr;
  vkMapMemory(p.device, vm, 0, VK_WHOLE_SIZE, 0, &ptr);
  std::memcpy(ptr, v.data(), v.size() * 4);
  vkUnmapMemory(p.device, vm);
  const std::uint32_t row = (kWidth * 4 + 255) / 256 * 256;
  p.buffer(std::uint64_t{row} * kHeight, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, rb, rm);
  VkImage resolved = p.image(1, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, im);
  VkImage msaa = samples > 1 ? p.image(samples, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, mm) : VK_NULL_HANDLE;
  VkImageView rview = p.view(resolved), mview = samples > 1 ? p.view(msaa) : VK_NULL_HANDLE;

  VkShaderModule vs = p.module(rw_gpu::GlslStage::Vertex, R"(#version 450
layout(location = 0) in vec2 p;
layout(location = 0) out vec2 uv;
void main() { uv = p; gl_Position = vec4(p, 0.5, 1.0); })");
  VkShaderModule fs = p.module(rw_gpu::GlslStage::Fragment, R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 c;
void main() { c = vec4(uv * 0.5 + 0.5, 0.25, 1.0); })");
  VkPipelineLayoutCreateInfo li{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  VkPipelineLayout layout;
  vkCreatePipelineLayout(p.device, &li, nullptr, &layout);
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vs;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = fs;
  stages[1].pName = "main";
  VkVertexInputBindingDescription bind{0, 8, VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attr{0, 0, VK_FORMAT_R32G32_SFLOAT, 0};
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = vi.vertexAttributeDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &bind;
  vi.pVertexAttributeDescriptions = &attr;
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkViewport viewport{0, static_cast<float>(kHeight), kWidth, -static_cast<float>(kHeight), 0, 1};
  VkRect2D scissor{{0, 0}, {kWidth, kHeight}};
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = vp.scissorCount = 1;
  vp.pViewports = &viewport;
  vp.pScissors = &scissor;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(samples);
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = 0xF;
  VkPipelineColorBlendStateCreateInfo cbs{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cbs.attachmentCount = 1;
  cbs.pAttachments = &blend;
  VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = 1;
  ri.pColorAttachmentFormats = &format;
  VkGraphicsPipelineCreateInfo gi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gi.pNext = &ri;
  gi.stageCount = 2;
  gi.pStages = stages;
  gi.pVertexInputState = &vi;
  gi.pInputAssemblyState = &ia;
  gi.pViewportState = &vp;
  gi.pRasterizationState = &rs;
  gi.pMultisampleState = &ms;
  gi.pColorBlendState = &cbs;
  gi.layout = layout;
  VkPipeline pipeline;
  vkCreateGraphicsPipelines(p.device, VK_NULL_HANDLE, 1, &gi, nullptr, &pipeline);

  VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = p.pool;
  cai.commandBufferCount = 1;
  VkCommandBuffer cb;
  vkAllocateCommandBuffers(p.device, &cai, &cb);
  VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  VkFence fence;
  vkCreateFence(p.device, &fi, nullptr, &fence);
  void* mapped;
  vkMapMemory(p.device, rm, 0, VK_WHOLE_SIZE, 0, &mapped);

  for (auto _ : state) {
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(cb, &bi);
    barrier(cb, resolved, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
    if (msaa != VK_NULL_HANDLE) barrier(cb, msaa, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = samples > 1 ? mview : rview;
    color.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = samples > 1 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
    color.clearValue.color = {{0, 0, 0, 1}};
    if (samples > 1) {
      color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
      color.resolveImageView = rview;
      color.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
    }
    VkRenderingInfo rinfo{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rinfo.renderArea = {{0, 0}, {kWidth, kHeight}};
    rinfo.layerCount = 1;
    rinfo.colorAttachmentCount = 1;
    rinfo.pColorAttachments = &color;
    vkCmdBeginRendering(cb, &rinfo);
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    VkDeviceSize off = 0;
    vkCmdBindVertexBuffers(cb, 0, 1, &vb, &off);
    vkCmdDraw(cb, vertex_count, 1, 0, 0);
    vkCmdEndRendering(cb);
    barrier(cb, resolved, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL);
    VkBufferImageCopy copy{};
    copy.bufferRowLength = row / 4;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {kWidth, kHeight, 1};
    vkCmdCopyImageToBuffer(cb, resolved, VK_IMAGE_LAYOUT_GENERAL, rb, 1, &copy);
    vkEndCommandBuffer(cb);
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cb;
    vkQueueSubmit(p.queue, 1, &si, fence);
    vkWaitForFences(p.device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkResetFences(p.device, 1, &fence);
    benchmark::DoNotOptimize(static_cast<volatile std::uint8_t*>(mapped)[0]);
  }
  vkDeviceWaitIdle(p.device);
  vkDestroyFence(p.device, fence, nullptr);
  vkDestroyPipeline(p.device, pipeline, nullptr);
  vkDestroyPipelineLayout(p.device, layout, nullptr);
  vkDestroyShaderModule(p.device, vs, nullptr);
  vkDestroyShaderModule(p.device, fs, nullptr);
  vkDestroyImageView(p.device, rview, nullptr);
  if (mview != VK_NULL_HANDLE) vkDestroyImageView(p.device, mview, nullptr);
  vkDestroyImage(p.device, resolved, nullptr);
  if (msaa != VK_NULL_HANDLE) vkDestroyImage(p.device, msaa, nullptr);
  vkDestroyBuffer(p.device, vb, nullptr);
  vkDestroyBuffer(p.device, rb, nullptr);
  for (VkDeviceMemory m : {vm, rm, im, mm})
    if (m != VK_NULL_HANDLE) vkFreeMemory(p.device, m, nullptr);
}

}  // namespace

BENCHMARK(BM_PlainVulkanFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
