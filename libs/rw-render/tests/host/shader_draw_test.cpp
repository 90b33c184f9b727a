// Drawing with the composed shader texts and reading the pixels back.
#include <gtest/gtest.h>

#include <string>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/shaders.hpp"

namespace {

using namespace rw_render;
namespace TU = rw_gpu::TextureUsage;

class ShaderDraw : public host_test::GpuContextTest {
 protected:
  rw_gpu::ShaderModule module(const std::string& text, const char* entry) {
    auto compiled = rw_gpu::wgsl::compile(text, entry);
    if (!compiled.ok()) {
      ADD_FAILURE() << entry << ": " << compiled.error().display();
      return {};
    }
    return device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, entry));
  }
};

// The sky's triangle covers the whole target from the vertex index alone,
// with no buffers bound; the probe fragment paints what it covers and
// reports the screen point the vertex stage handed on.
TEST_F(ShaderDraw, SkyTriangleCoversTheScreen) {
  const std::string text = shaders::sky_source() +
                           "\n@fragment\nfn fs_probe(in: SkyOut) -> @location(0) vec4<f32> {\n"
                           "    return vec4<f32>(1.0, 0.5 * in.screen.x + 0.5, 0.5 * in.screen.y + 0.5, 1.0);\n}\n";
  rw_gpu::RenderPipelineDescriptor pd;
  pd.label = "sky probe";
  pd.layout = device_.create_pipeline_layout({"sky probe", {}});
  pd.vertex.module = module(text, "vs_sky");
  pd.vertex.entry_point = "main";
  pd.fragment = rw_gpu::FragmentState{module(text, "fs_probe"), "main", {{rw_gpu::TextureFormat::Rgba8Unorm}}, {}};
  auto pipeline = device_.create_render_pipeline(pd);
  ASSERT_TRUE(pipeline.valid());
  auto target = texture(8, 8, rw_gpu::TextureFormat::Rgba8Unorm, TU::RenderAttachment | TU::CopySrc);
  auto enc = device_.create_command_encoder();
  rw_gpu::RenderPassDescriptor rp;
  rp.color_attachments.push_back({target.create_view(), {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store, {0, 0, 0, 0}});
  auto pass = enc.begin_render_pass(rp);
  pass.set_pipeline(pipeline);
  pass.draw(3);
  pass.end();
  queue_.submit(enc.finish());
  const auto px = gpu::read_texture_packed(device_, queue_, target, 8, 8, 4);
  ASSERT_TRUE(px.ok());
  for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ((*px)[i * 4], 255) << "pixel " << i;
  // The screen point runs from -1 to 1 across the target: the left column's
  // centre is at -0.875, the right's at 0.875.
  EXPECT_NEAR((*px)[1], 0.5 * -0.875 * 255 + 127.5, 1.5);
  EXPECT_NEAR((*px)[7 * 4 + 1], 0.5 * 0.875 * 255 + 127.5, 1.5);
}

}  // namespace
