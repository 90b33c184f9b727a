#include "rw/render/host/hdr_present.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "rw/core/fatal.hpp"
#include "rw/core/text.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "util/math.hpp"

namespace rw_render::gpu {

namespace {
constexpr std::string_view kWgsl = R"(struct Params {
  levels: vec4<f32>,
}

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var<uniform> params: Params;

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[index], 0.0, 1.0);
}

// SMPTE ST 2084 on absolute nits.
fn pq_encode(nits: f32) -> f32 {
  let y = clamp(nits / 10000.0, 0.0, 1.0);
  let p = pow(y, 0.1593017578125);
  return pow((0.8359375 + 18.8515625 * p) / (1.0 + 18.6875 * p), 78.84375);
}

// Up to white as it is; above, a smooth roll-off towards white + room.
fn roll_off(v: f32, white: f32, room: f32) -> f32 {
  if (v <= white) {
    return v;
  }
  return white + room * (1.0 - exp(-(v - white) / max(room, 1e-6)));
}

@fragment
fn fs_main(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let white = params.levels.x;
  let peak = max(params.levels.y, white);
  let room = peak - white;
  let v = textureLoad(scene, vec2<i32>(position.xy), 0).rgb * white;
  var mapped = vec3<f32>(roll_off(v.r, white, room), roll_off(v.g, white, room), roll_off(v.b, white, room));
  if (params.levels.z > 0.5) {
    mapped = vec3<f32>(pq_encode(mapped.r * 80.0), pq_encode(mapped.g * 80.0), pq_encode(mapped.b * 80.0));
  }
  return vec4<f32>(mapped, 1.0);
}
)";

rw_gpu::ShaderModule stage_module(rw_gpu::Device& device, std::string_view entry) {
  auto compiled = rw_gpu::wgsl::compile(kWgsl, entry);
  // The text is ours: a failure is a fault of the program.
  if (!compiled.ok()) rw_core::fatal("the HDR present shader does not compile: " + compiled.error().display());
  return device.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, "rw-render HDR present"));
}

std::span<const std::uint8_t> float_bytes(const std::array<float, 4>& v) {
  return {reinterpret_cast<const std::uint8_t*>(v.data()), sizeof v};
}

const char* map_status_text(rw_gpu::MapStatus s) {
  switch (s) {
    case rw_gpu::MapStatus::Success: return "success";
    case rw_gpu::MapStatus::ValidationError: return "the buffer could not be mapped (validation error)";
    case rw_gpu::MapStatus::Aborted: return "the mapping was aborted";
  }
  return "unknown";
}
}  // namespace

std::string_view hdr_present_wgsl() { return kWgsl; }

HdrPresent HdrPresent::create(const GpuContext& ctx, rw_gpu::TextureFormat format, bool pq) {
  rw_gpu::Device device = ctx.device;
  HdrPresent out;
  out.pq = pq;
  rw_gpu::BindGroupLayoutEntry texture{0, rw_gpu::ShaderStage::Fragment};
  texture.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::UnfilterableFloat, rw_gpu::ViewDimension::D2, false};
  rw_gpu::BindGroupLayoutEntry uniform{1, rw_gpu::ShaderStage::Fragment};
  uniform.buffer = rw_gpu::BufferBindingLayout{};
  out.layout = device.create_bind_group_layout({"rw-render HDR present layout", {texture, uniform}});
  rw_gpu::RenderPipelineDescriptor d;
  d.label = "rw-render HDR present pipeline";
  d.layout = device.create_pipeline_layout({"rw-render HDR present pipeline layout", {out.layout}});
  d.vertex.module = stage_module(device, "vs_main");
  d.fragment = rw_gpu::FragmentState{stage_module(device, "fs_main"), "main", {{format, std::nullopt, rw_gpu::ColorWrite::All}}};
  out.pipeline = device.create_render_pipeline(d);
  out.levels = device.create_buffer(
      {"rw-render HDR present levels", 16, rw_gpu::BufferUsage::Uniform | rw_gpu::BufferUsage::CopyDst, false});
  const std::array<float, 4> initial{1.0f, 1.0f, pq ? 1.0f : 0.0f, 0.0f};
  device.queue().write_buffer(out.levels, 0, float_bytes(initial));
  return out;
}

std::array<float, 4> HdrPresent::levels_block(const HdrLevels& levels, bool pq) {
  const float white = std::fmax(levels.paper_white / 80.0f, 0.01f);
  return {white, std::fmax(levels.peak / 80.0f, white), pq ? 1.0f : 0.0f, 0.0f};
}

rw_gpu::BindGroup HdrPresent::bind_group(rw_gpu::Device& device, const rw_gpu::TextureView& scene) const {
  rw_gpu::BindGroupEntry texture{0};
  texture.texture_view = scene;
  rw_gpu::BindGroupEntry uniform{1};
  uniform.buffer = levels;
  return device.create_bind_group({"rw-render HDR present group", layout, {texture, uniform}});
}

void HdrPresent::draw(rw_gpu::Device& device, rw_gpu::Queue& queue, const rw_gpu::TextureView& target,
                      const rw_gpu::BindGroup& group, const HdrLevels& hdr) const {
  const std::array<float, 4> block = levels_block(hdr, pq);
  queue.write_buffer(levels, 0, float_bytes(block));
  auto encoder = device.create_command_encoder("rw-render HDR present encoder");
  rw_gpu::RenderPassDescriptor rp;
  rp.label = "rw-render HDR present pass";
  rp.color_attachments.push_back({target, {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store, {0, 0, 0, 1}});
  auto pass = encoder.begin_render_pass(rp);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3, 1);
  pass.end();
  queue.submit(encoder.finish());
}

rw_core::Result<ReadbackLayout> readback_layout(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t bytes_per_texel) {
  if (width == 0 || height == 0 || bytes_per_texel == 0)
    return rw_core::Error(rw_core::ErrorKind::Limit, "readback size and texel size must be non-zero");
  const std::uint64_t row = static_cast<std::uint64_t>(width) * bytes_per_texel;
  const std::uint64_t padded = (row + 255) / 256 * 256;
  if (padded > UINT32_MAX) return rw_core::Error(rw_core::ErrorKind::Limit, "readback rows do not fit 32 bits");
  return ReadbackLayout{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(padded), padded * height};
}

rw_core::Result<std::vector<std::uint8_t>> read_texture_packed(rw_gpu::Device& device, rw_gpu::Queue& queue,
                                                               const rw_gpu::Texture& texture, std::uint32_t width,
                                                               std::uint32_t height, std::uint32_t bytes_per_texel) {
  auto layout = readback_layout(width, height, bytes_per_texel);
  if (!layout.ok()) return layout.error();
  const ReadbackLayout l = *layout;
  rw_gpu::Buffer buffer = device.create_buffer(
      {"rw-render readback", l.buffer_bytes, rw_gpu::BufferUsage::MapRead | rw_gpu::BufferUsage::CopyDst, false});
  auto encoder = device.create_command_encoder("rw-render readback encoder");
  encoder.copy_texture_to_buffer({texture, 0, {}, rw_gpu::TextureAspect::All}, {buffer, 0, l.padded_row, height},
                                 {width, height, 1});
  queue.submit(encoder.finish());
  rw_gpu::MapStatus status = rw_gpu::MapStatus::Aborted;
  buffer.map_async(rw_gpu::MapMode::Read, 0, l.buffer_bytes, [&status](rw_gpu::MapStatus s) { status = s; });
  device.poll(true);
  const auto mapped = buffer.mapped_range(0, l.buffer_bytes);
  if (status != rw_gpu::MapStatus::Success || mapped.size() != l.buffer_bytes)
    return rw_core::Error(rw_core::ErrorKind::Internal, rw_core::cat("map readback: ", map_status_text(status)));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(l.row_bytes) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * l.row_bytes,
                mapped.data() + static_cast<std::size_t>(y) * l.padded_row, l.row_bytes);
  buffer.unmap();
  buffer.destroy();
  return out;
}

float half_to_float(std::uint16_t h) {
  const int e = (h >> 10) & 0x1F;
  const int m = h & 0x3FF;
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  if (e == 0) return sign * std::ldexp(static_cast<float>(m), -24);
  if (e == 31) return m != 0 ? std::numeric_limits<float>::quiet_NaN() : sign * std::numeric_limits<float>::infinity();
  return sign * std::ldexp(static_cast<float>(m + 1024), e - 25);
}

std::uint8_t srgb_byte(float v) {
  if (std::isnan(v)) return 0;
  if (v == std::numeric_limits<float>::infinity()) return 255;
  v = util::clamp01(v);
  const float encoded = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::min(util::saturate_cast<std::uint32_t>(encoded * 255.0f + 0.5f), 255u));
}

rw_core::Result<std::vector<std::uint8_t>> read_texture_rgba16f_sdr(rw_gpu::Device& device, rw_gpu::Queue& queue,
                                                                    const rw_gpu::Texture& texture,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    float white) {
  auto packed = read_texture_packed(device, queue, texture, width, height, 8);
  if (!packed.ok()) return packed.error();
  const float scale = std::fmax(white, 0.01f);
  const std::vector<std::uint8_t>& src = *packed;
  std::vector<std::uint8_t> out(src.size() / 2);
  for (std::size_t t = 0; t < src.size() / 8; ++t) {
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint16_t bits = 0;
      std::memcpy(&bits, src.data() + t * 8 + c * 2, 2);
      out[t * 4 + c] = srgb_byte(half_to_float(bits) / scale);
    }
    out[t * 4 + 3] = 255;
  }
  return out;
}

}  // namespace rw_render::gpu
