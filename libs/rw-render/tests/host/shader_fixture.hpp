// A GPU context for drawing with the renderer's WGSL texts: shader modules
// from a text and entry point, and filled buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/hdr_present.hpp"

namespace host_test {

class ShaderTest : public GpuContextTest {
 protected:
  rw_gpu::ShaderModule module(const std::string& text, const char* entry) {
    auto compiled = rw_gpu::wgsl::compile(text, entry);
    if (!compiled.ok()) {
      ADD_FAILURE() << entry << ": " << compiled.error().display();
      return {};
    }
    return device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, entry));
  }

  rw_gpu::Buffer buffer(const void* data, std::size_t size, std::uint32_t usage) {
    auto b = device_.create_buffer({"data", size, usage | rw_gpu::BufferUsage::CopyDst, false});
    queue_.write_buffer(b, 0, {static_cast<const std::uint8_t*>(data), size});
    return b;
  }

  // Draws `vertices` vertices (one instance) with the pipeline and groups
  // into a cleared size x size RGBA8 target after `before` (extra passes on
  // the same encoder); returns its bytes, empty on failure.
  template <typename Before = void (*)(rw_gpu::CommandEncoder&)>
  std::vector<std::uint8_t> render(const rw_gpu::RenderPipeline& pipeline, const std::vector<rw_gpu::BindGroup>& groups,
                                   const std::vector<rw_gpu::Buffer>& vertex_buffers, std::uint32_t vertices,
                                   std::uint32_t size, Before before = [](rw_gpu::CommandEncoder&) {}) {
    auto target = texture(size, size, rw_gpu::TextureFormat::Rgba8Unorm,
                          rw_gpu::TextureUsage::RenderAttachment | rw_gpu::TextureUsage::CopySrc);
    auto enc = device_.create_command_encoder();
    before(enc);
    rw_gpu::RenderPassDescriptor rp;
    rp.color_attachments.push_back({target.create_view(), {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store, {0, 0, 0, 0}});
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    for (std::uint32_t g = 0; g < groups.size(); ++g) pass.set_bind_group(g, groups[g]);
    for (std::uint32_t b = 0; b < vertex_buffers.size(); ++b) pass.set_vertex_buffer(b, vertex_buffers[b]);
    pass.draw(vertices);
    pass.end();
    queue_.submit(enc.finish());
    auto px = rw_render::gpu::read_texture_packed(device_, queue_, target, size, size, 4);
    if (!px.ok()) {
      ADD_FAILURE() << px.error().display();
      return {};
    }
    return *px;
  }
};

}  // namespace host_test
