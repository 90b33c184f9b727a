// The GPU renderer core's read-back and pipeline building:
// - read_texture_packed of a 1280 × 720 Rgba8 texture, against the same copy
//   and map written straight against the device layer, which keeps the rows
//   as the copy padded them (the packing is the difference);
// - build_pipelines of 44 variant keys on build_threads() threads, against
//   the same keys on one thread (the speed-up).
// Both need a GPU adapter; without one they report an error and skip.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/gpu.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/pipelines.hpp"
#include "rw/render/host/switches.hpp"

namespace {

using namespace rw_render;

gpu::GpuContext* context() {
  static std::optional<gpu::GpuContext> ctx = [] {
    auto c = gpu::GpuContext::create();
    return c.ok() ? *c : std::nullopt;
  }();
  return ctx ? &*ctx : nullptr;
}

constexpr std::uint32_t kW = 1280, kH = 720;

rw_gpu::Texture frame(gpu::GpuContext& ctx) {
  rw_gpu::TextureDescriptor d;
  d.label = "bench frame";
  d.size = {kW, kH, 1};
  d.format = rw_gpu::TextureFormat::Rgba8Unorm;
  d.usage = rw_gpu::TextureUsage::CopySrc | rw_gpu::TextureUsage::CopyDst;
  auto t = ctx.device.create_texture(d);
  std::vector<std::uint8_t> pixels(std::size_t{kW} * kH * 4, 0x5A);
  ctx.queue.write_texture({t, 0, {}, rw_gpu::TextureAspect::All}, pixels, {0, kW * 4, kH}, {kW, kH, 1});
  return t;
}

void BM_ReadTexturePacked(benchmark::State& state) {
  auto* ctx = context();
  if (!ctx) return state.SkipWithError("no GPU adapter");
  auto t = frame(*ctx);
  for (auto _ : state) {
    auto bytes = gpu::read_texture_packed(ctx->device, ctx->queue, t, kW, kH, 4);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_ReadTexturePacked)->Unit(benchmark::kMillisecond);

void BM_ReadTextureDirect(benchmark::State& state) {
  auto* ctx = context();
  if (!ctx) return state.SkipWithError("no GPU adapter");
  auto t = frame(*ctx);
  const std::uint32_t padded = rw_gpu::padded_bytes_per_row(kW * 4);
  for (auto _ : state) {
    auto buffer = ctx->device.create_buffer(
        {"bench readback", std::uint64_t{padded} * kH, rw_gpu::BufferUsage::MapRead | rw_gpu::BufferUsage::CopyDst, false});
    auto enc = ctx->device.create_command_encoder();
    enc.copy_texture_to_buffer({t}, {buffer, 0, padded, kH}, {kW, kH, 1});
    ctx->queue.submit(enc.finish());
    buffer.map_async(rw_gpu::MapMode::Read, 0, buffer.size(), [](rw_gpu::MapStatus) {});
    ctx->device.poll(true);
    const auto mapped = buffer.mapped_range(0, buffer.size());
    std::vector<std::uint8_t> out(mapped.begin(), mapped.end());
    buffer.unmap();
    buffer.destroy();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_ReadTextureDirect)->Unit(benchmark::kMillisecond);

constexpr const char* kMaterialWgsl = R"(override a2c: f32 = 0.5;
override blend_fade: f32 = 0.0;

struct Out {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_main(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>) -> Out {
  var out: Out;
  out.position = vec4<f32>(position, 1.0);
  out.uv = uv;
  return out;
}

@fragment
fn fs_main(in: Out) -> @location(0) vec4<f32> {
  let a = fract(in.uv.x * 7.0) * (1.0 + blend_fade);
  if (a < a2c * 0.1) {
    discard;
  }
  return vec4<f32>(in.uv, a, a);
}
)";

// 44 variants: every blend with and without culling and fading, and the
// opaque ones without depth writes.
std::vector<gpu::PipelineKey> variant_keys() {
  std::vector<gpu::PipelineKey> keys;
  for (std::uint8_t b = 0; b < 10; ++b)
    for (bool cull : {false, true})
      for (bool fade : {false, true}) keys.push_back({b, b == 0, cull, fade, 0.5});
  for (bool cull : {false, true})
    for (bool fade : {false, true}) keys.push_back({0, false, cull, fade, 0.5});
  return keys;
}

void build(benchmark::State& state, std::size_t threads) {
  auto* ctx = context();
  if (!ctx) return state.SkipWithError("no GPU adapter");
  gpu::PipelineTemplate t;
  auto vs = rw_gpu::wgsl::compile(kMaterialWgsl, "vs_main");
  auto fs = rw_gpu::wgsl::compile(kMaterialWgsl, "fs_main");
  if (!vs.ok() || !fs.ok()) return state.SkipWithError("shader");
  t.vertex = ctx->device.create_shader_module(rw_gpu::wgsl::module_descriptor(**vs));
  t.fragment = ctx->device.create_shader_module(rw_gpu::wgsl::module_descriptor(**fs));
  t.layout = ctx->device.create_pipeline_layout({"bench layout", {}});
  t.vertex_buffers = {{20, rw_gpu::VertexStepMode::Vertex,
                       {{rw_gpu::VertexFormat::Float32x3, 0, 0}, {rw_gpu::VertexFormat::Float32x2, 12, 1}}}};
  t.format = rw_gpu::TextureFormat::Rgba8UnormSrgb;
  t.samples = 4;
  const auto keys = variant_keys();
  for (auto _ : state) {
    auto pipelines = gpu::build_pipelines(ctx->device, t, keys, threads);
    benchmark::DoNotOptimize(pipelines);
  }
  state.counters["threads"] = static_cast<double>(threads);
}

void BM_BuildPipelinesThreads(benchmark::State& state) { build(state, gpu::build_threads()); }
void BM_BuildPipelinesOneThread(benchmark::State& state) { build(state, 1); }
BENCHMARK(BM_BuildPipelinesThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildPipelinesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
