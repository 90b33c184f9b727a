#include <algorithm>
#include <cstring>

#include "impl.hpp"
#include "rw/core/text.hpp"

namespace rw_gpu {

using namespace detail;
using rw_core::cat;

namespace detail {

EncoderImpl::~EncoderImpl() {
  if (commands != VK_NULL_HANDLE) {
    std::lock_guard lock(device->mutex);
    vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
  }
}

CommandBufferImpl::~CommandBufferImpl() {
  if (commands != VK_NULL_HANDLE && !submitted) {
    std::lock_guard lock(device->mutex);
    vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
  }
}

void EncoderImpl::fail(std::string message) {
  valid = false;
  device->validation(std::move(message));
}

// Everything before is visible to everything after: correct first.
void EncoderImpl::barrier() {
  VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0,
                       nullptr, 0, nullptr);
}

}  // namespace detail

namespace {

bool outside_pass(EncoderImpl& e, const char* what) {
  if (e.finished) {
    e.fail(cat(what, " on a finished encoder"));
    return false;
  }
  if (e.pass != EncoderImpl::Pass::None) {
    e.fail(cat(what, " while a pass is open"));
    return false;
  }
  return e.valid;
}

bool in_pass(EncoderImpl& e, EncoderImpl::Pass kind, std::size_t serial, const char* what) {
  if (e.pass != kind || e.pass_serial != serial) {
    e.fail(cat(what, " on a pass that is not open"));
    return false;
  }
  return e.valid;
}

Extent3D mip_extent(const TextureDescriptor& d, std::uint32_t mip) {
  Extent3D e = d.size;
  e.width = std::max(1u, e.width >> mip);
  if (d.dimension != TextureDimension::D1) e.height = std::max(1u, e.height >> mip);
  if (d.dimension == TextureDimension::D3) e.depth_or_array_layers = std::max(1u, e.depth_or_array_layers >> mip);
  return e;
}

// Checks a texel copy between a buffer layout and a texture region; the
// problem, or empty.
std::string check_texture_copy(const TexelCopyTextureInfo& t, const Extent3D& size, std::uint64_t buffer_size,
                               std::uint64_t offset, std::uint32_t bytes_per_row, std::uint32_t rows_per_image,
                               bool encoder_copy, std::uint32_t usage_needed) {
  if (!t.texture.valid()) return "the texture is invalid";
  const auto& d = t.texture.descriptor();
  if (!(d.usage & usage_needed)) return "the texture lacks the copy usage";
  if (d.sample_count != 1) return "a multisampled texture cannot be copied";
  if (t.mip_level >= d.mip_level_count) return "mip level is outside the texture";
  const Extent3D m = mip_extent(d, t.mip_level);
  const std::uint32_t bs = block_size(d.format);
  // Block-compressed mips round up to whole blocks.
  const std::uint32_t mw = (m.width + bs - 1) / bs * bs, mh = (m.height + bs - 1) / bs * bs;
  if (t.origin.x + static_cast<std::uint64_t>(size.width) > mw ||
      t.origin.y + static_cast<std::uint64_t>(size.height) > mh ||
      t.origin.z + static_cast<std::uint64_t>(size.depth_or_array_layers) > m.depth_or_array_layers)
    return "the copy region is outside the texture";
  if (t.origin.x % bs || t.origin.y % bs || size.width % bs || size.height % bs)
    return "the copy region is not aligned to the format's blocks";
  if (is_depth(d.format) && t.aspect == TextureAspect::All && has_stencil(d.format))
    return "a depth-stencil copy names one aspect";
  const std::uint32_t bytes = block_bytes(d.format);
  if (offset % bytes != 0) return "the buffer offset is not a multiple of the texel block size";
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(size.width / bs) * bytes;
  const std::uint32_t rows = size.height / bs;
  if (encoder_copy && bytes_per_row % kCopyBytesPerRowAlignment != 0)
    return cat("bytes_per_row ", bytes_per_row, " is not a multiple of 256");
  if ((rows > 1 || size.depth_or_array_layers > 1) && bytes_per_row < row_bytes)
    return "bytes_per_row is smaller than a row";
  const std::uint32_t image_rows = rows_per_image == 0 ? rows : rows_per_image;
  if (size.depth_or_array_layers > 1 && image_rows < rows) return "rows_per_image is smaller than the copy";
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return {};
  const std::uint64_t stride = bytes_per_row == 0 ? row_bytes : bytes_per_row;
  const std::uint64_t needed = stride * image_rows * (size.depth_or_array_layers - 1) + stride * (rows - 1) + row_bytes;
  if (offset > buffer_size || needed > buffer_size - offset) return "the buffer is too small for the copy";
  return {};
}

VkBufferImageCopy image_copy(const TexelCopyTextureInfo& t, const Extent3D& size, std::uint64_t offset,
                             std::uint32_t bytes_per_row, std::uint32_t rows_per_image) {
  const auto& d = t.texture.descriptor();
  const std::uint32_t bs = block_size(d.format), bytes = block_bytes(d.format);
  VkBufferImageCopy c{};
  c.bufferOffset = offset;
  c.bufferRowLength = bytes_per_row == 0 ? 0 : bytes_per_row / bytes * bs;
  c.bufferImageHeight = rows_per_image == 0 ? 0 : rows_per_image * bs;
  const bool d3 = d.dimension == TextureDimension::D3;
  c.imageSubresource = {aspect_of(d.format, t.aspect == TextureAspect::All && is_depth(d.format)
                                                ? TextureAspect::DepthOnly
                                                : t.aspect),
                        t.mip_level, d3 ? 0 : t.origin.z, d3 ? 1 : size.depth_or_array_layers};
  c.imageOffset = {static_cast<std::int32_t>(t.origin.x), static_cast<std::int32_t>(t.origin.y),
                   static_cast<std::int32_t>(d3 ? t.origin.z : 0)};
  c.imageExtent = {size.width, size.height, d3 ? size.depth_or_array_layers : 1};
  return c;
}

}  // namespace

CommandEncoder Device::create_command_encoder(const std::string& label) {
  auto e = std::make_shared<EncoderImpl>();
  e->device = impl_;
  (void)label;
  CommandEncoder out;
  out.impl_ = e;
  e->commands = impl_->begin_commands();
  if (e->commands == VK_NULL_HANDLE) {
    e->valid = false;
    impl_->report(ErrorType::OutOfMemory, "command encoder could not be created");
  }
  return out;
}

// ---- Copies --------------------------------------------------------------------

void CommandEncoder::copy_buffer_to_buffer(const Buffer& src, std::uint64_t src_offset, const Buffer& dst,
                                           std::uint64_t dst_offset, std::uint64_t size) {
  auto& e = *impl_;
  if (!outside_pass(e, "copy_buffer_to_buffer")) return;
  if (!src.valid() || !dst.valid()) return e.fail("copy_buffer_to_buffer: a buffer is invalid");
  if (!(src.usage() & BufferUsage::CopySrc) || !(dst.usage() & BufferUsage::CopyDst))
    return e.fail("copy_buffer_to_buffer: the buffers lack CopySrc or CopyDst");
  if (size % 4 || src_offset % 4 || dst_offset % 4) return e.fail("copy_buffer_to_buffer: offsets and size are multiples of 4");
  if (src_offset > src.size() || size > src.size() - src_offset || dst_offset > dst.size() || size > dst.size() - dst_offset)
    return e.fail("copy_buffer_to_buffer: the range is outside a buffer");
  if (src.impl_ == dst.impl_) return e.fail("copy_buffer_to_buffer: source and destination are one buffer");
  if (size == 0) return;
  e.barrier();
  VkBufferCopy c{src_offset, dst_offset, size};
  vkCmdCopyBuffer(e.commands, src.impl_->buffer, dst.impl_->buffer, 1, &c);
  e.keep(src.impl_);
  e.keep(dst.impl_);
  e.used_buffers.push_back(src.impl_);
  e.used_buffers.push_back(dst.impl_);
}

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& src, const TexelCopyTextureInfo& dst,
                                            const Extent3D& size) {
  auto& e = *impl_;
  if (!outside_pass(e, "copy_buffer_to_texture")) return;
  if (!src.buffer.valid() || !(src.buffer.usage() & BufferUsage::CopySrc))
    return e.fail("copy_buffer_to_texture: the buffer is invalid or lacks CopySrc");
  auto problem = check_texture_copy(dst, size, src.buffer.size(), src.offset, src.bytes_per_row, src.rows_per_image,
                                    true, TextureUsage::CopyDst);
  if (!problem.empty()) return e.fail("copy_buffer_to_texture: " + problem);
  e.barrier();
  auto c = image_copy(dst, size, src.offset, src.bytes_per_row, src.rows_per_image);
  vkCmdCopyBufferToImage(e.commands, src.buffer.impl_->buffer, dst.texture.impl_->image, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  e.keep(src.buffer.impl_);
  e.keep(dst.texture.impl_);
  e.used_buffers.push_back(src.buffer.impl_);
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& src, const TexelCopyBufferInfo& dst,
                                            const Extent3D& size) {
  auto& e = *impl_;
  if (!outside_pass(e, "copy_texture_to_buffer")) return;
  if (!dst.buffer.valid() || !(dst.buffer.usage() & BufferUsage::CopyDst))
    return e.fail("copy_texture_to_buffer: the buffer is invalid or lacks CopyDst");
  auto problem = check_texture_copy(src, size, dst.buffer.size(), dst.offset, dst.bytes_per_row, dst.rows_per_image,
                                    true, TextureUsage::CopySrc);
  if (!problem.empty()) return e.fail("copy_texture_to_buffer: " + problem);
  e.barrier();
  auto c = image_copy(src, size, dst.offset, dst.bytes_per_row, dst.rows_per_image);
  vkCmdCopyImageToBuffer(e.commands, src.texture.impl_->image, VK_IMAGE_LAYOUT_GENERAL, dst.buffer.impl_->buffer, 1, &c);
  e.keep(src.texture.impl_);
  e.keep(dst.buffer.impl_);
  e.used_buffers.push_back(dst.buffer.impl_);
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& src, const TexelCopyTextureInfo& dst,
                                             const Extent3D& size) {
  auto& e = *impl_;
  if (!outside_pass(e, "copy_texture_to_texture")) return;
  if (!src.texture.valid() || !dst.texture.valid()) return e.fail("copy_texture_to_texture: a texture is invalid");
  const auto& sd = src.texture.descriptor();
  const auto& dd = dst.texture.descriptor();
  if (sd.format != dd.format)
    return e.fail("copy_texture_to_texture: the formats differ");
  auto p1 = check_texture_copy(src, size, UINT64_MAX, 0, 0, 0, false, TextureUsage::CopySrc);
  auto p2 = check_texture_copy(dst, size, UINT64_MAX, 0, 0, 0, false, TextureUsage::CopyDst);
  if (!p1.empty() || !p2.empty()) return e.fail("copy_texture_to_texture: " + (p1.empty() ? p2 : p1));
  e.barrier();
  VkImageCopy c{};
  auto a = image_copy(src, size, 0, 0, 0);
  auto b = image_copy(dst, size, 0, 0, 0);
  c.srcSubresource = a.imageSubresource;
  c.srcOffset = a.imageOffset;
  c.dstSubresource = b.imageSubresource;
  c.dstOffset = b.imageOffset;
  c.extent = a.imageExtent;
  vkCmdCopyImage(e.commands, src.texture.impl_->image, VK_IMAGE_LAYOUT_GENERAL, dst.texture.impl_->image,
                 VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  e.keep(src.texture.impl_);
  e.keep(dst.texture.impl_);
}

void CommandEncoder::clear_buffer(const Buffer& buffer, std::uint64_t offset, std::optional<std::uint64_t> size) {
  auto& e = *impl_;
  if (!outside_pass(e, "clear_buffer")) return;
  if (!buffer.valid() || !(buffer.usage() & BufferUsage::CopyDst)) return e.fail("clear_buffer: invalid or lacks CopyDst");
  const std::uint64_t n = size.value_or(buffer.size() - std::min(offset, buffer.size()));
  if (offset % 4 || n % 4 || offset > buffer.size() || n > buffer.size() - offset)
    return e.fail("clear_buffer: range is misaligned or outside the buffer");
  if (n == 0) return;
  e.barrier();
  vkCmdFillBuffer(e.commands, buffer.impl_->buffer, offset, n, 0);
  e.keep(buffer.impl_);
  e.used_buffers.push_back(buffer.impl_);
}

void CommandEncoder::write_timestamp(const QuerySet& set, std::uint32_t index) {
  auto& e = *impl_;
  if (!outside_pass(e, "write_timestamp")) return;
  if (!e.device->features.timestamp_query_inside_encoders) return e.fail("write_timestamp: needs its feature");
  if (!set.valid() || index >= set.count()) return e.fail("write_timestamp: invalid set or index");
  e.barrier();
  vkCmdResetQueryPool(e.commands, set.impl_->pool, index, 1);
  vkCmdWriteTimestamp(e.commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, set.impl_->pool, index);
  e.keep(set.impl_);
}

void CommandEncoder::resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count, const Buffer& dst,
                                       std::uint64_t offset) {
  auto& e = *impl_;
  if (!outside_pass(e, "resolve_query_set")) return;
  if (!set.valid() || first > set.count() || count > set.count() - first)
    return e.fail("resolve_query_set: the range is outside the set");
  if (!dst.valid() || !(dst.usage() & BufferUsage::QueryResolve)) return e.fail("resolve_query_set: the buffer lacks QueryResolve");
  if (offset % 256 != 0 || offset > dst.size() || count * 8ull > dst.size() - offset)
    return e.fail("resolve_query_set: the destination is misaligned or too small");
  e.barrier();
  vkCmdCopyQueryPoolResults(e.commands, set.impl_->pool, first, count, dst.impl_->buffer, offset, 8,
                            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  e.keep(set.impl_);
  e.keep(dst.impl_);
  e.used_buffers.push_back(dst.impl_);
}

// ---- Render passes -------------------------------------------------------------

RenderPassEncoder CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
  auto& e = *impl_;
  RenderPassEncoder out;
  out.impl_ = impl_;
  const bool open = outside_pass(e, "begin_render_pass");
  e.pass = EncoderImpl::Pass::Render;
  out.pass_ = ++e.pass_serial;
  e.render_pipeline.reset();
  e.bound_groups.clear();
  e.dynamic_offsets.clear();
  e.vertex_slots = 0;
  e.has_index = false;
  e.index_limit = 0;
  e.pass_color_formats.clear();
  e.pass_depth_format = TextureFormat::Undefined;
  e.pass_timestamps = d.timestamp_writes;
  if (!open) return out;

  const std::string name = d.label.empty() ? "render pass" : cat("render pass \"", d.label, "\"");
  auto fail = [&](std::string why) {
    e.fail(cat(name, ": ", why));
    return out;
  };
  if (d.color_attachments.empty() && !d.depth_stencil_attachment) return fail("it has no attachments");
  if (d.color_attachments.size() > e.device->limits.max_color_attachments) return fail("too many colour attachments");
  std::optional<Extent3D> size;
  std::uint32_t samples = 0;
  std::vector<VkRenderingAttachmentInfo> colors;
  auto check_view = [&](const TextureView& v, const char* what) -> std::string {
    if (!v.valid()) return cat(what, " is invalid");
    const auto& vi = *v.impl_;
    const auto& td = vi.texture->desc;
    if (!(td.usage & TextureUsage::RenderAttachment)) return cat(what, " lacks RenderAttachment");
    if (vi.mip_count != 1 || vi.layer_count != 1) return cat(what, " must be one mip level and one layer");
    const Extent3D m = mip_extent(td, vi.desc.base_mip_level);
    const Extent3D here{m.width, m.height, 1};
    if (size && !(*size == here)) return cat(what, " differs in size from the other attachments");
    size = here;
    if (samples != 0 && samples != td.sample_count) return cat(what, " differs in sample count");
    samples = td.sample_count;
    return {};
  };
  for (std::size_t i = 0; i < d.color_attachments.size(); ++i) {
    const auto& a = d.color_attachments[i];
    if (auto p = check_view(a.view, "a colour attachment"); !p.empty()) return fail(p);
    const auto& vi = *a.view.impl_;
    if (is_depth(vi.desc.format)) return fail("a colour attachment has a depth format");
    VkRenderingAttachmentInfo info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    info.imageView = vi.view;
    info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    info.loadOp = a.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp = a.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Integer targets clear to the value's whole part, held within u32.
    const auto clear_uint = [](double v) {
      return v > 0 ? (v < 4294967295.0 ? static_cast<std::uint32_t>(v) : 0xFFFFFFFFu) : 0u;
    };
    const bool integer = is_uint(vi.desc.format);
    if (integer) {
      info.clearValue.color.uint32[0] = clear_uint(a.clear_value.r);
      info.clearValue.color.uint32[1] = clear_uint(a.clear_value.g);
      info.clearValue.color.uint32[2] = clear_uint(a.clear_value.b);
      info.clearValue.color.uint32[3] = clear_uint(a.clear_value.a);
    } else {
      info.clearValue.color.float32[0] = static_cast<float>(a.clear_value.r);
      info.clearValue.color.float32[1] = static_cast<float>(a.clear_value.g);
      info.clearValue.color.float32[2] = static_cast<float>(a.clear_value.b);
      info.clearValue.color.float32[3] = static_cast<float>(a.clear_value.a);
    }
    if (a.resolve_target.impl_) {
      if (!a.resolve_target.valid()) return fail("a resolve target is invalid");
      const auto& rv = *a.resolve_target.impl_;
      if (vi.texture->desc.sample_count == 1) return fail("a resolve target needs a multisampled attachment");
      if (rv.texture->desc.sample_count != 1) return fail("a resolve target is multisampled");
      if (rv.desc.format != vi.desc.format) return fail("a resolve target's format differs");
      const Extent3D rm = mip_extent(rv.texture->desc, rv.desc.base_mip_level);
      if (rm.width != size->width || rm.height != size->height) return fail("a resolve target's size differs");
      info.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
      info.resolveImageView = rv.view;
      info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
      e.keep(a.resolve_target.impl_);
    }
    colors.push_back(info);
    e.pass_color_formats.push_back(vi.desc.format);
    e.keep(a.view.impl_);
  }
  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  bool has_depth = false, has_stencil_att = false;
  if (d.depth_stencil_attachment) {
    const auto& a = *d.depth_stencil_attachment;
    if (auto p = check_view(a.view, "the depth attachment"); !p.empty()) return fail(p);
    const auto& vi = *a.view.impl_;
    if (!is_depth(vi.desc.format)) return fail("the depth attachment has no depth format");
    depth.imageView = vi.view;
    depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    depth.loadOp = a.depth_load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = a.depth_store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    if (a.depth_clear_value < 0 || a.depth_clear_value > 1) return fail("the depth clear value is outside 0 to 1");
    depth.clearValue.depthStencil = {a.depth_clear_value, a.stencil_clear_value};
    has_depth = true;
    if (has_stencil(vi.desc.format)) {
      stencil = depth;
      stencil.loadOp = a.stencil_load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
      stencil.storeOp = a.stencil_store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
      has_stencil_att = true;
    }
    e.pass_depth_format = vi.desc.format;
    e.keep(a.view.impl_);
  }
  e.pass_samples = samples;
  if (d.timestamp_writes) {
    const auto& t = *d.timestamp_writes;
    if (!e.device->features.timestamp_query_inside_passes || !t.query_set.valid())
      return fail("timestamp writes need their feature and a valid set");
    for (auto i : {t.beginning, t.end})
      if (i && *i >= t.query_set.count()) return fail("a timestamp index is outside the set");
  }

  e.barrier();
  if (d.timestamp_writes) {
    const auto& t = *d.timestamp_writes;
    for (auto i : {t.beginning, t.end})
      if (i) vkCmdResetQueryPool(e.commands, t.query_set.impl_->pool, *i, 1);
    if (t.beginning) vkCmdWriteTimestamp(e.commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, t.query_set.impl_->pool, *t.beginning);
    e.keep(t.query_set.impl_);
  }
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = {{0, 0}, {size->width, size->height}};
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
  info.pColorAttachments = colors.data();
  info.pDepthAttachment = has_depth ? &depth : nullptr;
  info.pStencilAttachment = has_stencil_att ? &stencil : nullptr;
  vkCmdBeginRendering(e.commands, &info);
  // Clip-space y points up: flip the viewport.
  VkViewport vp{0, static_cast<float>(size->height), static_cast<float>(size->width), -static_cast<float>(size->height), 0, 1};
  vkCmdSetViewport(e.commands, 0, 1, &vp);
  VkRect2D scissor{{0, 0}, {size->width, size->height}};
  vkCmdSetScissor(e.commands, 0, 1, &scissor);
  const float black[4] = {0, 0, 0, 0};
  vkCmdSetBlendConstants(e.commands, black);
  vkCmdSetStencilReference(e.commands, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
  e.pass_color_formats.shrink_to_fit();
  return out;
}

void RenderPassEncoder::set_pipeline(const RenderPipeline& pipeline) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_pipeline")) return;
  if (!pipeline.valid()) return e.fail("set_pipeline: the pipeline is invalid");
  const auto& p = *pipeline.impl_;
  if (p.color_formats != e.pass_color_formats || p.depth_format != e.pass_depth_format || p.sample_count != e.pass_samples)
    return e.fail("set_pipeline: the pipeline's targets do not match the pass's attachments");
  vkCmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
  e.render_pipeline = pipeline.impl_;
  e.keep(pipeline.impl_);
}

namespace {
void bind_group(EncoderImpl& e, VkPipelineBindPoint point, std::uint32_t index, const BindGroup& group,
                std::span<const std::uint32_t> offsets) {
  if (!group.valid()) return e.fail("set_bind_group: the group is invalid");
  if (index >= e.device->limits.max_bind_groups) return e.fail("set_bind_group: index is above the limit");
  if (offsets.size() != group.impl_->layout->dynamic_count)
    return e.fail("set_bind_group: the count of dynamic offsets does not match the layout");
  for (auto o : offsets)
    if (o % 256 != 0) return e.fail("set_bind_group: a dynamic offset is not a multiple of 256");
  e.bound_groups[index] = group.impl_;
  e.keep(group.impl_);
  for (auto& b : group.impl_->buffers) e.used_buffers.push_back(b);
  (void)point;
}

// The layout the draw runs with must hold the bound groups' layouts, and the
// groups' buffer ranges what the pipeline's shaders read.
bool groups_match(EncoderImpl& e, const PipelineLayoutImpl& layout, const std::vector<BufferBindingMinimum>& minimums) {
  for (std::size_t i = 0; i < layout.groups.size(); ++i) {
    auto it = e.bound_groups.find(static_cast<std::uint32_t>(i));
    if (it == e.bound_groups.end()) {
      e.fail(cat("draw: bind group ", i, " is not set"));
      return false;
    }
    const auto& want = layout.groups[i]->desc.entries;
    const auto& have = it->second->layout->desc.entries;
    const bool same = it->second->layout == layout.groups[i] ||
                      (want.size() == have.size() &&
                       std::equal(want.begin(), want.end(), have.begin(), [](const auto& a, const auto& b) {
                         return a.binding == b.binding && a.visibility == b.visibility &&
                                a.buffer.has_value() == b.buffer.has_value() && a.sampler.has_value() == b.sampler.has_value() &&
                                a.texture.has_value() == b.texture.has_value() &&
                                a.storage_texture.has_value() == b.storage_texture.has_value();
                       }));
    if (!same) {
      e.fail(cat("draw: bind group ", i, " does not match the pipeline's layout"));
      return false;
    }
  }
  // Groups made before the pipeline existed were not checked against what
  // its shaders read.
  for (const BufferBindingMinimum& m : minimums) {
    auto group = e.bound_groups.find(m.group);
    if (group == e.bound_groups.end()) continue;
    auto range = group->second->buffer_ranges.find(m.binding);
    if (range != group->second->buffer_ranges.end() && range->second < m.size) {
      e.fail(cat("draw: bind group ", m.group, " binding ", m.binding, " (\"", m.name, "\"): range of ", range->second,
                 " bytes is below the ", m.size, " bytes the shader reads"));
      return false;
    }
  }
  return true;
}

void flush_groups(EncoderImpl& e, VkPipelineBindPoint point, VkPipelineLayout layout,
                  std::map<std::uint32_t, std::vector<std::uint32_t>>& offsets) {
  for (auto& [i, g] : e.bound_groups) {
    auto& o = offsets[i];
    vkCmdBindDescriptorSets(e.commands, point, layout, i, 1, &g->set, static_cast<std::uint32_t>(o.size()), o.data());
  }
}
}  // namespace

void RenderPassEncoder::set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> offsets) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_bind_group")) return;
  bind_group(e, VK_PIPELINE_BIND_POINT_GRAPHICS, index, group, offsets);
  e.dynamic_offsets[index].assign(offsets.begin(), offsets.end());
}

void RenderPassEncoder::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset,
                                          std::optional<std::uint64_t> size) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_vertex_buffer")) return;
  if (!buffer.valid() || !(buffer.usage() & BufferUsage::Vertex)) return e.fail("set_vertex_buffer: invalid or lacks Vertex");
  if (slot >= e.device->limits.max_vertex_buffers) return e.fail("set_vertex_buffer: slot is above the limit");
  if (offset % 4 != 0 || offset > buffer.size() || size.value_or(0) > buffer.size() - offset)
    return e.fail("set_vertex_buffer: the range is misaligned or outside the buffer");
  VkDeviceSize off = offset;
  vkCmdBindVertexBuffers(e.commands, slot, 1, &buffer.impl_->buffer, &off);
  e.vertex_slots |= 1u << slot;
  e.keep(buffer.impl_);
  e.used_buffers.push_back(buffer.impl_);
}

void RenderPassEncoder::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset,
                                         std::optional<std::uint64_t> size) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_index_buffer")) return;
  if (!buffer.valid() || !(buffer.usage() & BufferUsage::Index)) return e.fail("set_index_buffer: invalid or lacks Index");
  const std::uint64_t unit = format == IndexFormat::Uint16 ? 2 : 4;
  if (offset % unit != 0 || offset > buffer.size() || size.value_or(0) > buffer.size() - offset)
    return e.fail("set_index_buffer: the range is misaligned or outside the buffer");
  vkCmdBindIndexBuffer(e.commands, buffer.impl_->buffer, offset,
                       format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  e.index_limit = (size.value_or(buffer.size() - offset)) / unit;
  e.has_index = true;
  e.keep(buffer.impl_);
  e.used_buffers.push_back(buffer.impl_);
}

void RenderPassEncoder::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_viewport")) return;
  if (width < 0 || height < 0 || min_depth < 0 || max_depth > 1 || min_depth > max_depth)
    return e.fail("set_viewport: values are out of range");
  VkViewport vp{x, y + height, width, -height, min_depth, max_depth};
  vkCmdSetViewport(e.commands, 0, 1, &vp);
}

void RenderPassEncoder::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_scissor_rect")) return;
  VkRect2D r{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  vkCmdSetScissor(e.commands, 0, 1, &r);
}

void RenderPassEncoder::set_blend_constant(const Color& c) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_blend_constant")) return;
  const float v[4] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
  vkCmdSetBlendConstants(e.commands, v);
}

void RenderPassEncoder::set_stencil_reference(std::uint32_t reference) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Render, pass_, "set_stencil_reference")) return;
  vkCmdSetStencilReference(e.commands, VK_STENCIL_FACE_FRONT_AND_BACK, reference);
}

namespace {
bool ready_to_draw(EncoderImpl& e, std::size_t pass) {
  if (!in_pass(e, EncoderImpl::Pass::Render, pass, "draw")) return false;
  if (!e.render_pipeline) {
    e.fail("draw: no pipeline is set");
    return false;
  }
  const auto& p = *e.render_pipeline;
  for (std::uint32_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
    if (!p.vertex_buffers[slot].attributes.empty() && !(e.vertex_slots & (1u << slot))) {
      e.fail(cat("draw: vertex buffer ", slot, " is not set"));
      return false;
    }
  }
  if (!groups_match(e, *p.layout, p.buffer_minimums)) return false;
  flush_groups(e, VK_PIPELINE_BIND_POINT_GRAPHICS, p.layout->layout, e.dynamic_offsets);
  return true;
}
}  // namespace

void RenderPassEncoder::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                             std::uint32_t first_instance) {
  if (!ready_to_draw(*impl_, pass_)) return;
  vkCmdDraw(impl_->commands, vertex_count, instance_count, first_vertex, first_instance);
}

void RenderPassEncoder::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                                     std::int32_t base_vertex, std::uint32_t first_instance) {
  if (!ready_to_draw(*impl_, pass_)) return;
  if (!impl_->has_index) return impl_->fail("draw_indexed: no index buffer is set");
  if (static_cast<std::uint64_t>(first_index) + index_count > impl_->index_limit)
    return impl_->fail("draw_indexed: the indices run past the index buffer");
  vkCmdDrawIndexed(impl_->commands, index_count, instance_count, first_index, base_vertex, first_instance);
}

void RenderPassEncoder::end() {
  auto& e = *impl_;
  if (e.pass != EncoderImpl::Pass::Render || e.pass_serial != pass_) return e.fail("end: the render pass is not open");
  e.pass = EncoderImpl::Pass::None;
  if (!e.valid) return;
  vkCmdEndRendering(e.commands);
  if (e.pass_timestamps && e.pass_timestamps->end)
    vkCmdWriteTimestamp(e.commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, e.pass_timestamps->query_set.impl_->pool,
                        *e.pass_timestamps->end);
}

// ---- Compute passes ------------------------------------------------------------

ComputePassEncoder CommandEncoder::begin_compute_pass(const ComputePassDescriptor& d) {
  auto& e = *impl_;
  ComputePassEncoder out;
  out.impl_ = impl_;
  const bool open = outside_pass(e, "begin_compute_pass");
  e.pass = EncoderImpl::Pass::Compute;
  out.pass_ = ++e.pass_serial;
  e.compute_pipeline.reset();
  e.bound_groups.clear();
  e.dynamic_offsets.clear();
  e.pass_timestamps = d.timestamp_writes;
  if (!open) return out;
  e.barrier();
  if (d.timestamp_writes) {
    const auto& t = *d.timestamp_writes;
    if (!e.device->features.timestamp_query_inside_passes || !t.query_set.valid()) {
      e.fail("compute pass: timestamp writes need their feature and a valid set");
      return out;
    }
    for (auto i : {t.beginning, t.end}) {
      if (i && *i >= t.query_set.count()) {
        e.fail("compute pass: a timestamp index is outside the set");
        return out;
      }
      if (i) vkCmdResetQueryPool(e.commands, t.query_set.impl_->pool, *i, 1);
    }
    if (t.beginning) vkCmdWriteTimestamp(e.commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, t.query_set.impl_->pool, *t.beginning);
    e.keep(t.query_set.impl_);
  }
  return out;
}

void ComputePassEncoder::set_pipeline(const ComputePipeline& pipeline) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Compute, pass_, "set_pipeline")) return;
  if (!pipeline.valid()) return e.fail("set_pipeline: the pipeline is invalid");
  vkCmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.impl_->pipeline);
  e.compute_pipeline = pipeline.impl_;
  e.keep(pipeline.impl_);
}

void ComputePassEncoder::set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> offsets) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Compute, pass_, "set_bind_group")) return;
  bind_group(e, VK_PIPELINE_BIND_POINT_COMPUTE, index, group, offsets);
  e.dynamic_offsets[index].assign(offsets.begin(), offsets.end());
}

void ComputePassEncoder::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  auto& e = *impl_;
  if (!in_pass(e, EncoderImpl::Pass::Compute, pass_, "dispatch_workgroups")) return;
  if (!e.compute_pipeline) return e.fail("dispatch_workgroups: no pipeline is set");
  const std::uint32_t max = e.device->limits.max_compute_workgroups_per_dimension;
  if (x > max || y > max || z > max) return e.fail("dispatch_workgroups: a count is above the limit");
  if (!groups_match(e, *e.compute_pipeline->layout, e.compute_pipeline->buffer_minimums)) return;
  flush_groups(e, VK_PIPELINE_BIND_POINT_COMPUTE, e.compute_pipeline->layout->layout, e.dynamic_offsets);
  e.barrier();
  vkCmdDispatch(e.commands, x, y, z);
}

void ComputePassEncoder::end() {
  auto& e = *impl_;
  if (e.pass != EncoderImpl::Pass::Compute || e.pass_serial != pass_) return e.fail("end: the compute pass is not open");
  e.pass = EncoderImpl::Pass::None;
  if (!e.valid) return;
  if (e.pass_timestamps && e.pass_timestamps->end)
    vkCmdWriteTimestamp(e.commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, e.pass_timestamps->query_set.impl_->pool,
                        *e.pass_timestamps->end);
}

// ---- Finishing and submitting --------------------------------------------------

CommandBuffer CommandEncoder::finish() {
  auto& e = *impl_;
  auto cb = std::make_shared<CommandBufferImpl>();
  cb->device = e.device;
  CommandBuffer out;
  out.impl_ = cb;
  if (e.finished) {
    e.device->validation("finish: the encoder is already finished");
    return out;
  }
  e.finished = true;
  if (e.pass != EncoderImpl::Pass::None) e.fail("finish: a pass is still open");
  if (!e.valid) return out;
  e.barrier();
  vkEndCommandBuffer(e.commands);
  cb->commands = e.commands;
  e.commands = VK_NULL_HANDLE;
  cb->keep_alive = std::move(e.keep_alive);
  cb->used_buffers = std::move(e.used_buffers);
  cb->valid = true;
  return out;
}

bool CommandBuffer::valid() const { return impl_ && impl_->valid; }

void Queue::submit(std::span<const CommandBuffer> buffers) {
  auto& dev = *impl_;
  for (const auto& b : buffers) {
    if (!b.valid() || b.impl_->submitted) return dev.validation("submit: a command buffer is invalid or already submitted");
    for (const auto& buf : b.impl_->used_buffers)
      if (buf->destroyed || buf->state != BufferImpl::MapState::Unmapped)
        return dev.validation("submit: a buffer it uses is destroyed or mapped");
  }
  for (const auto& b : buffers) {
    b.impl_->submitted = true;
    dev.submit_commands(b.impl_->commands, std::move(b.impl_->keep_alive));
    b.impl_->commands = VK_NULL_HANDLE;
  }
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
  auto& dev = *impl_;
  if (!buffer.valid() || !(buffer.usage() & BufferUsage::CopyDst)) return dev.validation("write_buffer: invalid or lacks CopyDst");
  if (offset % 4 != 0 || data.size() % 4 != 0 || offset > buffer.size() || data.size() > buffer.size() - offset)
    return dev.validation("write_buffer: the range is misaligned or outside the buffer");
  if (buffer.impl_->state != BufferImpl::MapState::Unmapped) return dev.validation("write_buffer: the buffer is mapped");
  if (data.empty()) return;
  // Through a staging buffer so that the write lands in queue order.
  BufferDescriptor sd{"staging", data.size(), BufferUsage::MapWrite | BufferUsage::CopySrc, false};
  Device device;
  device.impl_ = impl_;
  Buffer staging = device.create_buffer(sd);
  if (!staging.valid()) return;
  std::memcpy(staging.impl_->mapped_ptr, data.data(), data.size());
  VkCommandBuffer cb = dev.begin_commands();
  if (cb == VK_NULL_HANDLE) return dev.report(ErrorType::OutOfMemory, "write_buffer: no command buffer");
  VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0, nullptr, 0, nullptr);
  VkBufferCopy c{0, offset, data.size()};
  vkCmdCopyBuffer(cb, staging.impl_->buffer, buffer.impl_->buffer, 1, &c);
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0, nullptr, 0, nullptr);
  vkEndCommandBuffer(cb);
  dev.submit_commands(cb, {staging.impl_, buffer.impl_});
}

void Queue::write_texture(const TexelCopyTextureInfo& dst, std::span<const std::uint8_t> data,
                          const TexelCopyBufferLayout& layout, const Extent3D& size) {
  auto& dev = *impl_;
  auto problem = check_texture_copy(dst, size, data.size(), layout.offset, layout.bytes_per_row, layout.rows_per_image,
                                    false, TextureUsage::CopyDst);
  if (!problem.empty()) return dev.validation("write_texture: " + problem);
  if (data.empty() || size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  const std::size_t n = (data.size() - layout.offset + 3) / 4 * 4;
  BufferDescriptor sd{"staging", n, BufferUsage::MapWrite | BufferUsage::CopySrc, false};
  Device device;
  device.impl_ = impl_;
  Buffer staging = device.create_buffer(sd);
  if (!staging.valid()) return;
  std::memcpy(staging.impl_->mapped_ptr, data.data() + layout.offset, data.size() - layout.offset);
  VkCommandBuffer cb = dev.begin_commands();
  if (cb == VK_NULL_HANDLE) return dev.report(ErrorType::OutOfMemory, "write_texture: no command buffer");
  VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0, nullptr, 0, nullptr);
  auto c = image_copy(dst, size, 0, layout.bytes_per_row, layout.rows_per_image);
  vkCmdCopyBufferToImage(cb, staging.impl_->buffer, dst.texture.impl_->image, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0, nullptr, 0, nullptr);
  vkEndCommandBuffer(cb);
  dev.submit_commands(cb, {staging.impl_, dst.texture.impl_});
}

float Queue::timestamp_period() const { return impl_->adapter->timestamp_period; }

}  // namespace rw_gpu
