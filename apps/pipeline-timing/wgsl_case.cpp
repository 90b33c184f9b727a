#include "wgsl_case.hpp"

#include <chrono>
#include <ctime>
#include <algorithm>
#include <map>

#include "rw/gpu/gpu.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

namespace pipeline_timing {

namespace {

namespace wgsl = rw_gpu::wgsl;
using rw_core::Error;
using rw_core::ErrorKind;

bool has(const std::string& type, const char* part) { return type.find(part) != std::string::npos; }

int components(const std::string& type) {
  if (has(type, "vec2")) return 2;
  if (has(type, "vec3")) return 3;
  if (has(type, "vec4")) return 4;
  return 1;
}

rw_core::Result<rw_gpu::VertexFormat> vertex_format(const std::string& type) {
  using F = rw_gpu::VertexFormat;
  const int n = components(type);
  if (has(type, "u32") || (n > 1 && has(type, "u"))) {
    if (n == 1) return F::Uint32;
    if (n == 2) return F::Uint32x2;
    if (n == 4) return F::Uint32x4;
  } else if (has(type, "i32")) {
    if (n == 1) return F::Sint32;
  } else {
    static const F floats[] = {F::Float32, F::Float32x2, F::Float32x3, F::Float32x4};
    return floats[n - 1];
  }
  return Error(ErrorKind::Unsupported, "no vertex format for " + type);
}

rw_gpu::ViewDimension view_dimension(wgsl::ViewDimension d) {
  switch (d) {
    case wgsl::ViewDimension::D1: return rw_gpu::ViewDimension::D1;
    case wgsl::ViewDimension::D2: return rw_gpu::ViewDimension::D2;
    case wgsl::ViewDimension::D2Array: return rw_gpu::ViewDimension::D2Array;
    case wgsl::ViewDimension::D3: return rw_gpu::ViewDimension::D3;
    case wgsl::ViewDimension::Cube: return rw_gpu::ViewDimension::Cube;
    case wgsl::ViewDimension::CubeArray: return rw_gpu::ViewDimension::CubeArray;
  }
  return rw_gpu::ViewDimension::D2;
}

rw_core::Result<rw_gpu::TextureFormat> storage_format(const std::string& name) {
  using F = rw_gpu::TextureFormat;
  static const std::map<std::string, F> formats = {
      {"rgba8unorm", F::Rgba8Unorm}, {"rgba16float", F::Rgba16Float}, {"r32float", F::R32Float},
      {"rg32float", F::Rg32Float},   {"rgba32float", F::Rgba32Float}, {"r32uint", F::R32Uint},
      {"rgba8uint", F::Rgba8Uint},   {"rgba32uint", F::Rgba32Uint}};
  const auto it = formats.find(name);
  if (it == formats.end()) return Error(ErrorKind::Unsupported, "no storage texture format " + name);
  return it->second;
}

// A one-texel (or six-layer) texture matching a texture binding.
rw_core::Result<rw_gpu::TextureView> stand_in_texture(rw_gpu::Device& device, const wgsl::Binding& b) {
  rw_gpu::TextureDescriptor td;
  td.label = b.name;
  const auto dim = view_dimension(b.dimension);
  if (dim == rw_gpu::ViewDimension::Cube || dim == rw_gpu::ViewDimension::CubeArray) td.size.depth_or_array_layers = 6;
  if (dim == rw_gpu::ViewDimension::D3) td.dimension = rw_gpu::TextureDimension::D3;
  if (dim == rw_gpu::ViewDimension::D1) td.dimension = rw_gpu::TextureDimension::D1;
  if (b.kind == wgsl::BindingKind::StorageTexture) {
    auto format = storage_format(b.format);
    if (!format.ok()) return format.error();
    td.format = *format;
    td.usage = rw_gpu::TextureUsage::StorageBinding;
  } else {
    td.usage = rw_gpu::TextureUsage::TextureBinding;
    switch (b.sample_type) {
      case wgsl::SampleType::Float: td.format = rw_gpu::TextureFormat::Rgba8Unorm; break;
      case wgsl::SampleType::Depth: td.format = rw_gpu::TextureFormat::Depth32Float; break;
      case wgsl::SampleType::Uint: td.format = rw_gpu::TextureFormat::Rgba32Uint; break;
      case wgsl::SampleType::Sint: return Error(ErrorKind::Unsupported, b.name + ": no signed integer texture format");
    }
    if (b.multisampled) {
      td.sample_count = 4;
      td.usage |= rw_gpu::TextureUsage::RenderAttachment;
    }
  }
  rw_gpu::TextureViewDescriptor vd;
  vd.dimension = dim;
  return device.create_texture(td).create_view(vd);
}

struct Bound {
  rw_gpu::PipelineLayout layout;
  std::vector<rw_gpu::BindGroup> groups;
};

// Bind group layouts and groups for every binding the entry point uses;
// groups it skips are empty.
rw_core::Result<Bound> bind_everything(rw_gpu::Device& device, const wgsl::EntryPoint& entry, std::uint32_t visibility) {
  std::uint32_t group_count = 0;
  for (const auto& b : entry.bindings) group_count = std::max(group_count, b.group + 1);
  std::vector<std::vector<rw_gpu::BindGroupLayoutEntry>> layouts(group_count);
  std::vector<std::vector<rw_gpu::BindGroupEntry>> entries(group_count);
  for (const auto& b : entry.bindings) {
    rw_gpu::BindGroupLayoutEntry le;
    le.binding = b.binding;
    le.visibility = visibility;
    rw_gpu::BindGroupEntry be;
    be.binding = b.binding;
    switch (b.kind) {
      case wgsl::BindingKind::UniformBuffer:
      case wgsl::BindingKind::StorageBuffer:
      case wgsl::BindingKind::ReadOnlyStorageBuffer: {
        rw_gpu::BufferBindingLayout bl;
        std::uint32_t usage = rw_gpu::BufferUsage::Uniform;
        if (b.kind != wgsl::BindingKind::UniformBuffer) {
          bl.type = b.kind == wgsl::BindingKind::StorageBuffer ? rw_gpu::BufferBindingType::Storage
                                                               : rw_gpu::BufferBindingType::ReadOnlyStorage;
          usage = rw_gpu::BufferUsage::Storage;
        }
        le.buffer = bl;
        const std::uint64_t size = (std::max<std::uint64_t>(b.min_size, 16) + 255) / 256 * 256;
        be.buffer = device.create_buffer({b.name, size, usage, false});
        break;
      }
      case wgsl::BindingKind::FilteringSampler:
      case wgsl::BindingKind::ComparisonSampler: {
        rw_gpu::SamplerBindingLayout sl;
        rw_gpu::SamplerDescriptor sd;
        if (b.kind == wgsl::BindingKind::ComparisonSampler) {
          sl.type = rw_gpu::SamplerBindingType::Comparison;
          sd.compare = rw_gpu::CompareFunction::LessEqual;
        }
        le.sampler = sl;
        be.sampler = device.create_sampler(sd);
        break;
      }
      case wgsl::BindingKind::SampledTexture: {
        rw_gpu::TextureBindingLayout tl;
        tl.view_dimension = view_dimension(b.dimension);
        tl.multisampled = b.multisampled;
        switch (b.sample_type) {
          case wgsl::SampleType::Float: tl.sample_type = rw_gpu::TextureSampleType::Float; break;
          case wgsl::SampleType::Depth: tl.sample_type = rw_gpu::TextureSampleType::Depth; break;
          case wgsl::SampleType::Uint: tl.sample_type = rw_gpu::TextureSampleType::Uint; break;
          case wgsl::SampleType::Sint: tl.sample_type = rw_gpu::TextureSampleType::Sint; break;
        }
        le.texture = tl;
        auto view = stand_in_texture(device, b);
        if (!view.ok()) return view.error();
        be.texture_view = *view;
        break;
      }
      case wgsl::BindingKind::StorageTexture: {
        rw_gpu::StorageTextureBindingLayout sl;
        auto format = storage_format(b.format);
        if (!format.ok()) return format.error();
        sl.format = *format;
        sl.view_dimension = view_dimension(b.dimension);
        sl.access = b.access == wgsl::StorageAccess::Read    ? rw_gpu::StorageAccess::ReadOnly
                    : b.access == wgsl::StorageAccess::Write ? rw_gpu::StorageAccess::WriteOnly
                                                             : rw_gpu::StorageAccess::ReadWrite;
        le.storage_texture = sl;
        auto view = stand_in_texture(device, b);
        if (!view.ok()) return view.error();
        be.texture_view = *view;
        break;
      }
    }
    layouts[b.group].push_back(le);
    entries[b.group].push_back(be);
  }
  Bound out;
  std::vector<rw_gpu::BindGroupLayout> group_layouts;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    group_layouts.push_back(device.create_bind_group_layout({"timing", layouts[g]}));
    out.groups.push_back(device.create_bind_group({"timing", group_layouts.back(), entries[g]}));
  }
  out.layout = device.create_pipeline_layout({"timing", group_layouts});
  return out;
}

rw_core::Result<rw_gpu::ShaderModule> module_of(rw_gpu::Device& device, std::string_view text, std::string_view entry) {
  auto compiled = wgsl::compile(text, entry);
  if (!compiled.ok()) return compiled.error();
  return device.create_shader_module(wgsl::module_descriptor(**compiled, std::string(entry)));
}

// A full-screen triangle that hands the fragment entry every input it reads,
// zero, with the same interpolation.
std::string stand_in_vertex(const wgsl::EntryPoint& fragment) {
  std::string text = "struct StandInOut {\n    @builtin(position) position: vec4<f32>,\n";
  std::string fill;
  for (const auto& in : fragment.inputs) {
    const std::string name = "v" + std::to_string(in.location);
    text += "    @location(" + std::to_string(in.location) + ")" + (in.flat ? " @interpolate(flat)" : "") + " " + name +
            ": " + in.type + ",\n";
    fill += "    out." + name + " = " + in.type + "();\n";
  }
  text += "};\n@vertex\nfn stand_in_vs(@builtin(vertex_index) i: u32) -> StandInOut {\n    var out: StandInOut;\n"
          "    let p = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));\n"
          "    out.position = vec4<f32>(p[i], 0.5, 1.0);\n" +
          fill + "    return out;\n}\n";
  return text;
}

const char* kStandInFragment = "@fragment\nfn stand_in_fs() -> @location(0) vec4<f32> {\n    return vec4<f32>(1.0);\n}\n";

}  // namespace

rw_core::Result<Timing> time_wgsl_entry(rw_gpu::Device& device, const std::string& text, const std::string& entry) {
  auto reflection = wgsl::reflect(text);
  if (!reflection.ok()) return reflection.error();
  const wgsl::EntryPoint* found = nullptr;
  for (const auto& e : reflection->entry_points)
    if (e.name == entry) found = &e;
  if (!found) return Error(ErrorKind::Schema, "no entry point \"" + entry + "\"");
  const wgsl::EntryPoint& ep = *found;
  auto module = module_of(device, text, entry);
  if (!module.ok()) return module.error();
  const std::uint32_t visibility = ep.stage == wgsl::Stage::Compute
                                       ? rw_gpu::ShaderStage::Compute
                                       : rw_gpu::ShaderStage::Vertex | rw_gpu::ShaderStage::Fragment;
  auto bound = bind_everything(device, ep, visibility);
  if (!bound.ok()) return bound.error();

  // The other stage and the vertex buffer are made before the clock starts.
  rw_gpu::RenderPipelineDescriptor pd;
  rw_gpu::Buffer vertices;
  if (ep.stage == wgsl::Stage::Vertex) {
    auto fs = module_of(device, kStandInFragment, "stand_in_fs");
    if (!fs.ok()) return fs.error();
    rw_gpu::VertexBufferLayout vl;
    vl.array_stride = 16 * std::max<std::size_t>(ep.inputs.size(), 1);
    for (std::size_t i = 0; i < ep.inputs.size(); ++i) {
      auto format = vertex_format(ep.inputs[i].type);
      if (!format.ok()) return format.error();
      vl.attributes.push_back({*format, 16 * i, ep.inputs[i].location});
    }
    if (!ep.inputs.empty()) pd.vertex.buffers.push_back(vl);
    vertices = device.create_buffer({"vertices", 3 * vl.array_stride, rw_gpu::BufferUsage::Vertex, false});
    pd.vertex.module = *module;
    pd.fragment = rw_gpu::FragmentState{*fs, "main", {{rw_gpu::TextureFormat::Rgba8Unorm}}, {}};
  } else if (ep.stage == wgsl::Stage::Fragment) {
    auto vs = module_of(device, stand_in_vertex(ep), "stand_in_vs");
    if (!vs.ok()) return vs.error();
    pd.vertex.module = *vs;
    std::vector<rw_gpu::ColorTargetState> targets;
    for (const auto& out : ep.outputs) {
      rw_gpu::ColorTargetState t;
      if (has(out.type, "u32") || (components(out.type) > 1 && has(out.type, "u")))
        t.format = components(out.type) == 1 ? rw_gpu::TextureFormat::R32Uint : rw_gpu::TextureFormat::Rgba32Uint;
      if (targets.size() <= out.location) targets.resize(out.location + 1);
      targets[out.location] = t;
    }
    pd.fragment = rw_gpu::FragmentState{*module, "main", targets, {}};
  }
  pd.label = entry;
  pd.layout = bound->layout;
  rw_gpu::DepthStencilState depth;
  depth.depth_write_enabled = true;
  pd.depth_stencil = depth;
  std::vector<rw_gpu::Texture> targets;
  rw_gpu::RenderPassDescriptor rp;
  if (ep.stage != wgsl::Stage::Compute) {
    for (const auto& t : pd.fragment->targets) {
      rw_gpu::TextureDescriptor td;
      td.format = t.format;
      td.usage = rw_gpu::TextureUsage::RenderAttachment;
      targets.push_back(device.create_texture(td));
      rp.color_attachments.push_back({targets.back().create_view(), {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store, {}});
    }
    rw_gpu::TextureDescriptor dd;
    dd.format = rw_gpu::TextureFormat::Depth32Float;
    dd.usage = rw_gpu::TextureUsage::RenderAttachment;
    targets.push_back(device.create_texture(dd));
    rw_gpu::RenderPassDepthStencilAttachment da;
    da.view = targets.back().create_view();
    rp.depth_stencil_attachment = da;
  }

  device.push_error_scope(rw_gpu::ErrorFilter::Validation);
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  bool valid = false;
  auto encoder = device.create_command_encoder();
  if (ep.stage == wgsl::Stage::Compute) {
    auto pipeline = device.create_compute_pipeline({entry, bound->layout, *module});
    valid = pipeline.valid();
    auto pass = encoder.begin_compute_pass();
    pass.set_pipeline(pipeline);
    for (std::uint32_t g = 0; g < bound->groups.size(); ++g) pass.set_bind_group(g, bound->groups[g]);
    pass.dispatch_workgroups(1);
    pass.end();
  } else {
    auto pipeline = device.create_render_pipeline(pd);
    valid = pipeline.valid();
    auto pass = encoder.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    for (std::uint32_t g = 0; g < bound->groups.size(); ++g) pass.set_bind_group(g, bound->groups[g]);
    if (!pd.vertex.buffers.empty()) pass.set_vertex_buffer(0, vertices);
    pass.draw(3);
    pass.end();
  }
  device.queue().submit(encoder.finish());
  device.poll(true);
  Timing timing;
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  auto error = device.pop_error_scope();
  if (!valid || error) return Error(ErrorKind::Internal, error ? error->message : std::string("the pipeline was refused"));
  return timing;
}

}  // namespace pipeline_timing
