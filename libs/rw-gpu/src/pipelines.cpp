#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "impl.hpp"
#include "rw/core/text.hpp"

namespace rw_gpu {

using namespace detail;
using rw_core::cat;

namespace {

std::string label_of(const std::string& label, const char* kind) {
  return label.empty() ? std::string(kind) : cat(kind, " \"", label, "\"");
}

struct VertexFormatInfo {
  VkFormat vk;
  std::uint32_t size;
};

VertexFormatInfo vertex_format(VertexFormat f) {
  switch (f) {
    case VertexFormat::Float32: return {VK_FORMAT_R32_SFLOAT, 4};
    case VertexFormat::Float32x2: return {VK_FORMAT_R32G32_SFLOAT, 8};
    case VertexFormat::Float32x3: return {VK_FORMAT_R32G32B32_SFLOAT, 12};
    case VertexFormat::Float32x4: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16};
    case VertexFormat::Uint32: return {VK_FORMAT_R32_UINT, 4};
    case VertexFormat::Uint32x2: return {VK_FORMAT_R32G32_UINT, 8};
    case VertexFormat::Uint32x4: return {VK_FORMAT_R32G32B32A32_UINT, 16};
    case VertexFormat::Sint32: return {VK_FORMAT_R32_SINT, 4};
    case VertexFormat::Unorm8x4: return {VK_FORMAT_R8G8B8A8_UNORM, 4};
    case VertexFormat::Uint8x4: return {VK_FORMAT_R8G8B8A8_UINT, 4};
    case VertexFormat::Snorm8x4: return {VK_FORMAT_R8G8B8A8_SNORM, 4};
    case VertexFormat::Uint16x2: return {VK_FORMAT_R16G16_UINT, 4};
    case VertexFormat::Uint16x4: return {VK_FORMAT_R16G16B16A16_UINT, 8};
    case VertexFormat::Float16x2: return {VK_FORMAT_R16G16_SFLOAT, 4};
    case VertexFormat::Float16x4: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8};
  }
  return {VK_FORMAT_UNDEFINED, 0};
}

VkBlendFactor blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

// In the alpha channel the colour factors mean their alpha forms.
VkBlendFactor alpha_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_ALPHA;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
    default: return blend_factor(f);
  }
}

VkBlendOp blend_op(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkStencilOp stencil_op(StencilOperation op) {
  switch (op) {
    case StencilOperation::Keep: return VK_STENCIL_OP_KEEP;
    case StencilOperation::Zero: return VK_STENCIL_OP_ZERO;
    case StencilOperation::Replace: return VK_STENCIL_OP_REPLACE;
    case StencilOperation::Invert: return VK_STENCIL_OP_INVERT;
    case StencilOperation::IncrementClamp: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case StencilOperation::DecrementClamp: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case StencilOperation::IncrementWrap: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
    case StencilOperation::DecrementWrap: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
  }
  return VK_STENCIL_OP_KEEP;
}

VkStencilOpState stencil_face(const StencilFaceState& f, std::uint32_t read, std::uint32_t write) {
  VkStencilOpState s{};
  s.failOp = stencil_op(f.fail_op);
  s.passOp = stencil_op(f.pass_op);
  s.depthFailOp = stencil_op(f.depth_fail_op);
  s.compareOp = vk_compare(f.compare);
  s.compareMask = read;
  s.writeMask = write;
  return s;
}

}  // namespace

namespace detail {

namespace {
// The layout entry of a buffer binding, or null.
const BindGroupLayoutEntry* buffer_entry(const PipelineLayoutImpl& layout, const BufferBindingMinimum& m) {
  if (m.group >= layout.groups.size() || !layout.groups[m.group]) return nullptr;
  for (const BindGroupLayoutEntry& e : layout.groups[m.group]->desc.entries)
    if (e.binding == m.binding) return e.buffer ? &e : nullptr;
  return nullptr;
}
}  // namespace

std::string check_buffer_minimums(const PipelineLayoutImpl& layout, const std::vector<BufferBindingMinimum>& minimums) {
  for (const BufferBindingMinimum& m : minimums) {
    const BindGroupLayoutEntry* e = buffer_entry(layout, m);
    if (e && e->buffer->min_binding_size != 0 && e->buffer->min_binding_size < m.size)
      return cat("group ", m.group, " binding ", m.binding, " (\"", m.name, "\"): the layout's minimum of ",
                 e->buffer->min_binding_size, " bytes is below the ", m.size, " bytes the shader reads");
  }
  return {};
}

void record_buffer_minimums(DeviceImpl& device, const PipelineLayoutImpl& layout,
                            const std::vector<BufferBindingMinimum>& minimums) {
  std::lock_guard<std::recursive_mutex> lock(device.mutex);
  for (const BufferBindingMinimum& m : minimums) {
    if (!buffer_entry(layout, m)) continue;
    auto& have = layout.groups[m.group]->shader_minimums;
    auto it = have.find(m.binding);
    if (it == have.end() || it->second.size < m.size) have[m.binding] = m;
  }
}

std::string Specialization::build(const ShaderModuleImpl& module, const PipelineConstants& constants) {
  auto finish = [&] {
    info.mapEntryCount = static_cast<std::uint32_t>(entries.size());
    info.pMapEntries = entries.data();
    info.dataSize = data.size() * 4;
    info.pData = data.data();
  };
  if (module.specialize) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> values;
    if (std::string problem = module.specialize(constants, values); !problem.empty()) return problem;
    for (auto [id, bits] : values) {
      entries.push_back({id, static_cast<std::uint32_t>(data.size() * 4), 4});
      data.push_back(bits);
    }
    finish();
    return {};
  }
  for (const auto& constant : constants) {
    const std::string& name = constant.first;
    auto it = std::find_if(module.overrides.begin(), module.overrides.end(),
                           [&](const OverrideConstant& o) { return o.name == name; });
    if (it == module.overrides.end()) return cat("constant \"", name, "\" is not overridable in the module");
  }
  for (const auto& o : module.overrides) {
    auto it = std::find_if(constants.begin(), constants.end(), [&](const auto& c) { return c.first == o.name; });
    if (it == constants.end()) {
      if (o.required) return cat("constant \"", o.name, "\" has no default and is not set");
      continue;
    }
    const double v = it->second;
    std::uint32_t word = 0;
    switch (o.type) {
      case ConstantType::F32: {
        const float f = static_cast<float>(v);
        if (!std::isfinite(f)) return cat("constant \"", o.name, "\" is not a finite f32");
        std::memcpy(&word, &f, 4);
        break;
      }
      case ConstantType::I32:
        if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v))
          return cat("constant \"", o.name, "\" is not an i32");
        word = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        break;
      case ConstantType::U32:
        if (!(v >= 0 && v <= 4294967295.0) || v != std::trunc(v)) return cat("constant \"", o.name, "\" is not a u32");
        word = static_cast<std::uint32_t>(v);
        break;
      case ConstantType::Bool: word = v != 0 ? 1 : 0; break;
    }
    entries.push_back({o.id, static_cast<std::uint32_t>(data.size() * 4), 4});
    data.push_back(word);
  }
  finish();
  return {};
}

}  // namespace detail

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) {
  auto p = std::make_shared<RenderPipelineImpl>();
  p->device = impl_;
  p->layout = d.layout.impl_;
  RenderPipeline out;
  out.impl_ = p;
  const std::string name = label_of(d.label, "render pipeline");
  auto fail = [&](std::string why) {
    impl_->validation(cat(name, ": ", why));
    return out;
  };
  const Limits& lim = impl_->limits;
  if (!d.layout.valid()) return fail("its layout is invalid");
  if (!d.vertex.module.valid()) return fail("its vertex shader is invalid");
  if (d.fragment && !d.fragment->module.valid()) return fail("its fragment shader is invalid");
  if (d.multisample.count != 1 && d.multisample.count != 4) return fail("sample count must be 1 or 4");
  if (d.multisample.alpha_to_coverage_enabled && d.multisample.count == 1)
    return fail("alpha to coverage needs multisampling");
  if (d.vertex.buffers.size() > lim.max_vertex_buffers) return fail("too many vertex buffers");
  if (d.layout.impl_->groups.size() + d.vertex.buffers.size() > lim.max_bind_groups_plus_vertex_buffers)
    return fail("too many bind groups and vertex buffers together");
  if (d.vertex.module.impl_->inter_stage_variables > lim.max_inter_stage_shader_variables ||
      (d.fragment && d.fragment->module.impl_->inter_stage_variables > lim.max_inter_stage_shader_variables))
    return fail("too many inter-stage shader variables");
  std::set<std::uint32_t> locations;
  std::size_t attribute_count = 0;
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t slot = 0; slot < d.vertex.buffers.size(); ++slot) {
    const auto& vb = d.vertex.buffers[slot];
    if (vb.array_stride > lim.max_vertex_buffer_array_stride || vb.array_stride % 4 != 0)
      return fail(cat("vertex buffer ", slot, ": stride must be a multiple of 4 within the limit"));
    for (const auto& a : vb.attributes) {
      const auto info = vertex_format(a.format);
      if (a.offset % std::min<std::uint32_t>(4, info.size) != 0) return fail(cat("attribute ", a.shader_location, " is misaligned"));
      if (vb.array_stride != 0 && a.offset + info.size > vb.array_stride)
        return fail(cat("attribute ", a.shader_location, " lies past the stride"));
      if (!locations.insert(a.shader_location).second)
        return fail(cat("shader location ", a.shader_location, " is used twice"));
      attributes.push_back({a.shader_location, slot, info.vk, static_cast<std::uint32_t>(a.offset)});
      ++attribute_count;
    }
    if (vb.attributes.empty()) continue;
    bindings.push_back({slot, static_cast<std::uint32_t>(vb.array_stride),
                        vb.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
  }
  if (attribute_count > lim.max_vertex_attributes) return fail("too many vertex attributes");

  std::vector<VkFormat> color_formats;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  if (d.fragment) {
    if (d.fragment->targets.size() > lim.max_color_attachments) return fail("too many colour targets");
    for (std::size_t i = 0; i < d.fragment->targets.size(); ++i) {
      const auto& t = d.fragment->targets[i];
      if (t.format == TextureFormat::Undefined || is_depth(t.format) || is_block_compressed(t.format))
        return fail(cat("colour target ", i, " has a format that cannot be rendered"));
      const bool can_blend = !is_uint(t.format) && t.format != TextureFormat::R32Float &&
                             t.format != TextureFormat::Rg32Float && t.format != TextureFormat::Rgba32Float;
      if (t.blend && !can_blend) return fail(cat("colour target ", i, " cannot blend its format"));
      if (t.write_mask > ColorWrite::All) return fail(cat("colour target ", i, " has an unknown write mask"));
      if (t.blend && (t.blend->color.operation == BlendOperation::Min || t.blend->color.operation == BlendOperation::Max) &&
          (t.blend->color.src_factor != BlendFactor::One || t.blend->color.dst_factor != BlendFactor::One))
        return fail(cat("colour target ", i, ": min and max blend with factors of one"));
      color_formats.push_back(vk_format(t.format));
      p->color_formats.push_back(t.format);
      VkPipelineColorBlendAttachmentState b{};
      b.colorWriteMask = t.write_mask;
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = blend_factor(t.blend->color.src_factor);
        b.dstColorBlendFactor = blend_factor(t.blend->color.dst_factor);
        b.colorBlendOp = blend_op(t.blend->color.operation);
        b.srcAlphaBlendFactor = alpha_factor(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = alpha_factor(t.blend->alpha.dst_factor);
        b.alphaBlendOp = blend_op(t.blend->alpha.operation);
      }
      blends.push_back(b);
    }
  }
  if (d.fragment) {
    std::uint64_t bytes = 0;
    for (const auto& t : d.fragment->targets) {
      const RenderTargetCost cost = render_target_byte_cost(t.format);
      bytes = (bytes + cost.alignment - 1) / cost.alignment * cost.alignment + cost.bytes;
    }
    if (bytes > lim.max_color_attachment_bytes_per_sample)
      return fail(cat("the colour targets take ", bytes, " bytes per sample, more than the limit of ",
                      lim.max_color_attachment_bytes_per_sample));
  }
  if (d.depth_stencil && !is_depth(d.depth_stencil->format)) return fail("the depth-stencil format is not a depth format");
  p->depth_format = d.depth_stencil ? d.depth_stencil->format : TextureFormat::Undefined;
  p->sample_count = d.multisample.count;
  p->vertex_buffers = d.vertex.buffers;

  p->buffer_minimums = d.vertex.module.impl_->buffer_minimums;
  if (d.fragment) {
    const auto& more = d.fragment->module.impl_->buffer_minimums;
    p->buffer_minimums.insert(p->buffer_minimums.end(), more.begin(), more.end());
  }
  if (auto problem = check_buffer_minimums(*d.layout.impl_, p->buffer_minimums); !problem.empty()) return fail(problem);

  Specialization vertex_constants, fragment_constants;
  if (auto p2 = vertex_constants.build(*d.vertex.module.impl_, d.vertex.constants); !p2.empty()) return fail(p2);
  if (d.fragment) {
    if (auto p2 = fragment_constants.build(*d.fragment->module.impl_, d.fragment->constants); !p2.empty()) return fail(p2);
  }
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = d.vertex.module.impl_->module;
  stages[0].pName = d.vertex.entry_point.c_str();
  stages[0].pSpecializationInfo = vertex_constants.get();
  std::uint32_t stage_count = 1;
  if (d.fragment) {
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = d.fragment->module.impl_->module;
    stages[1].pName = d.fragment->entry_point.c_str();
    stages[1].pSpecializationInfo = fragment_constants.get();
    stage_count = 2;
  }
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vi.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (d.primitive.topology) {
    case PrimitiveTopology::PointList: ia.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case PrimitiveTopology::LineList: ia.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case PrimitiveTopology::LineStrip: ia.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
    case PrimitiveTopology::TriangleList: ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case PrimitiveTopology::TriangleStrip: ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP; break;
  }
  ia.primitiveRestartEnable = d.primitive.strip_index_format.has_value() ? VK_TRUE : VK_FALSE;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = d.primitive.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                : d.primitive.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                           : VK_CULL_MODE_BACK_BIT;
  // The viewport is flipped (negative height) so that clip-space y points up
  // as in WebGPU; the flip mirrors the winding, so counter-clockwise stays as written.
  rs.frontFace = d.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  rs.lineWidth = 1.0f;
  rs.depthClampEnable = d.primitive.unclipped_depth ? VK_TRUE : VK_FALSE;
  if (d.depth_stencil && (d.depth_stencil->depth_bias != 0 || d.depth_stencil->depth_bias_slope_scale != 0)) {
    rs.depthBiasEnable = VK_TRUE;
    rs.depthBiasConstantFactor = static_cast<float>(d.depth_stencil->depth_bias);
    rs.depthBiasSlopeFactor = d.depth_stencil->depth_bias_slope_scale;
    rs.depthBiasClamp = d.depth_stencil->depth_bias_clamp;
  }
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = vk_samples(d.multisample.count);
  VkSampleMask mask = d.multisample.mask;
  ms.pSampleMask = &mask;
  ms.alphaToCoverageEnable = d.multisample.alpha_to_coverage_enabled ? VK_TRUE : VK_FALSE;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  if (d.depth_stencil) {
    const auto& s = *d.depth_stencil;
    ds.depthTestEnable = VK_TRUE;
    ds.depthWriteEnable = s.depth_write_enabled ? VK_TRUE : VK_FALSE;
    ds.depthCompareOp = vk_compare(s.depth_compare);
    const bool stencil = has_stencil(s.format);
    ds.stencilTestEnable = stencil ? VK_TRUE : VK_FALSE;
    ds.front = stencil_face(s.stencil_front, s.stencil_read_mask, s.stencil_write_mask);
    ds.back = stencil_face(s.stencil_back, s.stencil_read_mask, s.stencil_write_mask);
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = static_cast<std::uint32_t>(blends.size());
  cb.pAttachments = blends.data();
  const VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                                    VK_DYNAMIC_STATE_STENCIL_REFERENCE};
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = 4;
  dyn.pDynamicStates = dynamic;
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  if (d.depth_stencil) {
    rendering.depthAttachmentFormat = vk_format(d.depth_stencil->format);
    if (has_stencil(d.depth_stencil->format)) rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
  }
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = stage_count;
  info.pStages = stages;
  info.pVertexInputState = &vi;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dyn;
  info.layout = d.layout.impl_->layout;
  VkResult r = vkCreateGraphicsPipelines(impl_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline);
  if (r != VK_SUCCESS) {
    p->pipeline = VK_NULL_HANDLE;
    return fail(cat("the driver refused it: ", vk_result_text(r)));
  }
  record_buffer_minimums(*impl_, *d.layout.impl_, p->buffer_minimums);
  p->valid = true;
  return out;
}

bool RenderPipeline::valid() const { return impl_ && impl_->valid; }

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) {
  auto p = std::make_shared<ComputePipelineImpl>();
  p->device = impl_;
  p->layout = d.layout.impl_;
  ComputePipeline out;
  out.impl_ = p;
  const std::string name = label_of(d.label, "compute pipeline");
  if (!d.layout.valid()) return impl_->validation(cat(name, ": its layout is invalid")), out;
  if (!d.module.valid()) return impl_->validation(cat(name, ": its shader is invalid")), out;
  p->buffer_minimums = d.module.impl_->buffer_minimums;
  if (auto problem = check_buffer_minimums(*d.layout.impl_, p->buffer_minimums); !problem.empty())
    return impl_->validation(cat(name, ": ", problem)), out;
  Specialization constants;
  if (auto problem = constants.build(*d.module.impl_, d.constants); !problem.empty())
    return impl_->validation(cat(name, ": ", problem)), out;
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = d.module.impl_->module;
  info.stage.pName = d.entry_point.c_str();
  info.stage.pSpecializationInfo = constants.get();
  info.layout = d.layout.impl_->layout;
  VkResult r = vkCreateComputePipelines(impl_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline);
  if (r != VK_SUCCESS) {
    p->pipeline = VK_NULL_HANDLE;
    return impl_->validation(cat(name, ": the driver refused it: ", vk_result_text(r))), out;
  }
  record_buffer_minimums(*impl_, *d.layout.impl_, p->buffer_minimums);
  p->valid = true;
  return out;
}

bool ComputePipeline::valid() const { return impl_ && impl_->valid; }

}  // namespace rw_gpu
