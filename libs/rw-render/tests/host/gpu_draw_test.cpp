#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/pipelines.hpp"

namespace {

using namespace rw_render;
using rw_gpu::TextureFormat;
namespace TU = rw_gpu::TextureUsage;

// A material shader reduced to what pipeline building needs: a full-screen
// triangle of one colour and the two overridable constants.
constexpr const char* kMaterialWgsl = R"(override a2c: f32 = 0.5;
override blend_fade: f32 = 0.0;

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[index], 0.5, 1.0);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
  return vec4<f32>(0.5, 0.25, 1.0, 0.5 + 0.0 * (a2c + blend_fade));
}
)";

class GpuDraw : public host_test::GpuContextTest {
 protected:
  rw_gpu::ShaderModule stage(const char* text, const char* entry) {
    auto compiled = rw_gpu::wgsl::compile(text, entry);
    EXPECT_TRUE(compiled.ok()) << compiled.error().display();
    return device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled));
  }

  gpu::PipelineTemplate material_template(TextureFormat format, std::uint32_t samples) {
    gpu::PipelineTemplate t;
    t.vertex = stage(kMaterialWgsl, "vs_main");
    t.fragment = stage(kMaterialWgsl, "fs_main");
    t.layout = device_.create_pipeline_layout({"test layout", {}});
    t.format = format;
    t.samples = samples;
    return t;
  }

  // Rgba16Float texels from floats given as exact halves.
  rw_gpu::Texture half_texture(const std::vector<std::uint16_t>& halves, std::uint32_t w) {
    auto t = texture(w, 1, TextureFormat::Rgba16Float, TU::TextureBinding | TU::CopyDst | TU::CopySrc);
    std::vector<std::uint8_t> bytes(halves.size() * 2);
    std::memcpy(bytes.data(), halves.data(), bytes.size());
    queue_.write_texture({t, 0, {}, rw_gpu::TextureAspect::All}, bytes, {0, w * 8, 1}, {w, 1, 1});
    return t;
  }

  std::vector<float> read_halves(const rw_gpu::Texture& t, std::uint32_t w) {
    auto bytes = gpu::read_texture_packed(device_, queue_, t, w, 1, 8);
    EXPECT_TRUE(bytes.ok());
    std::vector<float> out;
    for (std::size_t i = 0; bytes.ok() && i + 1 < bytes->size(); i += 2) {
      std::uint16_t h;
      std::memcpy(&h, bytes->data() + i, 2);
      out.push_back(gpu::half_to_float(h));
    }
    return out;
  }
};

TEST(PipelineBuilding, ChunksAndKeyRules) {
  EXPECT_EQ(gpu::pipeline_chunks(10, 4), (std::vector<std::size_t>{3, 3, 3, 1}));
  EXPECT_EQ(gpu::pipeline_chunks(44, 4), (std::vector<std::size_t>{11, 11, 11, 11}));
  EXPECT_EQ(gpu::pipeline_chunks(3, 8), (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_EQ(gpu::pipeline_chunks(5, 0), (std::vector<std::size_t>{5}));
  EXPECT_TRUE(gpu::pipeline_chunks(0, 4).empty());

  EXPECT_FALSE(gpu::blend_state(0, false).has_value());
  const auto fade = gpu::blend_state(7, true);
  ASSERT_TRUE(fade.has_value());
  EXPECT_EQ(fade->color.src_factor, rw_gpu::BlendFactor::SrcAlpha);
  EXPECT_EQ(fade->color.dst_factor, rw_gpu::BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(fade->alpha.dst_factor, rw_gpu::BlendFactor::OneMinusSrcAlpha);

  gpu::PipelineTemplate t;
  auto has = [](const rw_gpu::RenderPipelineDescriptor& d, const char* name) {
    for (const auto& [n, v] : d.fragment->constants)
      if (n == name) return true;
    return false;
  };
  for (std::uint8_t blend = 0; blend < 10; ++blend)
    for (bool f : {false, true}) {
      t.samples = 1;
      const gpu::PipelineKey key{blend, true, false, f, 0.4};
      EXPECT_FALSE(has(gpu::pipeline_descriptor(t, key), "a2c"));
      t.samples = 4;
      const auto d = gpu::pipeline_descriptor(t, key);
      EXPECT_EQ(has(d, "a2c"), blend == 0 && !f);
      EXPECT_EQ(d.multisample.alpha_to_coverage_enabled, blend == 0 && !f);
      EXPECT_EQ(has(d, "blend_fade"), f);
    }
  const auto culled = gpu::pipeline_descriptor(t, {0, false, true, false, 0.5});
  EXPECT_EQ(culled.primitive.cull_mode, rw_gpu::CullMode::Back);
  EXPECT_EQ(culled.primitive.front_face, rw_gpu::FrontFace::Cw);
  EXPECT_FALSE(culled.depth_stencil->depth_write_enabled);
  EXPECT_EQ(culled.depth_stencil->format, TextureFormat::Depth32Float);
}

TEST_F(GpuDraw, EachBlendGivesItsTableColour) {
  const float S[4] = {0.5f, 0.25f, 1.0f, 0.5f};
  const float D[4] = {0.25f, 0.5f, 0.0f, 0.75f};
  // Colour factors (source, destination) of blends 0 to 9, per channel.
  auto factor = [&](int which, int ch) -> float {
    switch (which) {
      case 0: return 0;                // zero
      case 1: return 1;                // one
      case 2: return S[3];             // src-alpha
      case 3: return 1 - S[3];         // one-minus-src-alpha
      case 4: return D[ch];            // dst
      case 5: return 1 - S[ch];        // one-minus-src
      case 6: return S[ch];            // src
    }
    return -1;
  };
  const int table[10][2] = {{1, 0}, {2, 1}, {2, 3}, {4, 1}, {0, 5}, {4, 3}, {1, 3}, {1, 1}, {4, 6}, {4, 0}};
  std::vector<gpu::PipelineKey> keys;
  for (std::uint8_t b = 0; b < 10; ++b) keys.push_back({b, false, false, false, 0.5});
  auto t = material_template(TextureFormat::Rgba16Float, 1);
  const auto pipelines = gpu::build_pipelines(device_, t, keys, 4);
  ASSERT_EQ(pipelines.size(), 10u);
  for (std::size_t b = 0; b < 10; ++b) {
    auto colour = texture(1, 1, TextureFormat::Rgba16Float, TU::RenderAttachment | TU::CopySrc);
    auto depth = texture(1, 1, TextureFormat::Depth32Float, TU::RenderAttachment);
    auto enc = device_.create_command_encoder();
    rw_gpu::RenderPassDescriptor rp;
    rp.color_attachments.push_back({colour.create_view(), {}, rw_gpu::LoadOp::Clear, rw_gpu::StoreOp::Store,
                                    {D[0], D[1], D[2], D[3]}});
    rp.depth_stencil_attachment = rw_gpu::RenderPassDepthStencilAttachment{depth.create_view()};
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipelines[b]);
    pass.draw(3);
    pass.end();
    queue_.submit(enc.finish());
    const auto px = read_halves(colour, 1);
    ASSERT_EQ(px.size(), 4u);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(px[ch], S[ch] * factor(table[b][0], ch) + D[ch] * factor(table[b][1], ch)) << "blend " << b << " ch " << ch;
    EXPECT_EQ(px[3], b == 0 ? S[3] : S[3] + D[3] * (1 - S[3])) << "blend " << b;
  }
}

TEST_F(GpuDraw, MultisampledVariantsBuild) {
  std::vector<gpu::PipelineKey> keys;
  for (std::uint8_t b = 0; b < 10; ++b)
    for (bool fade : {false, true}) keys.push_back({b, b == 0, b % 2 == 1, fade, 0.3});
  auto t = material_template(TextureFormat::Rgba8Unorm, 4);
  const auto pipelines = gpu::build_pipelines(device_, t, keys);
  for (const auto& p : pipelines) EXPECT_TRUE(p.valid());
}

// Exact halves used below.
constexpr std::uint16_t kOne = 0x3C00, kHundred = 0x5640, kHalf = 0x3800, kTwo = 0x4000, kZero = 0;
constexpr std::uint16_t kInf = 0x7C00, kNaN = 0x7E00, kSmall = 0x1C00;  // 2^-8

double pq(double nits) {
  const double y = std::clamp(nits / 10000.0, 0.0, 1.0);
  const double p = std::pow(y, 0.1593017578125);
  return std::pow((0.8359375 + 18.8515625 * p) / (1.0 + 18.6875 * p), 78.84375);
}

TEST_F(GpuDraw, HdrPresentOnAPqTarget) {
  const auto scene = half_texture({kOne, kOne, kOne, kOne, kHundred, kHundred, kHundred, kOne}, 2);
  for (TextureFormat format : {TextureFormat::Rgba16Float, TextureFormat::Rgb10a2Unorm}) {
    auto present = gpu::HdrPresent::create(*ctx_, format, true);
    auto target = texture(2, 1, format, TU::RenderAttachment | TU::CopySrc);
    present.draw(device_, queue_, target.create_view(), present.bind_group(device_, scene.create_view()), {203, 1000});
    std::vector<float> px;
    if (format == TextureFormat::Rgba16Float) {
      px = read_halves(target, 2);
    } else {
      auto bytes = gpu::read_texture_packed(device_, queue_, target, 2, 1, 4);
      ASSERT_TRUE(bytes.ok());
      for (std::size_t t = 0; t < 2; ++t) {
        std::uint32_t word;
        std::memcpy(&word, bytes->data() + 4 * t, 4);
        for (int ch = 0; ch < 3; ++ch) px.push_back(static_cast<float>((word >> (10 * ch)) & 0x3FF) / 1023.0f);
        px.push_back(static_cast<float>(word >> 30) / 3.0f);
      }
    }
    ASSERT_EQ(px.size(), 8u);
    const double tolerance = format == TextureFormat::Rgba16Float ? 1e-3 : 1.5 / 1023;
    EXPECT_NEAR(px[0], pq(203), tolerance) << rw_gpu::format_name(format);
    EXPECT_GT(px[4], pq(900));
    EXPECT_LT(px[4], pq(1000)) << rw_gpu::format_name(format);
    EXPECT_EQ(px[3], 1.0f);
  }
}

TEST_F(GpuDraw, HdrPresentRoomZeroAndPaperWhiteZero) {
  const auto scene = half_texture({kHalf, kTwo, kOne, kZero, kOne, kOne, kOne, kOne}, 2);
  auto present = gpu::HdrPresent::create(*ctx_, TextureFormat::Rgba8Unorm, false);
  auto target = texture(2, 1, TextureFormat::Rgba8Unorm, TU::RenderAttachment | TU::CopySrc);
  // Paper white 80 nits is 1.0; a peak below it leaves no room above white.
  present.draw(device_, queue_, target.create_view(), present.bind_group(device_, scene.create_view()), {80, 40});
  auto bytes = gpu::read_texture_packed(device_, queue_, target, 2, 1, 4);
  ASSERT_TRUE(bytes.ok());
  EXPECT_NEAR((*bytes)[0], 128, 1);
  EXPECT_EQ((*bytes)[1], 255);  // 2.0 cut to white
  EXPECT_EQ((*bytes)[3], 255);

  const auto block = gpu::HdrPresent::levels_block({0, 0}, false);
  EXPECT_EQ(block, (std::array<float, 4>{0.01f, 0.01f, 0, 0}));
  auto linear = gpu::HdrPresent::create(*ctx_, TextureFormat::Rgba16Float, false);
  auto out = texture(2, 1, TextureFormat::Rgba16Float, TU::RenderAttachment | TU::CopySrc);
  linear.draw(device_, queue_, out.create_view(), linear.bind_group(device_, scene.create_view()), {0, 0});
  const auto px = read_halves(out, 2);
  ASSERT_EQ(px.size(), 8u);
  EXPECT_NEAR(px[4], 0.01f, 1e-5f);  // scene 1.0 times the white of 0.01
  EXPECT_NEAR(px[1], 0.01f, 1e-5f);  // 2.0 is cut to that white
}

TEST_F(GpuDraw, ReadBacks) {
  const auto l = gpu::readback_layout(1, 1, 4);
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(l->padded_row, 256u);
  EXPECT_EQ(l->buffer_bytes, 256u);
  EXPECT_EQ(gpu::readback_layout(65, 3, 4)->padded_row, 512u);
  const auto zero = gpu::readback_layout(0, 1, 4);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().display(), "rw error [limit]: readback size and texel size must be non-zero");

  auto one = texture(1, 1, TextureFormat::Rgba8Unorm, TU::CopyDst | TU::CopySrc);
  const std::vector<std::uint8_t> texel{9, 8, 7, 6};
  queue_.write_texture({one, 0, {}, rw_gpu::TextureAspect::All}, texel, {0, 4, 1}, {1, 1, 1});
  const auto got = gpu::read_texture_packed(device_, queue_, one, 1, 1, 4);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, texel);
  EXPECT_FALSE(gpu::read_texture_packed(device_, queue_, one, 1, 1, 0).ok());

  // Rows of a width whose packed row is not a multiple of 256 come back packed.
  auto wide = texture(70, 2, TextureFormat::Rgba8Unorm, TU::CopyDst | TU::CopySrc);
  std::vector<std::uint8_t> pixels(70 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  queue_.write_texture({wide, 0, {}, rw_gpu::TextureAspect::All}, pixels, {0, 280, 2}, {70, 2, 1});
  EXPECT_EQ(*gpu::read_texture_packed(device_, queue_, wide, 70, 2, 4), pixels);
}

TEST_F(GpuDraw, SdrReadBackOfHalfFloats) {
  const auto scene = half_texture({kInf, kNaN, kSmall, kZero, kOne, kHalf, kZero, kNaN}, 2);
  const auto sdr = gpu::read_texture_rgba16f_sdr(device_, queue_, scene, 2, 1, 0.0f);
  ASSERT_TRUE(sdr.ok());
  // white 0 divides by 0.01: 2^-8 becomes 0.390625, sRGB 168.
  EXPECT_EQ(*sdr, (std::vector<std::uint8_t>{255, 0, 168, 255, 255, 255, 0, 255}));
  const auto one = gpu::read_texture_rgba16f_sdr(device_, queue_, scene, 2, 1, 2.0f);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ((*one)[4], 188);  // 1.0 / 2 = 0.5
  EXPECT_EQ(gpu::srgb_byte(0.0031308f), 10);  // 0.04045 on the linear part
  EXPECT_EQ(gpu::srgb_byte(-std::numeric_limits<float>::infinity()), 0);
}

}  // namespace
