#include <algorithm>
#include <cstring>
#include <set>

#include "impl.hpp"
#include "rw/core/text.hpp"

namespace rw_gpu {

using namespace detail;
using rw_core::cat;

namespace detail {

BufferImpl::~BufferImpl() {
  if (!device || device->device == VK_NULL_HANDLE) return;
  if (mapped_ptr != nullptr) vkUnmapMemory(device->device, memory);
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) device->release(allocation, memory);
}

TextureImpl::~TextureImpl() {
  if (!device || device->device == VK_NULL_HANDLE) return;
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) device->release(allocation, memory);
}

TextureViewImpl::~TextureViewImpl() {
  if (view != VK_NULL_HANDLE) vkDestroyImageView(texture->device->device, view, nullptr);
}

SamplerImpl::~SamplerImpl() {
  if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}

BindGroupLayoutImpl::~BindGroupLayoutImpl() {
  if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}

PipelineLayoutImpl::~PipelineLayoutImpl() {
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}

BindGroupImpl::~BindGroupImpl() {
  if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->device, pool, nullptr);
}

ShaderModuleImpl::~ShaderModuleImpl() {
  if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}

RenderPipelineImpl::~RenderPipelineImpl() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

ComputePipelineImpl::~ComputePipelineImpl() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

QuerySetImpl::~QuerySetImpl() {
  if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(device->device, pool, nullptr);
}

}  // namespace detail

namespace {

std::string label_of(const std::string& label, const char* kind) {
  return label.empty() ? std::string(kind) : cat(kind, " \"", label, "\"");
}

// The sRGB or linear twin of a format, or Undefined.
TextureFormat srgb_twin(TextureFormat f) {
  switch (f) {
    case TextureFormat::Rgba8Unorm: return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8Unorm: return TextureFormat::Bgra8UnormSrgb;
    case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
    case TextureFormat::Bc1RgbaUnorm: return TextureFormat::Bc1RgbaUnormSrgb;
    case TextureFormat::Bc1RgbaUnormSrgb: return TextureFormat::Bc1RgbaUnorm;
    case TextureFormat::Bc2RgbaUnorm: return TextureFormat::Bc2RgbaUnormSrgb;
    case TextureFormat::Bc2RgbaUnormSrgb: return TextureFormat::Bc2RgbaUnorm;
    case TextureFormat::Bc3RgbaUnorm: return TextureFormat::Bc3RgbaUnormSrgb;
    case TextureFormat::Bc3RgbaUnormSrgb: return TextureFormat::Bc3RgbaUnorm;
    case TextureFormat::Bc7RgbaUnorm: return TextureFormat::Bc7RgbaUnormSrgb;
    case TextureFormat::Bc7RgbaUnormSrgb: return TextureFormat::Bc7RgbaUnorm;
    default: return TextureFormat::Undefined;
  }
}

bool renderable(TextureFormat f) {
  return !is_block_compressed(f) && f != TextureFormat::Undefined;
}

}  // namespace

// ---- Buffers -----------------------------------------------------------------

Buffer Device::create_buffer(const BufferDescriptor& d) {
  auto b = std::make_shared<BufferImpl>();
  b->device = impl_;
  b->desc = d;
  Buffer out;
  out.impl_ = b;
  const std::string name = label_of(d.label, "buffer");
  const std::uint32_t u = d.usage;
  if (u == 0) return impl_->validation(cat(name, ": usage is empty")), out;
  if ((u & BufferUsage::MapRead) && (u & ~(BufferUsage::MapRead | BufferUsage::CopyDst)))
    return impl_->validation(cat(name, ": MapRead combines only with CopyDst")), out;
  if ((u & BufferUsage::MapWrite) && (u & ~(BufferUsage::MapWrite | BufferUsage::CopySrc)))
    return impl_->validation(cat(name, ": MapWrite combines only with CopySrc")), out;
  if (d.size > impl_->limits.max_buffer_size)
    return impl_->validation(cat(name, ": size ", d.size, " is above the limit ", impl_->limits.max_buffer_size)), out;
  if (d.mapped_at_creation && d.size % 4 != 0)
    return impl_->validation(cat(name, ": a buffer mapped at creation needs a size that is a multiple of 4")), out;

  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = std::max<std::uint64_t>(d.size, 4);
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (u & BufferUsage::Index) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (u & BufferUsage::Vertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (u & BufferUsage::Uniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (u & (BufferUsage::Storage | BufferUsage::QueryResolve)) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (u & BufferUsage::Indirect) info.usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(impl_->device, &info, nullptr, &b->buffer) != VK_SUCCESS) {
    b->buffer = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(impl_->device, b->buffer, &req);
  const bool mappable = (u & (BufferUsage::MapRead | BufferUsage::MapWrite)) != 0;
  const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  const VkMemoryPropertyFlags want =
      mappable ? ((u & BufferUsage::MapRead) ? host | VK_MEMORY_PROPERTY_HOST_CACHED_BIT : host)
               : static_cast<VkMemoryPropertyFlags>(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  const VkMemoryPropertyFlags fallback = mappable ? host : 0;
  b->allocation = impl_->allocate(req, want, fallback, d.label, false, b->memory);
  if (b->allocation == 0) return out;
  vkBindBufferMemory(impl_->device, b->buffer, b->memory, 0);
  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(impl_->adapter->physical, &props);
  b->host_visible = mappable;
  if (mappable) vkMapMemory(impl_->device, b->memory, 0, VK_WHOLE_SIZE, 0, &b->mapped_ptr);
  b->valid = true;
  if (d.mapped_at_creation) {
    b->state = BufferImpl::MapState::Mapped;
    b->map_offset = 0;
    b->map_size = d.size;
    if (!mappable) b->shadow.assign(d.size, 0);
  }
  return out;
}

std::uint64_t Buffer::size() const { return impl_->desc.size; }
std::uint32_t Buffer::usage() const { return impl_->desc.usage; }
bool Buffer::valid() const { return impl_ && impl_->valid && !impl_->destroyed; }

void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> callback) {
  auto& dev = *impl_->device;
  const std::uint32_t need = mode == MapMode::Read ? BufferUsage::MapRead : BufferUsage::MapWrite;
  std::string problem;
  if (!valid()) problem = "map of an invalid or destroyed buffer";
  else if (!(impl_->desc.usage & need)) problem = "map without the matching Map usage";
  else if (impl_->state != BufferImpl::MapState::Unmapped) problem = "map of a buffer that is mapped or pending";
  else if (offset % 8 != 0 || size % 4 != 0 || offset > impl_->desc.size || size > impl_->desc.size - offset)
    problem = "map range is misaligned or outside the buffer";
  if (!problem.empty()) {
    dev.validation(cat(label_of(impl_->desc.label, "buffer"), ": ", problem));
    if (callback) callback(MapStatus::ValidationError);
    return;
  }
  std::lock_guard lock(dev.mutex);
  impl_->state = BufferImpl::MapState::Pending;
  impl_->map_offset = offset;
  impl_->map_size = size;
  dev.pending_maps.push_back(PendingMap{impl_, dev.submitted, std::move(callback)});
}

std::span<std::uint8_t> Buffer::mapped_range(std::uint64_t offset, std::uint64_t size) {
  if (!valid() || impl_->state != BufferImpl::MapState::Mapped) return {};
  if (offset < impl_->map_offset || offset > impl_->map_offset + impl_->map_size ||
      size > impl_->map_offset + impl_->map_size - offset)
    return {};
  if (!impl_->shadow.empty()) return {impl_->shadow.data() + offset, static_cast<std::size_t>(size)};
  return {static_cast<std::uint8_t*>(impl_->mapped_ptr) + offset, static_cast<std::size_t>(size)};
}

void Buffer::unmap() {
  if (!impl_ || impl_->state == BufferImpl::MapState::Unmapped) return;
  if (!impl_->shadow.empty()) {
    // A device-local buffer mapped at creation: its bytes go up now.
    std::vector<std::uint8_t> data = std::move(impl_->shadow);
    impl_->shadow.clear();
    impl_->state = BufferImpl::MapState::Unmapped;
    Queue q;
    q.impl_ = impl_->device;
    q.write_buffer(*this, 0, data);
    return;
  }
  impl_->state = BufferImpl::MapState::Unmapped;
}

void Buffer::destroy() {
  if (!impl_) return;
  impl_->destroyed = true;
  impl_->state = BufferImpl::MapState::Unmapped;
}

// ---- Textures ----------------------------------------------------------------

Texture Device::create_texture(const TextureDescriptor& d) {
  auto t = std::make_shared<TextureImpl>();
  t->device = impl_;
  t->desc = d;
  Texture out;
  out.impl_ = t;
  const std::string name = label_of(d.label, "texture");
  auto fail = [&](std::string why) {
    impl_->validation(cat(name, ": ", why));
    return out;
  };
  const Limits& lim = impl_->limits;
  if (d.usage == 0) return fail("usage is empty");
  if (d.format == TextureFormat::Undefined) return fail("format is undefined");
  if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0) return fail("a size is 0");
  if (d.dimension == TextureDimension::D2 &&
      (d.size.width > lim.max_texture_dimension_2d || d.size.height > lim.max_texture_dimension_2d ||
       d.size.depth_or_array_layers > lim.max_texture_array_layers))
    return fail("size is above the limits");
  if (d.sample_count != 1 && d.sample_count != 4) return fail("sample count must be 1 or 4");
  if (d.sample_count > 1 && (d.mip_level_count != 1 || d.dimension != TextureDimension::D2 ||
                             d.size.depth_or_array_layers != 1 || !(d.usage & TextureUsage::RenderAttachment) ||
                             (d.usage & TextureUsage::StorageBinding)))
    return fail("a multisampled texture is a single-level 2D render attachment");
  if (is_block_compressed(d.format)) {
    if (!impl_->features.texture_compression_bc) return fail("block-compressed formats need their feature");
    if (d.size.width % 4 != 0 || d.size.height % 4 != 0) return fail("block-compressed size must be a multiple of 4");
    if (d.usage & (TextureUsage::RenderAttachment | TextureUsage::StorageBinding))
      return fail("block-compressed textures cannot be rendered or stored to");
  }
  const std::uint32_t largest = std::max(d.size.width, d.dimension == TextureDimension::D1 ? 1u : d.size.height);
  std::uint32_t max_mips = 1;
  while ((largest >> max_mips) > 0) ++max_mips;
  if (d.mip_level_count == 0 || d.mip_level_count > max_mips) return fail("mip level count is out of range");
  for (auto vf : d.view_formats)
    if (vf != d.format && vf != srgb_twin(d.format)) return fail(cat("view format ", format_name(vf), " is not compatible"));
  if ((d.usage & TextureUsage::RenderAttachment) && !renderable(d.format)) return fail("format is not renderable");

  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = d.dimension == TextureDimension::D1   ? VK_IMAGE_TYPE_1D
                   : d.dimension == TextureDimension::D2 ? VK_IMAGE_TYPE_2D
                                                         : VK_IMAGE_TYPE_3D;
  info.format = vk_format(d.format);
  info.extent = {d.size.width, d.dimension == TextureDimension::D1 ? 1 : d.size.height,
                 d.dimension == TextureDimension::D3 ? d.size.depth_or_array_layers : 1};
  info.mipLevels = d.mip_level_count;
  info.arrayLayers = d.dimension == TextureDimension::D3 ? 1 : d.size.depth_or_array_layers;
  info.samples = vk_samples(d.sample_count);
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (d.usage & TextureUsage::TextureBinding) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (d.usage & TextureUsage::StorageBinding) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (d.usage & TextureUsage::RenderAttachment)
    info.usage |= is_depth(d.format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (!d.view_formats.empty()) info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  if (d.dimension == TextureDimension::D2 && d.size.width == d.size.height && d.size.depth_or_array_layers % 6 == 0 &&
      d.sample_count == 1)
    info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkResult r = vkCreateImage(impl_->device, &info, nullptr, &t->image);
  if (r != VK_SUCCESS) {
    t->image = VK_NULL_HANDLE;
    return fail(cat("the driver refused it: ", vk_result_text(r)));
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(impl_->device, t->image, &req);
  t->allocation = impl_->allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, d.label, true, t->memory);
  if (t->allocation == 0) return out;
  vkBindImageMemory(impl_->device, t->image, t->memory, 0);
  // Every texture lives in the general layout, which every use accepts.
  const VkImageAspectFlags aspect = aspect_of(d.format, TextureAspect::All);
  impl_->run_now([&](VkCommandBuffer cb) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = t->image;
    b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &b);
  });
  t->valid = true;
  return out;
}

const TextureDescriptor& Texture::descriptor() const { return impl_->desc; }
bool Texture::valid() const { return impl_ && impl_->valid && !impl_->destroyed; }
void Texture::destroy() {
  if (impl_) impl_->destroyed = true;
}

TextureView Texture::create_view(const TextureViewDescriptor& d) const {
  auto v = std::make_shared<TextureViewImpl>();
  v->texture = impl_;
  v->desc = d;
  TextureView out;
  out.impl_ = v;
  DeviceImpl& dev = *impl_->device;
  const TextureDescriptor& td = impl_->desc;
  const std::string name = label_of(d.label.empty() ? td.label : d.label, "texture view");
  auto fail = [&](std::string why) {
    dev.validation(cat(name, ": ", why));
    return out;
  };
  if (!valid()) return fail("its texture is invalid");
  TextureFormat format = d.format == TextureFormat::Undefined ? td.format : d.format;
  if (format != td.format &&
      std::find(td.view_formats.begin(), td.view_formats.end(), format) == td.view_formats.end())
    return fail(cat("format ", format_name(format), " is not among the texture's view formats"));
  const std::uint32_t layers = td.dimension == TextureDimension::D3 ? 1 : td.size.depth_or_array_layers;
  ViewDimension dim = d.dimension.value_or(td.dimension == TextureDimension::D1   ? ViewDimension::D1
                                           : td.dimension == TextureDimension::D3 ? ViewDimension::D3
                                           : layers > 1                           ? ViewDimension::D2Array
                                                                                  : ViewDimension::D2);
  const std::uint32_t mips = d.mip_level_count.value_or(td.mip_level_count - std::min(d.base_mip_level, td.mip_level_count));
  const std::uint32_t count = d.array_layer_count.value_or(
      dim == ViewDimension::D2 || dim == ViewDimension::D1 || dim == ViewDimension::D3
          ? 1
          : (dim == ViewDimension::Cube ? 6 : layers - std::min(d.base_array_layer, layers)));
  if (mips == 0 || d.base_mip_level + mips > td.mip_level_count) return fail("mip range is outside the texture");
  if (count == 0 || d.base_array_layer + count > layers) return fail("layer range is outside the texture");
  if (dim == ViewDimension::Cube && count != 6) return fail("a cube view has 6 layers");
  if (dim == ViewDimension::CubeArray && count % 6 != 0) return fail("a cube array view has a multiple of 6 layers");
  if ((dim == ViewDimension::Cube || dim == ViewDimension::CubeArray) && td.size.width != td.size.height)
    return fail("a cube view needs square faces");
  if (dim == ViewDimension::D2 && count != 1) return fail("a 2D view has one layer");
  if (d.aspect != TextureAspect::All && !is_depth(td.format)) return fail("aspect does not exist in the format");

  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = impl_->image;
  switch (dim) {
    case ViewDimension::D1: info.viewType = VK_IMAGE_VIEW_TYPE_1D; break;
    case ViewDimension::D2: info.viewType = VK_IMAGE_VIEW_TYPE_2D; break;
    case ViewDimension::D2Array: info.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY; break;
    case ViewDimension::Cube: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE; break;
    case ViewDimension::CubeArray: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE_ARRAY; break;
    case ViewDimension::D3: info.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
  }
  info.format = vk_format(format);
  info.subresourceRange = {aspect_of(td.format, d.aspect), d.base_mip_level, mips, d.base_array_layer, count};
  if (vkCreateImageView(dev.device, &info, nullptr, &v->view) != VK_SUCCESS) {
    v->view = VK_NULL_HANDLE;
    return fail("the driver refused it");
  }
  v->desc.format = format;
  v->dimension = dim;
  v->mip_count = mips;
  v->layer_count = count;
  v->valid = true;
  return out;
}

bool TextureView::valid() const { return impl_ && impl_->valid && impl_->texture->valid && !impl_->texture->destroyed; }

// ---- Samplers ----------------------------------------------------------------

Sampler Device::create_sampler(const SamplerDescriptor& d) {
  auto s = std::make_shared<SamplerImpl>();
  s->device = impl_;
  s->desc = d;
  Sampler out;
  out.impl_ = s;
  const std::string name = label_of(d.label, "sampler");
  if (d.lod_min_clamp < 0 || d.lod_max_clamp < d.lod_min_clamp)
    return impl_->validation(cat(name, ": LOD clamps are out of order")), out;
  if (d.max_anisotropy < 1) return impl_->validation(cat(name, ": anisotropy is below 1")), out;
  if (d.max_anisotropy > 1 &&
      (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear || d.mipmap_filter != FilterMode::Linear))
    return impl_->validation(cat(name, ": anisotropic filtering needs linear filters")), out;
  auto addr = [](AddressMode m) {
    return m == AddressMode::Repeat         ? VK_SAMPLER_ADDRESS_MODE_REPEAT
           : m == AddressMode::MirrorRepeat ? VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT
                                            : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  };
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = d.mag_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.minFilter = d.min_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.mipmapMode = d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = addr(d.address_mode_u);
  info.addressModeV = addr(d.address_mode_v);
  info.addressModeW = addr(d.address_mode_w);
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  VkPhysicalDeviceFeatures f;
  vkGetPhysicalDeviceFeatures(impl_->adapter->physical, &f);
  if (d.max_anisotropy > 1 && f.samplerAnisotropy) {
    info.anisotropyEnable = VK_TRUE;
    info.maxAnisotropy = std::min<float>(d.max_anisotropy, impl_->adapter->properties.limits.maxSamplerAnisotropy);
  }
  if (d.compare != CompareFunction::Undefined) {
    info.compareEnable = VK_TRUE;
    info.compareOp = vk_compare(d.compare);
  }
  if (vkCreateSampler(impl_->device, &info, nullptr, &s->sampler) != VK_SUCCESS) {
    s->sampler = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  s->valid = true;
  return out;
}

bool Sampler::valid() const { return impl_ && impl_->valid; }

// ---- Bind group layouts, pipeline layouts, bind groups -----------------------

namespace {
VkShaderStageFlags vk_stages(std::uint32_t v) {
  VkShaderStageFlags out = 0;
  if (v & ShaderStage::Vertex) out |= VK_SHADER_STAGE_VERTEX_BIT;
  if (v & ShaderStage::Fragment) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (v & ShaderStage::Compute) out |= VK_SHADER_STAGE_COMPUTE_BIT;
  return out;
}

VkDescriptorType descriptor_type(const BindGroupLayoutEntry& e) {
  if (e.buffer) {
    if (e.buffer->type == BufferBindingType::Uniform)
      return e.buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    return e.buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  if (e.sampler) return VK_DESCRIPTOR_TYPE_SAMPLER;
  if (e.texture) return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
}

// What the shaders of the pipelines made with the layout read through a
// buffer binding, if any has been made.
std::optional<BufferBindingMinimum> shader_minimum(DeviceImpl& device, const BindGroupLayoutImpl& layout,
                                                   std::uint32_t binding) {
  std::lock_guard<std::recursive_mutex> lock(device.mutex);
  auto it = layout.shader_minimums.find(binding);
  if (it == layout.shader_minimums.end()) return std::nullopt;
  return it->second;
}
}  // namespace

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) {
  auto l = std::make_shared<BindGroupLayoutImpl>();
  l->device = impl_;
  l->desc = d;
  BindGroupLayout out;
  out.impl_ = l;
  const std::string name = label_of(d.label, "bind group layout");
  std::set<std::uint32_t> seen;
  std::uint32_t dyn_uniform = 0, dyn_storage = 0;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const auto& e : d.entries) {
    const int kinds = e.buffer.has_value() + e.sampler.has_value() + e.texture.has_value() + e.storage_texture.has_value();
    if (kinds != 1) return impl_->validation(cat(name, ": binding ", e.binding, " must have exactly one type")), out;
    if (!seen.insert(e.binding).second)
      return impl_->validation(cat(name, ": binding ", e.binding, " is used twice")), out;
    if (e.binding >= impl_->limits.max_bindings_per_bind_group)
      return impl_->validation(cat(name, ": binding ", e.binding, " is above the limit")), out;
    if ((e.visibility & ShaderStage::Vertex) &&
        ((e.buffer && e.buffer->type == BufferBindingType::Storage) ||
         (e.storage_texture && e.storage_texture->access != StorageAccess::ReadOnly)))
      return impl_->validation(cat(name, ": binding ", e.binding, " is writable in the vertex stage")), out;
    if (e.texture && e.texture->multisampled && e.texture->view_dimension != ViewDimension::D2)
      return impl_->validation(cat(name, ": binding ", e.binding, " is multisampled but not 2D")), out;
    if (e.buffer && e.buffer->has_dynamic_offset) {
      ++l->dynamic_count;
      (e.buffer->type == BufferBindingType::Uniform ? dyn_uniform : dyn_storage)++;
    }
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e);
    b.descriptorCount = 1;
    b.stageFlags = vk_stages(e.visibility);
    bindings.push_back(b);
  }
  if (dyn_uniform > impl_->limits.max_dynamic_uniform_buffers_per_pipeline_layout ||
      dyn_storage > impl_->limits.max_dynamic_storage_buffers_per_pipeline_layout)
    return impl_->validation(cat(name, ": too many dynamic buffers")), out;
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (vkCreateDescriptorSetLayout(impl_->device, &info, nullptr, &l->layout) != VK_SUCCESS) {
    l->layout = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  l->valid = true;
  return out;
}

bool BindGroupLayout::valid() const { return impl_ && impl_->valid; }

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) {
  auto p = std::make_shared<PipelineLayoutImpl>();
  p->device = impl_;
  PipelineLayout out;
  out.impl_ = p;
  const std::string name = label_of(d.label, "pipeline layout");
  if (d.bind_group_layouts.size() > impl_->limits.max_bind_groups)
    return impl_->validation(cat(name, ": more bind groups than the limit ", impl_->limits.max_bind_groups)), out;
  std::vector<VkDescriptorSetLayout> sets;
  for (const auto& g : d.bind_group_layouts) {
    if (!g.valid()) return impl_->validation(cat(name, ": a bind group layout is invalid")), out;
    p->groups.push_back(g.impl_);
    sets.push_back(g.impl_->layout);
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  if (vkCreatePipelineLayout(impl_->device, &info, nullptr, &p->layout) != VK_SUCCESS) {
    p->layout = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  p->valid = true;
  return out;
}

bool PipelineLayout::valid() const { return impl_ && impl_->valid; }

BindGroup Device::create_bind_group(const BindGroupDescriptor& d) {
  auto g = std::make_shared<BindGroupImpl>();
  g->device = impl_;
  g->layout = d.layout.impl_;
  BindGroup out;
  out.impl_ = g;
  const std::string name = label_of(d.label, "bind group");
  auto fail = [&](std::string why) {
    impl_->validation(cat(name, ": ", why));
    return out;
  };
  if (!d.layout.valid()) return fail("its layout is invalid");
  const auto& layout_entries = d.layout.impl_->desc.entries;
  if (d.entries.size() != layout_entries.size()) return fail("entries do not match the layout's bindings");

  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorBufferInfo> buffer_infos(d.entries.size());
  std::vector<VkDescriptorImageInfo> image_infos(d.entries.size());
  std::vector<VkDescriptorPoolSize> sizes;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const BindGroupEntry& e = d.entries[i];
    auto le = std::find_if(layout_entries.begin(), layout_entries.end(),
                           [&](const BindGroupLayoutEntry& x) { return x.binding == e.binding; });
    if (le == layout_entries.end()) return fail(cat("binding ", e.binding, " is not in the layout"));
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    w.descriptorType = descriptor_type(*le);
    if (le->buffer) {
      if (!e.buffer.valid()) return fail(cat("binding ", e.binding, " needs a valid buffer"));
      const bool uniform = le->buffer->type == BufferBindingType::Uniform;
      if (!(e.buffer.usage() & (uniform ? BufferUsage::Uniform : BufferUsage::Storage)))
        return fail(cat("binding ", e.binding, ": the buffer lacks the ", uniform ? "Uniform" : "Storage", " usage"));
      const std::uint32_t align = uniform ? impl_->limits.min_uniform_buffer_offset_alignment
                                          : impl_->limits.min_storage_buffer_offset_alignment;
      if (e.offset % align != 0) return fail(cat("binding ", e.binding, ": offset is not a multiple of ", align));
      if (e.offset > e.buffer.size()) return fail(cat("binding ", e.binding, ": offset is past the buffer"));
      const std::uint64_t size = e.size.value_or(e.buffer.size() - e.offset);
      if (size == 0 || size > e.buffer.size() - e.offset)
        return fail(cat("binding ", e.binding, ": range is empty or outside the buffer"));
      const std::uint64_t max = uniform ? impl_->limits.max_uniform_buffer_binding_size
                                        : impl_->limits.max_storage_buffer_binding_size;
      if (size > max) return fail(cat("binding ", e.binding, ": range of ", size, " bytes is above the limit"));
      if (size < le->buffer->min_binding_size) return fail(cat("binding ", e.binding, ": range is below the minimum"));
      if (auto need = shader_minimum(*impl_, *d.layout.impl_, e.binding); need && size < need->size)
        return fail(cat("binding ", e.binding, " (\"", need->name, "\"): range of ", size, " bytes is below the ",
                        need->size, " bytes the shader reads"));
      g->buffer_ranges[e.binding] = size;
      buffer_infos[i] = {e.buffer.impl_->buffer, e.offset, size};
      w.pBufferInfo = &buffer_infos[i];
      g->resources.push_back(e.buffer.impl_);
      g->buffers.push_back(e.buffer.impl_);
    } else if (le->sampler) {
      if (!e.sampler.valid()) return fail(cat("binding ", e.binding, " needs a valid sampler"));
      const bool comparison = e.sampler.impl_->desc.compare != CompareFunction::Undefined;
      if (comparison != (le->sampler->type == SamplerBindingType::Comparison))
        return fail(cat("binding ", e.binding, ": the sampler's comparison does not match the layout"));
      image_infos[i].sampler = e.sampler.impl_->sampler;
      w.pImageInfo = &image_infos[i];
      g->resources.push_back(e.sampler.impl_);
    } else {
      if (!e.texture_view.valid()) return fail(cat("binding ", e.binding, " needs a valid texture view"));
      const auto& view = *e.texture_view.impl_;
      const auto& td = view.texture->desc;
      if (le->texture) {
        if (!(td.usage & TextureUsage::TextureBinding)) return fail(cat("binding ", e.binding, ": the texture lacks TextureBinding"));
        if (view.dimension != le->texture->view_dimension)
          return fail(cat("binding ", e.binding, ": the view's dimension does not match the layout"));
        if ((td.sample_count > 1) != le->texture->multisampled)
          return fail(cat("binding ", e.binding, ": multisampling does not match the layout"));
        const bool depth_view = is_depth(view.desc.format) && view.desc.aspect != TextureAspect::StencilOnly;
        const auto st = le->texture->sample_type;
        const bool ok = depth_view ? (st == TextureSampleType::Depth || st == TextureSampleType::UnfilterableFloat)
                        : is_uint(view.desc.format) ? st == TextureSampleType::Uint
                                                                     : (st == TextureSampleType::Float ||
                                                                        st == TextureSampleType::UnfilterableFloat);
        if (!ok) return fail(cat("binding ", e.binding, ": the view's sample type does not match the layout"));
      } else {
        if (!(td.usage & TextureUsage::StorageBinding)) return fail(cat("binding ", e.binding, ": the texture lacks StorageBinding"));
        if (view.desc.format != le->storage_texture->format)
          return fail(cat("binding ", e.binding, ": the view's format does not match the layout"));
        if (view.mip_count != 1) return fail(cat("binding ", e.binding, ": a storage view has one mip level"));
      }
      image_infos[i].imageView = view.view;
      image_infos[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
      w.pImageInfo = &image_infos[i];
      g->resources.push_back(e.texture_view.impl_);
    }
    writes.push_back(w);
    auto it = std::find_if(sizes.begin(), sizes.end(), [&](const VkDescriptorPoolSize& s) { return s.type == w.descriptorType; });
    if (it == sizes.end()) {
      sizes.push_back({w.descriptorType, 1});
    } else {
      ++it->descriptorCount;
    }
  }
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = 1;
  pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  pool.pPoolSizes = sizes.data();
  if (sizes.empty()) {
    static const VkDescriptorPoolSize dummy{VK_DESCRIPTOR_TYPE_SAMPLER, 1};
    pool.poolSizeCount = 1;
    pool.pPoolSizes = &dummy;
  }
  if (vkCreateDescriptorPool(impl_->device, &pool, nullptr, &g->pool) != VK_SUCCESS) {
    g->pool = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = g->pool;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &d.layout.impl_->layout;
  if (vkAllocateDescriptorSets(impl_->device, &alloc, &g->set) != VK_SUCCESS) {
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  for (auto& w : writes) w.dstSet = g->set;
  vkUpdateDescriptorSets(impl_->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  g->valid = true;
  return out;
}

bool BindGroup::valid() const { return impl_ && impl_->valid; }

// ---- Shaders, pipelines, query sets ------------------------------------------

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) {
  auto m = std::make_shared<ShaderModuleImpl>();
  m->device = impl_;
  ShaderModule out;
  out.impl_ = m;
  if (d.spirv.empty() || d.spirv[0] != 0x07230203u)
    return impl_->validation(cat(label_of(d.label, "shader module"), ": not SPIR-V")), out;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = d.spirv.size() * 4;
  info.pCode = d.spirv.data();
  m->overrides = d.overrides;
  m->specialize = d.specialize;
  m->buffer_minimums = d.buffer_minimums;
  m->inter_stage_variables = d.inter_stage_variables;
  if (vkCreateShaderModule(impl_->device, &info, nullptr, &m->module) != VK_SUCCESS) {
    m->module = VK_NULL_HANDLE;
    return impl_->validation(cat(label_of(d.label, "shader module"), ": the driver refused it")), out;
  }
  m->valid = true;
  return out;
}

bool ShaderModule::valid() const { return impl_ && impl_->valid; }

QuerySet Device::create_query_set(const QuerySetDescriptor& d) {
  auto q = std::make_shared<QuerySetImpl>();
  q->device = impl_;
  q->count = d.count;
  QuerySet out;
  out.impl_ = q;
  const std::string name = label_of(d.label, "query set");
  if (!impl_->features.timestamp_query) return impl_->validation(cat(name, ": timestamp queries need their feature")), out;
  if (d.count == 0 || d.count > 4096) return impl_->validation(cat(name, ": count must be 1 to 4096")), out;
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = d.count;
  if (vkCreateQueryPool(impl_->device, &info, nullptr, &q->pool) != VK_SUCCESS) {
    q->pool = VK_NULL_HANDLE;
    impl_->report(ErrorType::OutOfMemory, cat(name, ": could not be created"));
    return out;
  }
  vkResetQueryPool(impl_->device, q->pool, 0, d.count);
  q->valid = true;
  return out;
}

bool QuerySet::valid() const { return impl_ && impl_->valid; }
std::uint32_t QuerySet::count() const { return impl_ ? impl_->count : 0; }

}  // namespace rw_gpu
