// The common shading functions run in a compute pass over tables of inputs
// and are compared with references written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/shaders.hpp"
#include "rw/render/host/uniforms.hpp"
#include "rw/render/environment/wind.hpp"

namespace {

using namespace rw_render;

// Runs `body` (WGSL statements that set `out.v[i]` for i < count) once, with
// the common piece in front and `frame` bound; returns the values. With
// `shadow_depth` set, group 2 gains a 1 x 1 shadow map cleared to that depth
// and its comparison sampler. With `faces` set, the face piece follows the
// common one and its slot table is bound at group 2.
class ShaderCommon : public host_test::GpuContextTest {
 protected:
  std::vector<float> run(const std::string& body, std::size_t count, const shaders::FrameUniform& frame,
                         std::optional<float> shadow_depth = std::nullopt,
                         const std::array<shaders::FaceSlotUniform, shaders::kFaceSlots>* faces = nullptr) {
    return run_with({}, body, count, frame, shadow_depth, faces);
  }
  // As `run`, with `extra` WGSL placed between the pieces and the harness.
  std::vector<float> run_with(const std::string& extra, const std::string& body, std::size_t count,
                              const shaders::FrameUniform& frame, std::optional<float> shadow_depth = std::nullopt,
                              const std::array<shaders::FaceSlotUniform, shaders::kFaceSlots>* faces = nullptr) {
    const std::string text = shaders::common_source_with(0.96f, 1.33f) +
                             (faces ? "\n" + std::string(shaders::face_piece()) : std::string()) + "\n" + extra +
                             "\nstruct Out { v: array<f32> };\n@group(1) @binding(0) var<storage, read_write> out: Out;\n"
                             "@compute @workgroup_size(1)\nfn harness() {\n" +
                             body + "\n}\n";
    auto compiled = rw_gpu::wgsl::compile(text, "harness");
    if (!compiled.ok()) {
      ADD_FAILURE() << compiled.error().display();
      return {};
    }
    auto module = device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, "harness"));
    rw_gpu::BindGroupLayoutEntry fe{0, rw_gpu::ShaderStage::Compute};
    fe.buffer = rw_gpu::BufferBindingLayout{};
    rw_gpu::BindGroupLayoutEntry oe{0, rw_gpu::ShaderStage::Compute};
    oe.buffer = rw_gpu::BufferBindingLayout{rw_gpu::BufferBindingType::Storage};
    auto frame_layout = device_.create_bind_group_layout({"frame", {fe}});
    auto out_layout = device_.create_bind_group_layout({"out", {oe}});
    std::vector<rw_gpu::BindGroupLayout> layouts{frame_layout, out_layout};
    rw_gpu::BindGroup g2;
    std::vector<rw_gpu::BindGroupLayoutEntry> g2_layout;
    std::vector<rw_gpu::BindGroupEntry> g2_entries;
    if (faces) {
      rw_gpu::BindGroupLayoutEntry ue{6, rw_gpu::ShaderStage::Compute};
      ue.buffer = rw_gpu::BufferBindingLayout{};
      g2_layout.push_back(ue);
      auto slots = device_.create_buffer(
          {"faces", sizeof *faces, rw_gpu::BufferUsage::Uniform | rw_gpu::BufferUsage::CopyDst, false});
      queue_.write_buffer(slots, 0, {reinterpret_cast<const std::uint8_t*>(faces->data()), sizeof *faces});
      rw_gpu::BindGroupEntry ub{6};
      ub.buffer = slots;
      g2_entries.push_back(ub);
    }
    if (shadow_depth) {
      rw_gpu::BindGroupLayoutEntry te{0, rw_gpu::ShaderStage::Compute};
      te.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Depth};
      rw_gpu::BindGroupLayoutEntry se{1, rw_gpu::ShaderStage::Compute};
      se.sampler = rw_gpu::SamplerBindingLayout{rw_gpu::SamplerBindingType::Comparison};
      g2_layout.push_back(te);
      g2_layout.push_back(se);
      rw_gpu::TextureDescriptor td;
      td.label = "shadow map";
      td.size = {1, 1, 1};
      td.format = rw_gpu::TextureFormat::Depth32Float;
      td.usage = rw_gpu::TextureUsage::RenderAttachment | rw_gpu::TextureUsage::TextureBinding;
      auto map = device_.create_texture(td);
      auto clear = device_.create_command_encoder();
      rw_gpu::RenderPassDescriptor rp;
      rp.depth_stencil_attachment = rw_gpu::RenderPassDepthStencilAttachment{map.create_view()};
      rp.depth_stencil_attachment->depth_clear_value = *shadow_depth;
      auto cp = clear.begin_render_pass(rp);
      cp.end();
      queue_.submit(clear.finish());
      rw_gpu::SamplerDescriptor sd;
      sd.label = "shadow";
      sd.compare = rw_gpu::CompareFunction::LessEqual;
      rw_gpu::BindGroupEntry tb{0};
      tb.texture_view = map.create_view();
      rw_gpu::BindGroupEntry sb{1};
      sb.sampler = device_.create_sampler(sd);
      g2_entries.push_back(tb);
      g2_entries.push_back(sb);
    }
    if (!g2_layout.empty()) {
      auto layout = device_.create_bind_group_layout({"group 2", g2_layout});
      layouts.push_back(layout);
      g2 = device_.create_bind_group({"group 2", layout, g2_entries});
    }
    auto pipeline = device_.create_compute_pipeline(
        {"harness", device_.create_pipeline_layout({"harness", layouts}), module, "main", {}});
    const std::uint64_t bytes = count * 4;
    auto frame_buf = device_.create_buffer(
        {"frame", sizeof frame, rw_gpu::BufferUsage::Uniform | rw_gpu::BufferUsage::CopyDst, false});
    queue_.write_buffer(frame_buf, 0, {reinterpret_cast<const std::uint8_t*>(&frame), sizeof frame});
    auto out = device_.create_buffer({"out", bytes, rw_gpu::BufferUsage::Storage | rw_gpu::BufferUsage::CopySrc, false});
    auto read = device_.create_buffer({"read", bytes, rw_gpu::BufferUsage::MapRead | rw_gpu::BufferUsage::CopyDst, false});
    rw_gpu::BindGroupEntry fb;
    fb.buffer = frame_buf;
    rw_gpu::BindGroupEntry ob;
    ob.buffer = out;
    auto g0 = device_.create_bind_group({"frame", frame_layout, {fb}});
    auto g1 = device_.create_bind_group({"out", out_layout, {ob}});
    auto enc = device_.create_command_encoder();
    auto pass = enc.begin_compute_pass({});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, g0);
    pass.set_bind_group(1, g1);
    if (!g2_layout.empty()) pass.set_bind_group(2, g2);
    pass.dispatch_workgroups(1);
    pass.end();
    enc.copy_buffer_to_buffer(out, 0, read, 0, bytes);
    queue_.submit(enc.finish());
    read.map_async(rw_gpu::MapMode::Read, 0, bytes, nullptr);
    device_.poll(true);
    std::vector<float> v(count);
    std::memcpy(v.data(), read.mapped_range(0, bytes).data(), bytes);
    return v;
  }
};

TEST_F(ShaderCommon, FogCurve) {
  shaders::FrameUniform frame{};
  EXPECT_EQ(run("out.v[0] = fog_visibility(0.0); out.v[1] = fog_visibility(1e6);", 2, frame),
            (std::vector<float>{1.0f, 1.0f}));
  frame.fog_colour = {0.2f, 0.3f, 0.4f, 1.0f};
  frame.fog_a = {10, 50, 0.5f, 100};
  frame.fog_b = {0, 1, 0, 0};
  const float at[] = {0, 10, 30, 50, 75, 100, 200};
  const float want[] = {1, 1, 0.75f, 0.5f, 0.25f, 0, 0};
  std::string body;
  for (int i = 0; i < 7; ++i) body += "out.v[" + std::to_string(i) + "] = fog_visibility(" + shaders::wgsl_f32(at[i]) + ");\n";
  const auto v = run(body, 7, frame);
  ASSERT_EQ(v.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], want[i], 1e-6) << at[i];
}

TEST_F(ShaderCommon, ToneKeepsGreysAndLuminance) {
  shaders::FrameUniform frame{};
  const auto v = run(
      "let g = tone_saturation(vec3<f32>(0.4)); out.v[0] = g.x; out.v[1] = g.y; out.v[2] = g.z;\n"
      "let c = vec3<f32>(0.9, 0.2, 0.1); let t = tone_saturation(c);\n"
      "out.v[3] = dot(t, TONE_LUMA); out.v[4] = dot(c, TONE_LUMA); out.v[5] = t.x;",
      6, frame);
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], 0.4f, 1e-6);
  EXPECT_NEAR(v[3], v[4], 1e-6);
  const float l = 0.2126f * 0.9f + 0.7152f * 0.2f + 0.0722f * 0.1f;
  EXPECT_NEAR(v[5], l + (0.9f - l) * 0.96f, 1e-6);
}

TEST_F(ShaderCommon, SmallRules) {
  shaders::FrameUniform frame{};
  const auto v = run(
      "out.v[0] = stamp_share(2.3); out.v[1] = stamp_share(3.5); out.v[2] = stamp_share(1.0);\n"
      "out.v[3] = natural_falloff(0.0, 10.0); out.v[4] = natural_falloff(5.0, 10.0); out.v[5] = natural_falloff(10.0, 10.0);\n"
      "out.v[6] = cloud_threshold(0.5); out.v[7] = cloud_threshold(0.08); out.v[8] = cloud_threshold(0.88);\n"
      "out.v[9] = damp_of(0.05); out.v[10] = damp_of(0.6);",
      11, frame);
  ASSERT_EQ(v.size(), 11u);
  const float want[] = {0.6f, 1.0f, 0.0f, 2.6f, 0.315f, 0.0f, 0.513f, 0.661f, 0.392f, 0.0f, 1.0f};
  const float tol[] = {1e-6f, 1e-6f, 0, 1e-5f, 1e-3f, 1e-6f, 1e-6f, 1e-3f, 1e-3f, 0, 0};
  for (std::size_t i = 0; i < 11; ++i) EXPECT_NEAR(v[i], want[i], tol[i]) << i;
}

}  // namespace

namespace {

std::uint32_t wind_hash_ref(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

TEST_F(ShaderCommon, WindFieldMatchesTheCpuWind) {
  shaders::FrameUniform frame{};
  const std::uint32_t words[] = {0u, 1u, 0x5A17B1E9u, 0xFFFFFFFFu, 123456789u};
  const float points[][3] = {{0, 0, 0}, {3.7f, -12.25f, 0.5f}, {-700.3f, 41.9f, 1800.0f}, {1e5f, -3e4f, 3599.9f}};
  std::string body;
  std::size_t n = 0;
  for (const auto w : words) body += "out.v[" + std::to_string(n++) + "] = bitcast<f32>(wind_hash(" + std::to_string(w) + "u));\n";
  for (const auto& p : points) {
    const std::string args = shaders::wgsl_f32(p[0]) + ", " + shaders::wgsl_f32(p[1]) + ", " + shaders::wgsl_f32(p[2]);
    body += "out.v[" + std::to_string(n++) + "] = wind_octave(" + args + ");\n";
    body += "out.v[" + std::to_string(n++) + "] = wind_gust_at(" + args + ");\n";
  }
  const auto v = run(body, n, frame);
  ASSERT_EQ(v.size(), n);
  std::size_t i = 0;
  for (const auto w : words) {
    std::uint32_t got;
    std::memcpy(&got, &v[i++], 4);
    EXPECT_EQ(got, wind_hash_ref(w)) << w;
  }
  for (const auto& p : points) {
    EXPECT_NEAR(v[i++], wind::octave(p[0], p[1], p[2]), 1e-6) << p[0];
    const float px = p[0] / 14.0f, pz = p[1] / 14.0f, pt = std::max(p[2], 0.0f) / 3.2f;
    const float base = wind::octave(px, pz, pt);
    const float detail = wind::octave((px + 0.31f) * 2.1f, (pz + 0.63f) * 2.1f, (pt + 0.17f) * 2.1f);
    const float gust = std::clamp((0.65f * base + 0.35f * detail) * 2.05f, 0.35f, 1.9f);
    EXPECT_NEAR(v[i], gust, 1e-6) << p[0];
    EXPECT_GE(v[i], 0.35f);
    EXPECT_LE(v[i], 1.9f);
    ++i;
  }
}

}  // namespace

namespace {

TEST_F(ShaderCommon, FogModesAndRainHash) {
  shaders::FrameUniform frame{};
  frame.fog_colour = {0.2f, 0.3f, 0.4f, 1.0f};
  frame.fog_a = {10, 50, 0.5f, 100};
  frame.fog_b = {0, 1, 0, 0};
  const auto v = run(
      "let c = vec3<f32>(0.6, 0.3, 0.1);\n"
      "let near = apply_fog(c, 5.0, 0.0); out.v[0] = near.x; out.v[1] = near.y;\n"
      "out.v[2] = apply_fog(c, 50.0, 1.0).x;\n"
      "out.v[3] = apply_fog(vec3<f32>(1.0), 75.0, 2.0).y;\n"
      "out.v[4] = apply_fog(c, 100.0, 3.0).z;\n"
      "out.v[5] = apply_fog(c, 100.0, 0.2).z;\n"
      "out.v[6] = rain_hash(3u, 4u, 7u); out.v[7] = rain_hash(0xFFFFFFFFu, 12345u, 41u);",
      8, frame);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_FLOAT_EQ(v[0], 0.6f);  // nearer than the curve's start: unchanged
  EXPECT_FLOAT_EQ(v[1], 0.3f);
  EXPECT_NEAR(v[2], 0.3f, 1e-6);                  // added light fades to black
  EXPECT_NEAR(v[3], 1.0f, 1e-5);                  // a multiplied white stays white
  EXPECT_NEAR(v[4], std::pow(0.5f, 2.2f), 1e-5);  // fully fogged: grey 0.5, decoded
  EXPECT_NEAR(v[5], std::pow(0.4f, 2.2f), 1e-5);  // the fog colour
  const auto rain_ref = [](std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
    const std::uint32_t h = wind_hash_ref(((x & 0xFFFFFu) * 0x8da6b343u) ^ ((y & 0xFFFFFu) * 0xd8163841u) ^ salt);
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
  };
  EXPECT_EQ(v[6], rain_ref(3, 4, 7));
  EXPECT_EQ(v[7], rain_ref(0xFFFFFFFFu, 12345, 41));
}

}  // namespace

namespace {

// Lattice samples of the gust field, bit for bit.
TEST_F(ShaderCommon, WindLatticeSamples) {
  shaders::FrameUniform frame{};
  const std::uint32_t cells[][3] = {{0, 0, 0}, {1, 2, 3}, {0xFFFFF, 0, 7}, {12345, 0xFFFFE, 999}};
  std::string body;
  for (std::size_t i = 0; i < 4; ++i)
    body += "out.v[" + std::to_string(i) + "] = wind_sample(" + std::to_string(cells[i][0]) + "u, " +
            std::to_string(cells[i][1]) + "u, " + std::to_string(cells[i][2]) + "u);\n";
  const auto v = run(body, 4, frame);
  ASSERT_EQ(v.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [x, y, z] = cells[i];
    const std::uint32_t h =
        wind_hash_ref((wind_hash_ref(x + 0x5A17B1E9u) + wind_hash_ref(y ^ 0x9E3779B9u)) ^ wind_hash_ref(z));
    EXPECT_EQ(v[i], static_cast<float>(h & 0xFFFFFFu) / 16777215.0f) << i;
  }
}

}  // namespace

namespace {

// A shadow map cleared to depth 0 covers every point; strength 0 still leaves
// full sun, and a point on the map's border counts as outside it.
TEST_F(ShaderCommon, ShadowLookups) {
  shaders::FrameUniform frame{};
  frame.sun_dir = {0, 0, 1, 1};
  const std::string body =
      "let inside = vec4<f32>(0.0, 0.0, 0.5, 1.0);\n"
      "let border = vec4<f32>(1.0, 0.0, 0.5, 1.0);\n"
      "let corner = vec4<f32>(-1.0, 1.0, 0.5, 1.0);\n"
      "out.v[0] = sun_visibility(inside); out.v[1] = sun_visibility(border);\n"
      "out.v[2] = shadow_uvz(border).w; out.v[3] = shadow_uvz(corner).w; out.v[4] = shadow_uvz(inside).w;\n"
      "out.v[5] = ground_shadow_cover(inside); out.v[6] = ground_shadow_cover(border);";
  frame.terrain2 = {0, 0, 1, 0};
  auto v = run(body, 7, frame, 0.0f);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], 0.0f);  // fully covered at strength 1
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_LT(v[2], 0.0f);
  EXPECT_LT(v[3], 0.0f);
  EXPECT_GT(v[4], 0.0f);
  EXPECT_EQ(v[5], 1.0f);
  EXPECT_EQ(v[6], 0.0f);
  frame.terrain2 = {0, 0, 0, 0};
  v = run(body, 7, frame, 0.0f);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], 1.0f);  // strength 0: full sun
  frame.sun_dir[3] = 0;   // no shadow casting: full sun, nothing covered
  frame.terrain2 = {0, 0, 1, 0};
  v = run(body, 7, frame, 0.0f);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[5], 0.0f);
}

}  // namespace

namespace {

// The effect lights on a surface: a slot that is off adds nothing, a light
// past its reach adds nothing, the classic light's square fall-off and its
// sum held at 1, and a step light's flat reach.
TEST_F(ShaderCommon, EffectLightsOnASurface) {
  shaders::FrameUniform frame{};
  frame.light_pos[0] = {0, 0, 0, 4};  // classic light, reach 4
  frame.light_colour[0] = {0.8f, 0.4f, 0.2f, 1.0f};
  frame.light_pos[1] = {100, 0, 0, 0};  // off
  frame.light_colour[1] = {1, 1, 1, 1};
  frame.light_pos[2] = {50, 0, 0, 10};  // step light, reach 10
  frame.light_colour[2] = {0.3f, 0.6f, 0.9f, 2.3f};
  const std::string body =
      "let up = vec3<f32>(0.0, 1.0, 0.0);\n"
      "let a = effect_light(vec3<f32>(0.0, -2.0, 0.0), up); out.v[0] = a.x; out.v[1] = a.y;\n"
      "out.v[2] = effect_light(vec3<f32>(0.0, -5.0, 0.0), up).x;\n"
      "out.v[3] = effect_light(vec3<f32>(100.0, -1.0, 0.0), up).x;\n"
      "let s = effect_light(vec3<f32>(50.0, -5.0, 0.0), up); out.v[4] = s.z;\n"
      "out.v[5] = effect_light(vec3<f32>(50.0, -11.0, 0.0), up).z;\n"
      "let sideways = effect_light(vec3<f32>(0.0, -2.0, 0.0), vec3<f32>(1.0, 0.0, 0.0)); out.v[6] = sideways.x;";
  const auto v = run(body, 7, frame);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_NEAR(v[0], 0.8f * 0.25f, 1e-6);  // half the reach, facing the light: (1 - 1/2)^2
  EXPECT_NEAR(v[1], 0.4f * 0.25f, 1e-6);
  EXPECT_EQ(v[2], 0.0f);                  // out of reach
  EXPECT_EQ(v[3], 0.0f);                  // slot off
  EXPECT_NEAR(v[4], 0.9f, 1e-6);          // step light: full inside 0.9 of its reach
  EXPECT_EQ(v[5], 0.0f);
  EXPECT_NEAR(v[6], 0.8f * 0.25f * 0.25f, 1e-6);  // edge-on: the quarter that needs no facing
  frame.light_colour[0] = {3, 3, 3, 1};
  const auto held = run("out.v[0] = effect_light(vec3<f32>(0.0, -0.5, 0.0), vec3<f32>(0.0, 1.0, 0.0)).x;", 1, frame);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0], 1.0f);  // the classic sum is held at 1
}

// The Classic ground reading: a stamp of half size share x reach, read
// through the 512-texel map; at a texel centre the map gives the texel
// itself, and nothing where no stamp comes near.
TEST_F(ShaderCommon, ClassicGroundReading) {
  shaders::FrameUniform frame{};
  frame.terrain = {513, 1, 0, 1};  // texel size (513 - 1) * 1.4 / 512 = 1.4
  frame.light_pos[0] = {7.7f, 0, 7.7f, 10};
  frame.light_colour[0] = {0.6f, 0.4f, 0.2f, 2.2f};  // step light, stamp share 0.4: half size 4
  const auto v = run(
      "let up = vec3<f32>(0.0, 1.0, 0.0);\n"
      "out.v[0] = effect_light_on(vec3<f32>(7.7, 0.0, 7.7), up, true).x;\n"
      "out.v[1] = effect_map_texel(vec2<f32>(7.7, 7.7)).x;\n"
      "out.v[2] = effect_light_on(vec3<f32>(9.1, 0.0, 7.7), up, true).x;\n"
      "out.v[3] = effect_map_texel(vec2<f32>(9.1, 7.7)).x;\n"
      "out.v[4] = effect_light_on(vec3<f32>(30.0, 0.0, 7.7), up, true).x;\n"
      "out.v[5] = effect_light_on(vec3<f32>(8.4, 0.0, 7.7), up, true).x;",
      6, frame);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0], 0.6f * 0.5f, 1e-6);  // the stamp's centre
  EXPECT_NEAR(v[0], v[1], 1e-6);
  EXPECT_NEAR(v[2], v[3], 1e-6);         // another texel centre
  EXPECT_EQ(v[4], 0.0f);                 // no stamp comes near
  EXPECT_NEAR(v[5], 0.5f * (v[0] + v[2]), 1e-6);  // halfway between two centres
}

// A reference of the Modern falloff.
double falloff(double d, double r) {
  const double t = std::clamp(d / r, 0.0, 1.0);
  const double window = (1 - t * t * t * t) * (1 - t * t * t * t);
  const double core = 0.2 * r;
  return 2.6 * window / (1 + d * d / (core * core));
}

// Under the Modern point lights the reach scales by exposure.z, the falloff
// by exposure.w, the floor bounce joins in and the object sum stays
// unclamped; the ground takes its own sum, clamped.
TEST_F(ShaderCommon, ModernEffectLights) {
  shaders::FrameUniform frame{};
  frame.sky_layer = {0, 0, 1, 0};    // Modern point lights on
  frame.exposure = {2, 1, 1.5f, 2};  // reach x1.5, falloff x2
  frame.light_pos[0] = {0, 0, 0, 4};
  frame.light_colour[0] = {1, 1, 1, 1};
  const auto v = run(
      "let up = vec3<f32>(0.0, 1.0, 0.0);\n"
      "out.v[0] = effect_light(vec3<f32>(0.0, -3.0, 0.0), up).x;\n"
      "out.v[1] = effect_light(vec3<f32>(0.0, -7.0, 0.0), up).x;\n"
      "out.v[2] = effect_light(vec3<f32>(0.0, -0.1, 0.0), up).x;\n"
      "out.v[3] = effect_light_on(vec3<f32>(0.0, -3.0, 0.0), up, true).x;\n"
      "out.v[4] = effect_light(vec3<f32>(0.0, 3.0, 0.0), up).x;",
      5, frame);
  ASSERT_EQ(v.size(), 5u);
  // Below the light, facing it: ndl 1, l.y 1, the bounce off the mirrored
  // direction 0.
  EXPECT_NEAR(v[0], falloff(3, 6) * 2 * 1.0, 1e-5);
  EXPECT_EQ(v[1], 0.0f);  // beyond the scaled reach 6
  EXPECT_GT(v[2], 1.0f);  // unclamped near the source
  EXPECT_NEAR(v[3], std::min(falloff(3, 6), 1.0), 1e-5);
  // Above the light, facing away: ndl 0 (clamp(0 + 0.5) = 0.5) and the
  // floor bounce 1 * 0.5 * (0 + 0.12).
  EXPECT_NEAR(v[4], falloff(3, 6) * 2 * (0.5 + 0.5 * 0.12), 1e-5);
}

}  // namespace

namespace {

// Face marks from the slot table (vertex weight w marks slot w - 1), the jaw's darkening on a head's mouth
// vertices, and a fully closed lid over the eye's centre.
TEST_F(ShaderCommon, FaceMarksAndLids) {
  shaders::FrameUniform frame{};
  std::array<shaders::FaceSlotUniform, shaders::kFaceSlots> faces{};
  faces[2].range = {10, 20, 30, 35};
  faces[2].down = {0, -1, 0, 1};  // mouth shut, left lid closed
  faces[2].eye_left = {0.3f, 0.5f, 0.1f, 0};
  faces[2].lid = {0.5f, 0.5f, 0.5f, 0};
  faces[2].head = {0, 0, 0.3f, 0};
  const auto v = run(
      "out.v[0] = face_flag(4.0, 10u); out.v[1] = face_flag(4.0, 19u); out.v[2] = face_flag(4.0, 20u);\n"
      "out.v[3] = face_flag(4.0, 32u); out.v[4] = face_flag(1.0, 12u); out.v[5] = face_flag(10.0, 12u);\n"
      "out.v[6] = face_paint(19.0, vec2<f32>(0.0), vec4<f32>(1.0)).x;\n"
      "out.v[7] = face_paint(3.0, vec2<f32>(0.3, 0.5), vec4<f32>(1.0)).x;\n"
      "out.v[8] = face_paint(3.0, vec2<f32>(0.9, 0.9), vec4<f32>(1.0)).x;",
      9, frame, std::nullopt, &faces);
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[0], 3.0f);
  EXPECT_EQ(v[1], 3.0f);
  EXPECT_EQ(v[2], 0.0f);   // past the face range
  EXPECT_EQ(v[3], 19.0f);  // a head's mouth vertex
  EXPECT_EQ(v[4], 0.0f);   // slot 0: no face
  EXPECT_EQ(v[5], 0.0f);   // above 8 slots
  const float t = 0.5f;    // smoothstep(0, 0.6, 0.3)
  EXPECT_NEAR(v[6], 0.30f + 0.70f * t * t * (3 - 2 * t), 1e-6);
  // At the eye's centre the closed lid's shade is 0.45 + 0.55 * clamp((0 - (-1)) / 0.25) = 1.
  EXPECT_NEAR(v[7], std::pow(0.5f, 2.2f), 1e-4);
  EXPECT_EQ(v[8], 1.0f);  // away from mouth and eyes
}

}  // namespace

namespace {

// An open mouth: its middle takes the dark inside of the lips, near the upper
// lip the teeth show through and the edge blend starts; outside it nothing.
TEST_F(ShaderCommon, FacePaintsTheOpenMouth) {
  shaders::FrameUniform frame{};
  std::array<shaders::FaceSlotUniform, shaders::kFaceSlots> faces{};
  faces[0].mouth = {0.5f, 0.2f, 0.1f, 0.0f};  // centre, half-width vector
  faces[0].down = {0.0f, 0.05f, 1.0f, 0.0f};  // down vector, fully open, lids open
  faces[0].lip = {1, 1, 1, 0};
  const auto v = run(
      "out.v[0] = face_paint(1.0, vec2<f32>(0.5, 0.225), vec4<f32>(1.0)).x;\n"
      "out.v[1] = face_paint(1.0, vec2<f32>(0.5, 0.185), vec4<f32>(1.0)).x;\n"
      "out.v[2] = face_paint(1.0, vec2<f32>(0.65, 0.2), vec4<f32>(1.0)).x;",
      3, frame, std::nullopt, &faces);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], std::pow(0.22f, 2.2f), 1e-4);  // b = 0.5: no teeth, full blend
  const float edge = 0.15f / (0.25f * 1.95f);      // b = -0.3: 0.15 below the upper lip line
  const float inside = std::pow(0.22f + (0.80f - 0.22f) * 0.55f, 2.2f);
  EXPECT_NEAR(v[1], 1.0f + (inside - 1.0f) * edge, 1e-3);
  EXPECT_EQ(v[2], 1.0f);  // beyond the half-width
}

}  // namespace

namespace {

// The object piece's fade and bend helpers (from its constants up to the
// vertex output), run in the harness behind the common piece.
std::string object_helpers() {
  const std::string_view object = shaders::object_piece();
  const auto at = object.find("const TAU");
  const auto end = object.find("struct ObjectOut");
  return at == std::string_view::npos || end == std::string_view::npos ? std::string()
                                                                       : std::string(object.substr(at, end - at));
}

// The fade dither: 0.5 leaves out exactly the eight pixels of each 4 x 4
// block whose order is below 8, 1 all of them, 0 none.
TEST_F(ShaderCommon, FadeDither) {
  const int order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  shaders::FrameUniform frame{};
  const std::string body =
      "for (var i = 0u; i < 64u; i = i + 1u) {\n"
      "  let p = vec2<f32>(f32(i % 8u) + 0.5, f32(i / 8u) + 0.5);\n"
      "  out.v[i] = select(0.0, 1.0, faded_out(p, 0.5));\n"
      "  out.v[64u + i] = select(0.0, 1.0, faded_out(p, 1.0));\n"
      "  out.v[128u + i] = select(0.0, 1.0, faded_out(p, 0.0));\n"
      "}";
  const auto v = run_with(object_helpers(), body, 192, frame);
  ASSERT_EQ(v.size(), 192u);
  for (int i = 0; i < 64; ++i) {
    const int x = i % 8, y = i / 8;
    EXPECT_EQ(v[static_cast<std::size_t>(i)], order[(y % 4) * 4 + x % 4] < 8 ? 1.0f : 0.0f) << x << "," << y;
    EXPECT_EQ(v[static_cast<std::size_t>(64 + i)], 1.0f);
    EXPECT_EQ(v[static_cast<std::size_t>(128 + i)], 0.0f);
  }
}

// The wind bend: no crown amplitude, a still frame or the root leave a vertex
// where it is; a strong wind leans the crown by at most half a radian.
TEST_F(ShaderCommon, WindBend) {
  shaders::FrameUniform frame{};
  frame.wind = {1, 0, 1.5f, 0};
  frame.wind_gust = {0, 0, 0, 0};
  const std::string body =
      "let m = mat4x4<f32>(vec4<f32>(1.0, 0.0, 0.0, 0.0), vec4<f32>(0.0, 1.0, 0.0, 0.0),\n"
      "                    vec4<f32>(0.0, 0.0, 1.0, 0.0), vec4<f32>(3.0, 0.0, 5.0, 1.0));\n"
      "let top = vec3<f32>(0.0, 4.0, 0.0);\n"
      "let a = wind_shift(top, m, vec4<f32>(2.0, 0.0, 0.0, 0.0), 4.0, 1.3); out.v[0] = distance(a, top);\n"
      "let r = wind_shift(vec3<f32>(0.3, 0.0, 0.2), m, vec4<f32>(2.0, 50.0, 1.0, 0.0), 4.0, 1.3);\n"
      "out.v[1] = distance(r, vec3<f32>(0.3, 0.0, 0.2));\n"
      "var most = 0.0;\n"
      "for (var i = 0u; i < 40u; i = i + 1u) {\n"
      "  let b = wind_shift(top, m, vec4<f32>(2.0, 50.0, 1.0, 0.0), 4.0, f32(i) * 0.173);\n"
      "  most = max(most, acos(clamp(dot(normalize(b), vec3<f32>(0.0, 1.0, 0.0)), -1.0, 1.0)));\n"
      "  out.v[2] = distance(b, vec3<f32>(0.0)) - 4.0;\n"
      "}\n"
      "out.v[3] = most;";
  auto v = run_with(object_helpers(), body, 4, frame);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 0.0f);  // zero crown amplitude
  EXPECT_EQ(v[1], 0.0f);  // the root stays put
  EXPECT_NEAR(v[2], 0.0f, 1e-4);  // bending turns, it does not stretch
  EXPECT_GT(v[3], 0.1f);
  EXPECT_LE(v[3], std::sqrt(2.0f) * 0.5f + 1e-4f);  // lean and aside each at most 0.5 rad
  frame.wind[2] = 0.001f;  // sway at or below 0.001: still
  v = run_with(object_helpers(), "out.v[0] = distance(wind_shift(vec3<f32>(0.0, 4.0, 0.0), mat4x4<f32>(), "
               "vec4<f32>(2.0, 50.0, 1.0, 0.0), 4.0, 1.3), vec3<f32>(0.0, 4.0, 0.0));", 1, frame);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 0.0f);
}

}  // namespace
