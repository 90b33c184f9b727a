// The object and terrain shaders' lit programs drawn over the whole target
// with the renderer's bind group layouts assembled here, and their pixels
// read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

class ObjectDraw : public host_test::ShaderTest {
 protected:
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

  rw_gpu::BindGroupLayout layout(const char* kinds) {
    const auto both = rw_gpu::ShaderStage::Vertex | rw_gpu::ShaderStage::Fragment;
    std::vector<rw_gpu::BindGroupLayoutEntry> entries;
    for (std::uint32_t b = 0; kinds[b] != 0; ++b) {
      rw_gpu::BindGroupLayoutEntry e{b, both};
      switch (kinds[b]) {
        case 'u': e.buffer = rw_gpu::BufferBindingLayout{}; break;
        case 't': e.texture = rw_gpu::TextureBindingLayout{}; break;
        case 'a': e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Float, rw_gpu::ViewDimension::D2Array}; break;
        case 'n': e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::UnfilterableFloat}; break;
        case 'i': e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Uint}; break;
        case 'c': e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Float, rw_gpu::ViewDimension::Cube}; break;
        case 'd': e.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Depth}; break;
        case 's': e.sampler = rw_gpu::SamplerBindingLayout{}; break;
        case 'z': e.sampler = rw_gpu::SamplerBindingLayout{rw_gpu::SamplerBindingType::Comparison}; break;
      }
      entries.push_back(e);
    }
    return device_.create_bind_group_layout({"layout", entries});
  }

  rw_gpu::BindGroupEntry uniform(const void* data, std::size_t size) {
    rw_gpu::BindGroupEntry e;
    e.buffer = buffer(data, size, rw_gpu::BufferUsage::Uniform);
    return e;
  }
  static rw_gpu::BindGroupEntry view(rw_gpu::TextureView v) {
    rw_gpu::BindGroupEntry e;
    e.texture_view = v;
    return e;
  }
  rw_gpu::BindGroupEntry sampler(const rw_gpu::SamplerDescriptor& d = {}) {
    rw_gpu::BindGroupEntry e;
    e.sampler = device_.create_sampler(d);
    return e;
  }
  rw_gpu::BindGroup group(const rw_gpu::BindGroupLayout& layout, std::vector<rw_gpu::BindGroupEntry> entries) {
    for (std::uint32_t b = 0; b < entries.size(); ++b) entries[b].binding = b;
    return device_.create_bind_group({"group", layout, entries});
  }

  // Draws a quad over the whole target at depth 0.5 facing +y in the world
  // (clip space is the world when view_proj is the identity), uv 0..1 across
  // it scaled by `uv_scale`, with the vertex and fragment entries of `text`
  // and the frame, the given group 1 and the shared group 2 (the shadow map
  // cleared to `shadow_depth`); returns the RGBA bytes.
  std::vector<std::uint8_t> draw_quad(const std::string& text, const char* vs, const char* fs, double a2c,
                                      const shaders::FrameUniform& frame, const std::array<float, 4>& params,
                                      const rw_gpu::BindGroupLayout& g1_layout, const rw_gpu::BindGroup& g1,
                                      float shadow_depth, float uv_scale = 1) {
    auto frame_layout = layout("u");
    auto shared_layout = layout("dzcstsu");
    rw_gpu::RenderPipelineDescriptor pd;
    pd.label = "quad";
    pd.layout = device_.create_pipeline_layout({"quad", {frame_layout, g1_layout, shared_layout}});
    pd.vertex.module = module(text, vs);
    rw_gpu::VertexBufferLayout vertices{32, rw_gpu::VertexStepMode::Vertex,
                                        {{rw_gpu::VertexFormat::Float32x3, 0, 0},
                                         {rw_gpu::VertexFormat::Float32x3, 12, 1},
                                         {rw_gpu::VertexFormat::Float32x2, 24, 2}}};
    rw_gpu::VertexBufferLayout instances{80, rw_gpu::VertexStepMode::Instance, {}};
    for (std::uint32_t i = 0; i < 5; ++i) instances.attributes.push_back({rw_gpu::VertexFormat::Float32x4, 16u * i, 3 + i});
    pd.vertex.buffers = {vertices, instances};
    rw_gpu::PipelineConstants constants;
    if (a2c != 0) constants.push_back({"a2c", a2c});
    pd.fragment = rw_gpu::FragmentState{module(text, fs), "main", {{rw_gpu::TextureFormat::Rgba8Unorm}}, constants};
    auto pipeline = device_.create_render_pipeline(pd);
    if (!pipeline.valid()) {
      ADD_FAILURE() << "pipeline " << fs;
      return {};
    }
    const float u = uv_scale;
    const float quad[6][8] = {{-1, -1, 0.5f, 0, 1, 0, 0, u}, {1, -1, 0.5f, 0, 1, 0, u, u}, {1, 1, 0.5f, 0, 1, 0, u, 0},
                              {-1, -1, 0.5f, 0, 1, 0, 0, u}, {1, 1, 0.5f, 0, 1, 0, u, 0}, {-1, 1, 0.5f, 0, 1, 0, 0, 0}};
    const float instance[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, params[0], params[1], params[2], params[3]};
    auto vb = buffer(quad, sizeof quad, rw_gpu::BufferUsage::Vertex);
    auto ib = buffer(instance, sizeof instance, rw_gpu::BufferUsage::Vertex);

    rw_gpu::SamplerDescriptor compare;
    compare.compare = rw_gpu::CompareFunction::LessEqual;
    rw_gpu::TextureDescriptor sd;
    sd.label = "shadow map";
    sd.format = rw_gpu::TextureFormat::Depth32Float;
    sd.usage = TU::RenderAttachment | TU::TextureBinding;
    auto shadow = device_.create_texture(sd);
    std::array<shaders::FaceSlotUniform, shaders::kFaceSlots> faces{};
    const std::vector<std::uint8_t> white(4, 255);
    auto g0 = group(frame_layout, {uniform(&frame, sizeof frame)});
    auto g2 = group(shared_layout, {view(shadow.create_view()), sampler(compare), view(picture(1, white, 6)), sampler(),
                                    view(picture(1, {0, 0, 0, 0})), sampler(), uniform(faces.data(), sizeof faces)});

    return render(pipeline, {g0, g1, g2}, {vb, ib}, 6, kSize, [&](rw_gpu::CommandEncoder& enc) {
      rw_gpu::RenderPassDescriptor clear;
      clear.depth_stencil_attachment = rw_gpu::RenderPassDepthStencilAttachment{shadow.create_view()};
      clear.depth_stencil_attachment->depth_clear_value = shadow_depth;
      auto pass = enc.begin_render_pass(clear);
      pass.end();
    });
  }

  // The object program over the quad.
  std::vector<std::uint8_t> draw(const ObjectScene& s) {
    rw_gpu::SamplerDescriptor repeat;
    repeat.address_mode_u = repeat.address_mode_v = rw_gpu::AddressMode::Repeat;
    const std::vector<std::uint8_t> white(4, 255);
    auto material_layout = layout("tsuttts");
    auto g1 = group(material_layout, {view(picture(s.picture_side, s.picture)), sampler(repeat),
                                      uniform(&s.material, sizeof s.material), view(picture(1, white)),
                                      view(picture(1, {128, 128, 255, 255})), view(picture(1, white)), sampler()});
    return draw_quad(shaders::object_source_with(0.96f, 1.33f), "vs_main", "fs_main", s.a2c, s.frame, s.params,
                     material_layout, g1, s.shadow_depth);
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

namespace {

// A terrain of 4 x 4 cells over the target (4 x 4 pixels a cell) with the
// ground layers 0 red, 1 blue and 2 green (base pictures; their second
// stage is clear, layer 2's yellow), and a 2 x 2 block index of overlay
// fans.
struct TerrainScene {
  std::array<std::array<std::uint8_t, 2>, 16> weights{};  // layers 0 and 1 per cell, row by row
  std::uint32_t block0_records = 0;                       // records of the top-left block
  bool edge = false;                                      // its record's edge flag
};

class TerrainDraw : public ObjectDraw {
 protected:
  rw_gpu::TextureView data(std::uint32_t w, std::uint32_t h, rw_gpu::TextureFormat format, const void* bytes,
                           std::uint32_t texel_bytes) {
    auto t = texture(w, h, format, TU::TextureBinding | TU::CopyDst);
    queue_.write_texture({t}, {static_cast<const std::uint8_t*>(bytes), std::size_t{w} * h * texel_bytes},
                         {0, w * texel_bytes, h}, {w, h, 1});
    return t.create_view();
  }
  rw_gpu::TextureView slices(const std::vector<std::array<std::uint8_t, 4>>& colours) {
    rw_gpu::TextureDescriptor d;
    d.label = "ground array";
    d.size = {1, 1, static_cast<std::uint32_t>(colours.size())};
    d.usage = TU::TextureBinding | TU::CopyDst;
    auto t = device_.create_texture(d);
    for (std::uint32_t i = 0; i < colours.size(); ++i)
      queue_.write_texture({t, 0, {0, 0, i}}, {colours[i].data(), 4}, {0, 4, 1}, {1, 1, 1});
    rw_gpu::TextureViewDescriptor vd;
    vd.dimension = rw_gpu::ViewDimension::D2Array;
    return t.create_view(vd);
  }

  std::vector<std::uint8_t> draw(const TerrainScene& s) {
    shaders::FrameUniform frame{};
    frame.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    frame.light_vp = frame.view_proj;
    frame.sun_dir = {0, 1, 0, 0};
    frame.ambient = {0.2f, 0.2f, 0.2f, 1};
    frame.directed = {0.6f, 0.6f, 0.6f, 1};
    frame.exposure = {2, 1, 1, 1};
    frame.eye = {0, 0, -1, 0};
    frame.cam_forward = {0, 0, 1, 0};  // the focus at the eye: the overlays are near
    frame.fog_b = {0, 1, 0, 0};
    frame.terrain = {4, 1, 0, 1};
    frame.terrain2 = {1, 0.35f, 1, 0};
    frame.ground = {0, 0, 0, 1e6f};

    std::vector<std::uint8_t> layers, weights;
    for (const auto& w : s.weights) {
      layers.insert(layers.end(), {0, 1, 0, 0});
      weights.insert(weights.end(), {w[0], w[1], 0, 0});
    }
    const std::uint32_t index[4] = {s.block0_records << 24, 0, 0, 0};
    const std::uint32_t records[8] = {2u | (s.edge ? 1u << 16 : 0u), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                      0, 0, 0xFFFFFFu, 0};
    std::vector<std::uint32_t> table(16 * 4, 0);
    for (std::uint32_t l = 0; l < 3; ++l) table[l * 4] = table[l * 4 + 1] = l;
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    auto g1_layout = layout("asintsatiiia");
    auto g1 = group(g1_layout, {view(slices({{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}})), sampler(),
                                view(data(4, 4, rw_gpu::TextureFormat::Rgba8Uint, layers.data(), 4)),
                                view(data(4, 4, rw_gpu::TextureFormat::Rgba8Unorm, weights.data(), 4)),
                                view(picture(1, {255, 255, 255, 255})), sampler(),
                                view(slices({{0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 0, 0}})),
                                view(data(1, 1, rw_gpu::TextureFormat::Rgba8Unorm, black.data(), 4)),
                                view(data(2, 2, rw_gpu::TextureFormat::R32Uint, index, 4)),
                                view(data(2, 1, rw_gpu::TextureFormat::Rgba32Uint, records, 16)),
                                view(data(16, 1, rw_gpu::TextureFormat::Rgba32Uint, table.data(), 16)),
                                view(slices({{128, 128, 255, 255}, {128, 128, 255, 255}, {128, 128, 255, 255}}))});
    return draw_quad(shaders::terrain_source(), "vs_terrain", "fs_terrain", 0, frame, {1, 0, 0, 0}, g1_layout, g1, 1, 4);
  }
};

// The final tone pull of a linear colour, as bytes.
std::array<double, 3> toned(double r, double g, double b) {
  const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {255 * (l + (r - l) * 0.96), 255 * (l + (g - l) * 0.96), 255 * (l + (b - l) * 0.96)};
}

void expect_colour(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y, std::array<double, 3> want,
                   const char* what) {
  ASSERT_EQ(px.size(), kSize * kSize * 4) << what;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[(y * kSize + x) * 4 + c], want[c], 2.5) << what << " channel " << c;
}

// Sets a terrain switch for the texts composed while it lives.
class TerrainSwitch {
 public:
  explicit TerrainSwitch(const char* name) : name_(name) { setenv(name, "1", 1); }
  ~TerrainSwitch() { unsetenv(name_); }

 private:
  const char* name_;
};

// Red cells on the left, blue on the right, or equal shares everywhere.
// Each switch setting composes its own text; a test draws with one text so
// that it compiles one terrain program.
TerrainScene split_cells() {
  TerrainScene s;
  for (std::size_t i = 0; i < 16; ++i)
    s.weights[i] = i % 4 < 2 ? std::array<std::uint8_t, 2>{255, 0} : std::array<std::uint8_t, 2>{0, 255};
  return s;
}

TerrainScene equal_cells() {
  TerrainScene s;
  s.weights.fill({128, 127});
  return s;
}

std::array<double, 3> equal_mix() {
  const double red = 128.0 / 255.0, blue = 127.0 / 255.0;
  return toned(red / (red + blue), 0, blue / (red + blue));
}

// Where red and blue cells meet, blue (the higher layer number) lies over
// red; its strip picture is clear, so the border strip leaves red. Equal
// shares in every cell give no strip.
TEST_F(TerrainDraw, BorderStripAndEqualShares) {
  const auto px = draw(split_cells());
  expect_colour(px, 8, 8, toned(1, 0, 0), "strip");
  expect_colour(px, 1, 8, toned(1, 0, 0), "left");
  expect_colour(px, 14, 8, toned(0, 0, 1), "right");
  expect_colour(draw(equal_cells()), 8, 8, equal_mix(), "equal shares");
}

// With the strip switched off the smooth blend shows where the layers meet;
// equal shares look as they do with it.
TEST_F(TerrainDraw, StripSwitchedOff) {
  TerrainSwitch no_strip("EMBERLANE_TERRAIN_NO_STRIP");
  // Pixel 8 lies at cell x 2.125: the blend point's fraction 0.625 gives blue
  // the smooth share 0.68359375.
  const double t = 0.68359375;
  expect_colour(draw(split_cells()), 8, 8, toned(1 - t, 0, t), "strip off");
  expect_colour(draw(equal_cells()), 8, 8, equal_mix(), "equal shares, strip off");
}

// A fragment inside a block with overlay records takes the fan's colour;
// outside it the cell layers show. An edge record near the camera shows its
// flat colour.
TEST_F(TerrainDraw, OverlayBlockTakesTheFanColour) {
  TerrainScene s;
  s.weights.fill({255, 0});
  s.block0_records = 1;
  const auto px = draw(s);
  expect_colour(px, 2, 2, toned(0, 1, 0), "inside the block");
  expect_colour(px, 6, 6, toned(0, 1, 0), "inside the block, far corner");
  expect_colour(px, 9, 2, toned(1, 0, 0), "beside the block");
  expect_colour(px, 2, 9, toned(1, 0, 0), "below the block");
  s.edge = true;
  expect_colour(draw(s), 2, 2, toned(1, 1, 1), "edge record: flat colour");
}

// With the strip switched off an edge record shows its layer's second stage
// instead of the flat colour.
TEST_F(TerrainDraw, OverlayEdgeWithTheStripSwitchedOff) {
  TerrainSwitch no_strip("EMBERLANE_TERRAIN_NO_STRIP");
  TerrainScene s;
  s.weights.fill({255, 0});
  s.block0_records = 1;
  s.edge = true;
  expect_colour(draw(s), 2, 2, toned(1, 1, 0), "edge record, strip off");
}

}  // namespace
