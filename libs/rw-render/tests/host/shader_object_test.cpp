// The object shader's lit program drawn over the whole target with the
// renderer's bind group layouts assembled here, and its pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/shaders.hpp"
#include "rw/render/host/uniforms.hpp"

namespace {

using namespace rw_render;
namespace TU = rw_gpu::TextureUsage;

constexpr std::uint32_t kSize = 16;

// What one draw takes: the frame, the material, the instance parameters, the
// diffuse picture (RGBA bytes, `picture_side` texels square), the shadow
// map's depth and the "a2c" constant.
struct ObjectScene {
  shaders::FrameUniform frame{};
  shaders::MaterialUniform material{};
  std::array<float, 4> params{1, 0, 0, 0};
  std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(4, 255);
  std::uint32_t picture_side = 1;
  float shadow_depth = 1.0f;
  double a2c = 0.0;
};

class ObjectDraw : public host_test::GpuContextTest {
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

  rw_gpu::TextureView picture(std::uint32_t side, const std::vector<std::uint8_t>& texels, std::uint32_t layers = 1) {
    rw_gpu::TextureDescriptor d;
    d.label = "picture";
    d.size = {side, side, layers};
    d.usage = TU::TextureBinding | TU::CopyDst;
    auto t = device_.create_texture(d);
    for (std::uint32_t layer = 0; layer < layers; ++layer)
      queue_.write_texture({t, 0, {0, 0, layer}}, {texels.data(), texels.size()}, {0, 4 * side, side}, {side, side, 1});
    rw_gpu::TextureViewDescriptor vd;
    if (layers == 6) vd.dimension = rw_gpu::ViewDimension::Cube;
    return t.create_view(vd);
  }

  // Draws a quad over the whole target at depth 0.5 facing +y in the world
  // (clip space is the world: view_proj and light_vp are left as the scene
  // sets them), uv 0..1 across it, and returns the RGBA bytes.
  std::vector<std::uint8_t> draw(const ObjectScene& s) {
    const std::string text = shaders::object_source_with(0.96f, 1.33f);
    const auto both = rw_gpu::ShaderStage::Vertex | rw_gpu::ShaderStage::Fragment;
    const auto entry = [&](std::uint32_t b, char kind) {
      rw_gpu::BindGroupLayoutEntry e{b, both};
      if (kind == 'u') e.buffer = rw_gpu::BufferBindingLayout{};
      if (kind == 't') e.texture = rw_gpu::TextureBindingLayout{};
      if (kind == 'c') e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Float, rw_gpu::ViewDimension::Cube};
      if (kind == 'd') e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Depth};
      if (kind == 's') e.sampler = rw_gpu::SamplerBindingLayout{};
      if (kind == 'z') e.sampler = rw_gpu::SamplerBindingLayout{rw_gpu::SamplerBindingType::Comparison};
      return e;
    };
    const auto layout = [&](const char* kinds) {
      std::vector<rw_gpu::BindGroupLayoutEntry> entries;
      for (std::uint32_t b = 0; kinds[b] != 0; ++b) entries.push_back(entry(b, kinds[b]));
      return device_.create_bind_group_layout({"layout", entries});
    };
    auto frame_layout = layout("u");
    auto material_layout = layout("tsuttts");
    auto shared_layout = layout("dzcstsu");

    rw_gpu::RenderPipelineDescriptor pd;
    pd.label = "object";
    pd.layout = device_.create_pipeline_layout({"object", {frame_layout, material_layout, shared_layout}});
    pd.vertex.module = module(text, "vs_main");
    rw_gpu::VertexBufferLayout vertices{32, rw_gpu::VertexStepMode::Vertex,
                                        {{rw_gpu::VertexFormat::Float32x3, 0, 0},
                                         {rw_gpu::VertexFormat::Float32x3, 12, 1},
                                         {rw_gpu::VertexFormat::Float32x2, 24, 2}}};
    rw_gpu::VertexBufferLayout instances{80, rw_gpu::VertexStepMode::Instance, {}};
    for (std::uint32_t i = 0; i < 5; ++i) instances.attributes.push_back({rw_gpu::VertexFormat::Float32x4, 16u * i, 3 + i});
    pd.vertex.buffers = {vertices, instances};
    pd.fragment = rw_gpu::FragmentState{module(text, "fs_main"), "main", {{rw_gpu::TextureFormat::Rgba8Unorm}}, {{"a2c", s.a2c}}};
    auto pipeline = device_.create_render_pipeline(pd);
    if (!pipeline.valid()) {
      ADD_FAILURE() << "object pipeline";
      return {};
    }

    const float quad[6][8] = {{-1, -1, 0.5f, 0, 1, 0, 0, 1}, {1, -1, 0.5f, 0, 1, 0, 1, 1}, {1, 1, 0.5f, 0, 1, 0, 1, 0},
                              {-1, -1, 0.5f, 0, 1, 0, 0, 1}, {1, 1, 0.5f, 0, 1, 0, 1, 0}, {-1, 1, 0.5f, 0, 1, 0, 0, 0}};
    const float instance[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                s.params[0], s.params[1], s.params[2], s.params[3]};
    auto vb = buffer(quad, sizeof quad, rw_gpu::BufferUsage::Vertex);
    auto ib = buffer(instance, sizeof instance, rw_gpu::BufferUsage::Vertex);

    const std::vector<std::uint8_t> white(4, 255);
    const auto ub = [&](const void* data, std::size_t size) {
      rw_gpu::BindGroupEntry e;
      e.buffer = buffer(data, size, rw_gpu::BufferUsage::Uniform);
      return e;
    };
    const auto tb = [&](rw_gpu::TextureView v) {
      rw_gpu::BindGroupEntry e;
      e.texture_view = v;
      return e;
    };
    const auto sb = [&](rw_gpu::SamplerDescriptor d) {
      rw_gpu::BindGroupEntry e;
      e.sampler = device_.create_sampler(d);
      return e;
    };
    const auto numbered = [](std::vector<rw_gpu::BindGroupEntry> entries) {
      for (std::uint32_t b = 0; b < entries.size(); ++b) entries[b].binding = b;
      return entries;
    };
    rw_gpu::SamplerDescriptor repeat;
    repeat.address_mode_u = repeat.address_mode_v = rw_gpu::AddressMode::Repeat;
    rw_gpu::SamplerDescriptor compare;
    compare.compare = rw_gpu::CompareFunction::LessEqual;

    rw_gpu::TextureDescriptor sd;
    sd.label = "shadow map";
    sd.format = rw_gpu::TextureFormat::Depth32Float;
    sd.usage = TU::RenderAttachment | TU::TextureBinding;
    auto shadow = device_.create_texture(sd);
    std::array<shaders::FaceSlotUniform, shaders::kFaceSlots> faces{};

    auto g0 = device_.create_bind_group({"frame", frame_layout, numbered({ub(&s.frame, sizeof s.frame)})});
    auto g1 = device_.create_bind_group(
        {"material", material_layout,
         numbered({tb(picture(s.picture_side, s.picture)), sb(repeat), ub(&s.material, sizeof s.material),
                   tb(picture(1, white)), tb(picture(1, {128, 128, 255, 255})), tb(picture(1, white)), sb({})})});
    auto g2 = device_.create_bind_group(
        {"shared", shared_layout,
         numbered({tb(shadow.create_view()), sb(compare), tb(picture(1, white, 6)), sb({}), tb(picture(1, {0, 0, 0, 0})),
                   sb({}), ub(faces.data(), sizeof faces)})});

    auto target = texture(kSize, kSize, rw_gpu::TextureFormat::Rgba8Unorm, TU::RenderAttachment | TU::CopySrc);
    auto enc = device_.create_command_encoder();
    {
      rw_gpu::RenderPassDescriptor clear;
      clear.depth_stencil_attachment = rw_gpu::RenderPassDepthStencilAttachment{shadow.create_view()};
      clear.depth_stencil_attachment->depth_clear_value = s.shadow_depth;
      auto pass = enc.begin_render_pass(clear);
      pass.end();
    }
    rw_gpu::RenderPassDescriptor rp;
    rp.color_attachments.push_back({target.create_view(), {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store, {0, 0, 0, 0}});
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, g0);
    pass.set_bind_group(1, g1);
    pass.set_bind_group(2, g2);
    pass.set_vertex_buffer(0, vb);
    pass.set_vertex_buffer(1, ib);
    pass.draw(6);
    pass.end();
    queue_.submit(enc.finish());
    auto px = gpu::read_texture_packed(device_, queue_, target, kSize, kSize, 4);
    if (!px.ok()) {
      ADD_FAILURE() << px.error().display();
      return {};
    }
    return *px;
  }
};

// A plain scene: identity transforms, the sun straight above, white
// textures, ambient 0.2 and sun 0.6 (lit 0.8, shadowed 0.2), exponent 1.
ObjectScene plain_scene() {
  ObjectScene s;
  const shaders::Mat4f identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  s.frame.view_proj = identity;
  s.frame.light_vp = identity;
  s.frame.sun_dir = {0, 1, 0, 0};
  s.frame.ambient = {0.2f, 0.2f, 0.2f, 1};
  s.frame.directed = {0.6f, 0.6f, 0.6f, 1};
  s.frame.exposure = {2, 1, 1, 1};
  s.frame.eye = {0, 0, -1, 0};
  s.frame.terrain = {1, 1, 0, 1};
  s.frame.terrain2 = {1, 0.35f, 1, 0};
  s.frame.ground = {0, 0, 0, 1e6f};
  s.material.color = {1, 1, 1, 1};
  s.material.uv_scale = {1, 1};
  s.material.alpha_cut = -1;
  return s;
}

std::uint8_t red_at(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
  return px[(y * kSize + x) * 4];
}

TEST_F(ObjectDraw, FadeDitherLeavesOutTheLowOrders) {
  const int order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  for (const float fade : {0.0f, 0.5f, 1.0f}) {
    ObjectScene s = plain_scene();
    s.params[1] = fade;
    const auto px = draw(s);
    ASSERT_EQ(px.size(), kSize * kSize * 4);
    for (std::uint32_t y = 0; y < kSize; ++y)
      for (std::uint32_t x = 0; x < kSize; ++x) {
        const bool left_out = (order[(y % 4) * 4 + x % 4] + 0.5f) / 16.0f < fade;
        EXPECT_EQ(px[(y * kSize + x) * 4 + 3] == 0, left_out) << "fade " << fade << " at " << x << ", " << y;
      }
  }
}

// With one sample (no "a2c") a cut-out keeps its plain alpha test even when
// its material and the frame ask for the smooth outline.
TEST_F(ObjectDraw, OneSampleCutOutKeepsThePlainAlphaTest) {
  ObjectScene s = plain_scene();
  s.picture_side = 4;
  s.picture.clear();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t a = x < 2 ? 255 : 40;
      s.picture.insert(s.picture.end(), {255, 255, 255, a});
    }
  s.material.alpha_cut = 0.5f;
  s.material.swing = {0, 0, 0, 2};  // outline level 1
  s.frame.fog_b = {0, 1, 2, 0};     // every cut-out takes the outline
  const auto px = draw(s);
  ASSERT_EQ(px.size(), kSize * kSize * 4);
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      EXPECT_EQ(px[(y * kSize + x) * 4 + 3], x < kSize / 2 ? 255 : 0) << x << ", " << y;
    }
}

// A figure takes no cast shadow from the sun's map, but the cloud shade
// still darkens it.
TEST_F(ObjectDraw, FigureTakesTheCloudShadeButNoSunShadow) {
  ObjectScene s = plain_scene();
  s.frame.sun_dir[3] = 1;  // shadow casting on
  s.shadow_depth = 0;      // everything lies behind the casters
  const auto object = draw(s);
  s.params[3] = 1;
  const auto figure = draw(s);
  ASSERT_EQ(object.size(), kSize * kSize * 4);
  ASSERT_EQ(figure.size(), object.size());
  EXPECT_NEAR(red_at(object, 8, 8), 51, 2);   // ambient only
  EXPECT_NEAR(red_at(figure, 8, 8), 204, 2);  // ambient and the sun
  // Thick cloud over the whole sky: the figure loses the sun again.
  s.frame.cloud_shadow = {0, 140, 1, 1};
  s.frame.cloud_deck = {1, 1000, 0, 1};
  const auto clouded = draw(s);
  ASSERT_EQ(clouded.size(), object.size());
  EXPECT_NEAR(red_at(clouded, 8, 8), 51, 2);
}

// Under the classic light an object shows no shadow, highlight or
// reflection, and its light is clamped to 1 before the fog.
TEST_F(ObjectDraw, ClassicLightClampsBeforeFogWithoutShadowOrShine) {
  ObjectScene s = plain_scene();
  s.frame.ambient = {1, 1, 1, 1};
  s.frame.directed = {1, 1, 1, 1};
  s.frame.exposure = {2, 2, 1, 1};  // the light reaches 2
  s.frame.sun_dir[3] = 1;
  s.shadow_depth = 0;
  s.material.specular = {0, 1, 1, 0};
  s.material.shading = {1, 0, 0, 1};
  s.frame.cloud_sun = {0, 0, 0, 1};
  // Fog to black at about half visibility at the quad.
  s.frame.fog_colour = {0, 0, 0, 1};
  s.frame.fog_a = {-1000, 1000, 0, 2000};
  s.frame.classic = {0, 0, 1, 0};
  const auto classic = draw(s);
  ASSERT_EQ(classic.size(), kSize * kSize * 4);
  // decode(0.5 * encode(1)) = 0.5^2.2; unclamped, 2 would give about 0.43.
  EXPECT_NEAR(red_at(classic, 8, 8), 0.2176 * 255, 2.5);
  s.frame.classic[2] = 0;
  const auto modern = draw(s);
  ASSERT_EQ(modern.size(), classic.size());
  EXPECT_GT(std::abs(int(red_at(modern, 8, 8)) - int(red_at(classic, 8, 8))), 10);
}

}  // namespace
