// Drawing with the composed shader texts and reading the pixels back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shader_fixture.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/shaders.hpp"
#include "rw/render/host/uniforms.hpp"

namespace {

using namespace rw_render;
namespace TU = rw_gpu::TextureUsage;

class ShaderDraw : public host_test::ShaderTest {};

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
  const auto px = render(pipeline, {}, {}, 3, 8);
  ASSERT_EQ(px.size(), 8u * 8u * 4u);
  for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(px[i * 4], 255) << "pixel " << i;
  // The screen point runs from -1 to 1 across the target: the left column's
  // centre is at -0.875, the right's at 0.875.
  EXPECT_NEAR(px[1], 0.5 * -0.875 * 255 + 127.5, 1.5);
  EXPECT_NEAR(px[7 * 4 + 1], 0.5 * 0.875 * 255 + 127.5, 1.5);
}

// Draws the sky over a 64 x 64 target and returns the pixels; every sky
// texture is a white texel except the cloud layers', which is clear.
class SkyDraw : public ShaderDraw {
 protected:
  std::vector<std::uint8_t> draw(const shaders::FrameUniform& frame, const shaders::SkyViewUniform& view) {
    const std::string text = shaders::sky_source();
    const auto all = rw_gpu::ShaderStage::Vertex | rw_gpu::ShaderStage::Fragment;
    rw_gpu::BindGroupLayoutEntry fe{0, all};
    fe.buffer = rw_gpu::BufferBindingLayout{};
    auto frame_layout = device_.create_bind_group_layout({"frame", {fe}});
    std::vector<rw_gpu::BindGroupLayoutEntry> sky_entries;
    for (std::uint32_t b = 0; b < 6; ++b) {
      rw_gpu::BindGroupLayoutEntry e{b, all};
      if (b == 0) e.buffer = rw_gpu::BufferBindingLayout{};
      else if (b == 2) e.sampler = rw_gpu::SamplerBindingLayout{};
      else e.texture = rw_gpu::TextureBindingLayout{};
      sky_entries.push_back(e);
    }
    auto sky_layout = device_.create_bind_group_layout({"sky", sky_entries});
    rw_gpu::RenderPipelineDescriptor pd;
    pd.label = "sky";
    pd.layout = device_.create_pipeline_layout({"sky", {frame_layout, sky_layout}});
    pd.vertex.module = module(text, "vs_sky");
    pd.vertex.entry_point = "main";
    pd.fragment = rw_gpu::FragmentState{module(text, "fs_sky"), "main", {{rw_gpu::TextureFormat::Rgba8Unorm}}, {}};
    auto pipeline = device_.create_render_pipeline(pd);
    if (!pipeline.valid()) {
      ADD_FAILURE() << "sky pipeline";
      return {};
    }
    const auto uniform = [&](const void* data, std::size_t size) { return buffer(data, size, rw_gpu::BufferUsage::Uniform); };
    auto white = texture(1, 1, rw_gpu::TextureFormat::Rgba8Unorm, TU::TextureBinding | TU::CopyDst);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    queue_.write_texture({white}, texel, {0, 4, 1}, {1, 1, 1});
    std::vector<rw_gpu::BindGroupEntry> sky_bind(6);
    for (std::uint32_t b = 0; b < 6; ++b) sky_bind[b].binding = b;
    sky_bind[0].buffer = uniform(&view, sizeof view);
    sky_bind[2].sampler = device_.create_sampler();
    auto clear = texture(1, 1, rw_gpu::TextureFormat::Rgba8Unorm, TU::TextureBinding | TU::CopyDst);
    const std::uint8_t none[4] = {0, 0, 0, 0};
    queue_.write_texture({clear}, none, {0, 4, 1}, {1, 1, 1});
    sky_bind[1].texture_view = clear.create_view();
    for (std::uint32_t b : {3u, 4u, 5u}) sky_bind[b].texture_view = white.create_view();
    rw_gpu::BindGroupEntry fb;
    fb.buffer = uniform(&frame, sizeof frame);
    auto g0 = device_.create_bind_group({"frame", frame_layout, {fb}});
    auto g1 = device_.create_bind_group({"sky", sky_layout, sky_bind});
    return render(pipeline, {g0, g1}, {}, 3, 64);
  }
};

// With stars off the star brightness changes nothing; with stars on (the
// stars-only setting) some pixels gain light.
TEST_F(SkyDraw, StarsOff) {
  shaders::FrameUniform frame{};
  frame.sky_sun = {0.05f, 0.05f, 0.08f, 1.0f};
  frame.sky_moon = {0.05f, 0.05f, 0.08f, 0.0f};
  frame.sun_dir = {0, -1, 0, 0};
  frame.sky_misc = {0, 1, 0, 0};
  shaders::SkyViewUniform view{};
  view.right = {1, 0, 0, 1};
  view.up = {0, 0.7071068f, -0.7071068f, 1};
  view.forward = {0, 0.7071068f, 0.7071068f, 0};
  const auto dark = draw(frame, view);
  ASSERT_EQ(dark.size(), 64u * 64u * 4u);
  frame.sky_misc[0] = 4.0f;
  EXPECT_EQ(draw(frame, view), dark);
  view.forward[3] = 2.0f;
  const auto starry = draw(frame, view);
  ASSERT_EQ(starry.size(), dark.size());
  std::size_t brighter = 0;
  for (std::size_t i = 0; i < dark.size(); i += 4) brighter += starry[i + 2] > dark[i + 2] ? 1 : 0;
  EXPECT_GT(brighter, 0u);
}

// The classic dome draws its sun billboard whatever the disc mode.
TEST_F(SkyDraw, ClassicBillboardsInEveryDiscMode) {
  shaders::FrameUniform frame{};
  frame.classic = {0, 1, 0, 0.7853982f};  // classic sky; the sun at 45 degrees in the x-y plane
  frame.sky_sun = {0.05f, 0.05f, 0.05f, 1.0f};
  frame.sky_moon = {0.05f, 0.05f, 0.05f, 0.0f};
  frame.sun_colour = {1, 0, 0, 1};
  shaders::SkyViewUniform view{};
  view.right = {0, 0, -1, 0.01f};
  view.up = {-0.7071068f, 0.7071068f, 0, 0.01f};
  for (const float mode : {0.0f, 1.0f, 2.0f}) {
    view.forward = {0.7071068f, 0.7071068f, 0, mode};
    const auto px = draw(frame, view);
    ASSERT_EQ(px.size(), 64u * 64u * 4u);
    const std::size_t centre = (32 * 64 + 32) * 4;
    EXPECT_GE(px[centre], 250) << "mode " << mode;
    EXPECT_LE(px[centre + 1], 5) << "mode " << mode;
  }
}

}  // namespace
