// One frame of a 230k-triangle mesh at 1280x720: clear, draw and read back,
// with 1 and with 4 samples, on the first adapter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rw/gpu/glsl.hpp"
#include "rw/gpu/gpu.hpp"

using namespace rw_gpu;

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

struct Scene {
  Device device;
  Buffer vertices;
  std::uint32_t vertex_count = 0;
  ShaderModule vs, fs;
  bool ok = false;

  Scene() {
    auto instance = Instance::create();
    if (!instance.ok()) return;
    auto adapter = instance->request_adapter();
    if (!adapter) return;
    auto dev = adapter->request_device({"bench", {}, std::nullopt});
    if (!dev.ok()) return;
    device = *dev;
    // A 340x340 grid of quads: 231,200 triangles over the whole frame.
    constexpr int n = 340;
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(n) * n * 12);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const float x0 = -1 + 2.0f * x / n, x1 = -1 + 2.0f * (x + 1) / n;
        const float y0 = -1 + 2.0f * y / n, y1 = -1 + 2.0f * (y + 1) / n;
        const float q[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
        v.insert(v.end(), q, q + 12);
      }
    }
    vertex_count = static_cast<std::uint32_t>(v.size() / 2);
    vertices = device.create_buffer({"grid", v.size() * 4, BufferUsage::Vertex | BufferUsage::CopyDst, false});
    device.queue().write_buffer(vertices, 0, {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * 4});
    vs = device.create_shader_module({"vs", compile_glsl(GlslStage::Vertex, R"(#version 450
layout(location = 0) in vec2 p;
layout(location = 0) out vec2 uv;
void main() { uv = p; gl_Position = vec4(p, 0.5, 1.0); })").value()});
    fs = device.create_shader_module({"fs", compile_glsl(GlslStage::Fragment, R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 c;
void main() { c = vec4(uv * 0.5 + 0.5, 0.25, 1.0); })").value()});
    ok = vertices.valid() && vs.valid() && fs.valid();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_FrameDrawAndReadBack(benchmark::State& state) {
  auto& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GPU adapter");
    return;
  }
  const auto samples = static_cast<std::uint32_t>(state.range(0));
  RenderPipelineDescriptor pd;
  pd.layout = s.device.create_pipeline_layout({});
  pd.vertex = {s.vs, "main", {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}}};
  pd.fragment = FragmentState{s.fs, "main", {{TextureFormat::Rgba8Unorm}}};
  pd.multisample.count = samples;
  auto pipeline = s.device.create_render_pipeline(pd);
  TextureDescriptor td;
  td.size = {kWidth, kHeight, 1};
  td.usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
  Texture resolved = s.device.create_texture(td);
  Texture msaa;
  if (samples > 1) {
    td.sample_count = samples;
    td.usage = TextureUsage::RenderAttachment;
    msaa = s.device.create_texture(td);
  }
  const std::uint32_t row = padded_bytes_per_row(kWidth * 4);
  Buffer read = s.device.create_buffer({"read", std::uint64_t{row} * kHeight, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  for (auto _ : state) {
    auto enc = s.device.create_command_encoder();
    RenderPassDescriptor rp;
    if (samples > 1) {
      rp.color_attachments.push_back({msaa.create_view(), resolved.create_view(), LoadOp::Clear, StoreOp::Discard, {0, 0, 0, 1}});
    } else {
      rp.color_attachments.push_back({resolved.create_view(), {}, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}});
    }
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, s.vertices);
    pass.draw(s.vertex_count);
    pass.end();
    enc.copy_texture_to_buffer({resolved}, {read, 0, row, 0}, {kWidth, kHeight, 1});
    s.device.queue().submit(enc.finish());
    read.map_async(MapMode::Read, 0, read.size(), nullptr);
    s.device.poll(true);
    benchmark::DoNotOptimize(read.mapped_range(0, 16).data());
    read.unmap();
  }
  state.SetLabel(s.device.adapter_info().name);
}

}  // namespace

BENCHMARK(BM_FrameDrawAndReadBack)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
