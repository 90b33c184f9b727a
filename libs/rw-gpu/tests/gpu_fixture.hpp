// Opens the device once per test and reads pictures back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rw/gpu/glsl.hpp"
#include "rw/gpu/gpu.hpp"

namespace gpu_test {

using namespace rw_gpu;

// A full-screen pair of triangles.
inline const char* kFullscreenVertex = R"(#version 450
void main() {
  vec2 p[6] = vec2[](vec2(-1,-1), vec2(1,-1), vec2(1,1), vec2(-1,-1), vec2(1,1), vec2(-1,1));
  gl_Position = vec4(p[gl_VertexIndex], 0.5, 1.0);
})";

// A device on the best adapter. When EMBERLANE_GPU_REQUIRED is "1" (as in CI)
// a machine without an adapter fails the test instead of skipping it.
class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = Instance::create();
    ASSERT_TRUE(instance.ok()) << instance.error().display();
    instance_ = *instance;
    auto adapter = instance_.request_adapter();
    if (!adapter) {
      const char* required = std::getenv("EMBERLANE_GPU_REQUIRED");
      if (required != nullptr && std::string(required) == "1") FAIL() << "no GPU adapter found";
      GTEST_SKIP() << "no GPU adapter";
    }
    adapter_ = *adapter;
    DeviceDescriptor d;
    d.label = "rw-test";
    d.required_features.texture_compression_bc = adapter_.features().texture_compression_bc;
    d.required_features.timestamp_query = adapter_.features().timestamp_query;
    d.required_features.timestamp_query_inside_encoders = adapter_.features().timestamp_query_inside_encoders;
    d.required_features.timestamp_query_inside_passes = adapter_.features().timestamp_query_inside_passes;
    auto device = adapter_.request_device(d);
    ASSERT_TRUE(device.ok()) << device.error().display();
    device_ = *device;
    device_.set_uncaptured_error_callback([this](const GpuError& e) { errors_.push_back(e.message); });
  }

  void TearDown() override {
    if (device_.impl_) {
      EXPECT_TRUE(errors_.empty()) << "first error: " << (errors_.empty() ? "" : errors_[0]);
    }
  }

  ShaderModule shader(GlslStage stage, const std::string& source) {
    auto spirv = compile_glsl(stage, source);
    EXPECT_TRUE(spirv.ok()) << spirv.error().display();
    if (!spirv.ok()) return {};
    return device_.create_shader_module({"test shader", spirv.value()});
  }

  Texture target(std::uint32_t w, std::uint32_t h, TextureFormat format = TextureFormat::Rgba8Unorm,
                 std::uint32_t samples = 1, std::vector<TextureFormat> view_formats = {}) {
    TextureDescriptor d;
    d.label = "target";
    d.size = {w, h, 1};
    d.format = format;
    d.sample_count = samples;
    d.usage = TextureUsage::RenderAttachment | (samples == 1 ? TextureUsage::CopySrc | TextureUsage::TextureBinding : 0u);
    d.view_formats = std::move(view_formats);
    return device_.create_texture(d);
  }

  // The texture's first level as tightly packed rows.
  std::vector<std::uint8_t> read_back(const Texture& t, std::uint32_t bytes_per_texel = 4) {
    const auto& d = t.descriptor();
    const std::uint32_t row = d.size.width * bytes_per_texel;
    const std::uint32_t padded = padded_bytes_per_row(row);
    Buffer buf = device_.create_buffer({"read back", std::uint64_t{padded} * d.size.height,
                                        BufferUsage::MapRead | BufferUsage::CopyDst, false});
    auto enc = device_.create_command_encoder();
    enc.copy_texture_to_buffer({t, 0, {}, TextureAspect::All}, {buf, 0, padded, 0}, {d.size.width, d.size.height, 1});
    device_.queue().submit(enc.finish());
    bool mapped = false;
    buf.map_async(MapMode::Read, 0, buf.size(), [&](MapStatus s) { mapped = s == MapStatus::Success; });
    device_.poll(true);
    EXPECT_TRUE(mapped);
    std::vector<std::uint8_t> out;
    auto bytes = buf.mapped_range(0, buf.size());
    for (std::uint32_t y = 0; y < d.size.height && !bytes.empty(); ++y)
      out.insert(out.end(), bytes.begin() + std::ptrdiff_t{y} * padded, bytes.begin() + std::ptrdiff_t{y} * padded + row);
    buf.unmap();
    return out;
  }

  // A layout of `count` read-write storage buffers at bindings 0, 1, ... for compute.
  BindGroupLayout storage_layout(std::uint32_t count) {
    std::vector<BindGroupLayoutEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      entries[i].binding = i;
      entries[i].visibility = ShaderStage::Compute;
      entries[i].buffer = BufferBindingLayout{BufferBindingType::Storage};
    }
    return device_.create_bind_group_layout({"storage", entries});
  }

  // The buffer's bytes, copied out through a mappable buffer.
  std::vector<std::uint8_t> read_buffer(const Buffer& src) {
    Buffer read = device_.create_buffer({"read", src.size(), BufferUsage::MapRead | BufferUsage::CopyDst, false});
    auto enc = device_.create_command_encoder();
    enc.copy_buffer_to_buffer(src, 0, read, 0, src.size());
    device_.queue().submit(enc.finish());
    read.map_async(MapMode::Read, 0, read.size(), nullptr);
    device_.poll(true);
    auto bytes = read.mapped_range(0, read.size());
    return {bytes.begin(), bytes.end()};
  }

  // Every texel of a 2D texture's first level as the device samples it
  // (texelFetch into an RGBA8 target of the same size), read back.
  std::vector<std::uint8_t> fetch_texels(const Texture& src) {
    if (!fetch_pipeline_.valid()) {
      BindGroupLayoutEntry entry;
      entry.binding = 0;
      entry.visibility = ShaderStage::Fragment;
      entry.texture = TextureBindingLayout{};
      fetch_layout_ = device_.create_bind_group_layout({"fetch", {entry}});
      RenderPipelineDescriptor pd;
      pd.layout = device_.create_pipeline_layout({"fetch", {fetch_layout_}});
      pd.vertex.module = shader(GlslStage::Vertex, kFullscreenVertex);
      pd.fragment = FragmentState{shader(GlslStage::Fragment, R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0) uniform texture2D tex;
layout(location = 0) out vec4 color;
void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); })"),
                                  "main",
                                  {{TextureFormat::Rgba8Unorm}}};
      fetch_pipeline_ = device_.create_render_pipeline(pd);
    }
    BindGroupEntry be;
    be.binding = 0;
    be.texture_view = src.create_view();
    auto group = device_.create_bind_group({"fetch", fetch_layout_, {be}});
    const auto& size = src.descriptor().size;
    Texture out = target(size.width, size.height);
    auto enc = device_.create_command_encoder();
    RenderPassDescriptor rp;
    rp.color_attachments.push_back({out.create_view(), {}, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 0}});
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(fetch_pipeline_);
    pass.set_bind_group(0, group);
    pass.draw(6);
    pass.end();
    device_.queue().submit(enc.finish());
    return read_back(out);
  }

  Instance instance_;
  Adapter adapter_;
  Device device_;
  std::vector<std::string> errors_;
  BindGroupLayout fetch_layout_;
  RenderPipeline fetch_pipeline_;
};


}  // namespace gpu_test
