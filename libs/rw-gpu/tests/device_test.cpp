#include <cmath>

#include "gpu_fixture.hpp"

using namespace gpu_test;

namespace {

// Half-precision bits to float, for reading Rgba16Float targets.
float half_to_float(std::uint16_t h) {
  const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  const float sign = (h & 0x8000) ? -1.0f : 1.0f;
  if (e == 0) return sign * std::ldexp(static_cast<float>(m), -24);
  if (e == 31) return m ? NAN : sign * INFINITY;
  return sign * std::ldexp(static_cast<float>(m + 1024), e - 25);
}

const char* kSolidFragment = R"(#version 450
layout(location = 0) out vec4 color;
layout(constant_id = 0) const float R = 0.0;
void main() { color = vec4(0.5, 0.25, 1.0, 0.5); })";

}  // namespace

using GpuDevice = GpuTest;

TEST_F(GpuDevice, AdapterAndLimits) {
  EXPECT_FALSE(adapter_.info().name.empty());
  EXPECT_EQ(device_.adapter_info().backend, "vulkan");
  auto counts = adapter_.sample_counts(TextureFormat::Rgba8Unorm);
  EXPECT_NE(std::find(counts.begin(), counts.end(), 4u), counts.end());
  setenv("EMBERLANE_GPU_ADAPTER", "none", 1);
  EXPECT_FALSE(instance_.request_adapter().has_value());
  setenv("EMBERLANE_GPU_ADAPTER", "no such adapter name", 1);
  EXPECT_FALSE(instance_.request_adapter().has_value());
  std::string part = adapter_.info().name.substr(0, 4);
  for (auto& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  setenv("EMBERLANE_GPU_ADAPTER", part.c_str(), 1);
  EXPECT_TRUE(instance_.request_adapter().has_value());
}

TEST_F(GpuDevice, ClearReadsBackExactly) {
  Texture t = target(3, 2);
  auto enc = device_.create_command_encoder();
  RenderPassDescriptor rp;
  rp.color_attachments.push_back({t.create_view(), {}, LoadOp::Clear, StoreOp::Store, {1.0, 0.2, 0.0, 1.0}});
  enc.begin_render_pass(rp).end();
  device_.queue().submit(enc.finish());
  auto px = read_back(t);
  ASSERT_EQ(px.size(), 24u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(px[i * 4 + 0], 255);
    EXPECT_EQ(px[i * 4 + 1], 51);
    EXPECT_EQ(px[i * 4 + 2], 0);
    EXPECT_EQ(px[i * 4 + 3], 255);
  }
}

TEST_F(GpuDevice, OnePixelReadBackPadsItsRow) {
  Texture t = target(1, 1);
  Buffer small = device_.create_buffer({"small", 4, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  Buffer padded = device_.create_buffer({"padded", 256, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  device_.push_error_scope(ErrorFilter::Validation);
  auto enc = device_.create_command_encoder();
  enc.copy_texture_to_buffer({t}, {small, 0, 4, 0}, {1, 1, 1});
  auto refused = device_.pop_error_scope();
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->message.find("bytes_per_row 4 is not a multiple of 256"), std::string::npos);

  device_.push_error_scope(ErrorFilter::Validation);
  auto ok = device_.create_command_encoder();
  ok.copy_texture_to_buffer({t}, {padded, 0, padded_bytes_per_row(4), 0}, {1, 1, 1});
  device_.queue().submit(ok.finish());
  EXPECT_FALSE(device_.pop_error_scope().has_value());
  EXPECT_EQ(padded_bytes_per_row(4), 256u);
  EXPECT_EQ(padded_bytes_per_row(256), 256u);
  EXPECT_EQ(padded_bytes_per_row(257), 512u);
}

TEST_F(GpuDevice, TriangleFromVertexBufferFollowsClipSpaceUp) {
  const float verts[] = {-1, -1, 1, -1, -1, 1};  // lower-left half in clip space
  Buffer vb = device_.create_buffer({"triangle", sizeof verts, BufferUsage::Vertex | BufferUsage::CopyDst, false});
  device_.queue().write_buffer(vb, 0, {reinterpret_cast<const std::uint8_t*>(verts), sizeof verts});
  auto vs = shader(GlslStage::Vertex, R"(#version 450
layout(location = 0) in vec2 pos;
void main() { gl_Position = vec4(pos, 0.5, 1.0); })");
  auto fs = shader(GlslStage::Fragment, R"(#version 450
layout(location = 0) out vec4 color;
void main() { color = vec4(0.0, 1.0, 0.0, 1.0); })");
  RenderPipelineDescriptor pd;
  pd.layout = device_.create_pipeline_layout({});
  pd.vertex = {vs, "main", {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}}};
  pd.fragment = FragmentState{fs, "main", {{TextureFormat::Rgba8Unorm}}};
  auto pipeline = device_.create_render_pipeline(pd);
  ASSERT_TRUE(pipeline.valid());

  Texture t = target(4, 4);
  auto enc = device_.create_command_encoder();
  RenderPassDescriptor rp;
  rp.color_attachments.push_back({t.create_view(), {}, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}});
  auto pass = enc.begin_render_pass(rp);
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vb);
  pass.draw(3);
  pass.end();
  device_.queue().submit(enc.finish());
  auto px = read_back(t);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x == y) continue;  // the diagonal edge
      const std::uint8_t g = px[static_cast<std::size_t>((y * 4 + x) * 4 + 1)];
      EXPECT_EQ(g, x < y ? 255 : 0) << x << "," << y;  // row 0 is the top
    }
  }
}

TEST_F(GpuDevice, TenBlendFactorsGiveExactResults) {
  const float S[4] = {0.5f, 0.25f, 1.0f, 0.5f};
  const float D[4] = {0.25f, 0.5f, 0.0f, 0.75f};
  struct Case {
    BlendFactor f;
    float factor[4];
  };
  const Case cases[] = {
      {BlendFactor::Zero, {0, 0, 0, 0}},
      {BlendFactor::One, {1, 1, 1, 1}},
      {BlendFactor::Src, {S[0], S[1], S[2], S[3]}},
      {BlendFactor::OneMinusSrc, {1 - S[0], 1 - S[1], 1 - S[2], 1 - S[3]}},
      {BlendFactor::SrcAlpha, {S[3], S[3], S[3], S[3]}},
      {BlendFactor::OneMinusSrcAlpha, {1 - S[3], 1 - S[3], 1 - S[3], 1 - S[3]}},
      {BlendFactor::Dst, {D[0], D[1], D[2], D[3]}},
      {BlendFactor::OneMinusDst, {1 - D[0], 1 - D[1], 1 - D[2], 1 - D[3]}},
      {BlendFactor::DstAlpha, {D[3], D[3], D[3], D[3]}},
      {BlendFactor::OneMinusDstAlpha, {1 - D[3], 1 - D[3], 1 - D[3], 1 - D[3]}},
  };
  auto vs = shader(GlslStage::Vertex, kFullscreenVertex);
  auto fs = shader(GlslStage::Fragment, kSolidFragment);
  auto layout = device_.create_pipeline_layout({});
  for (const auto& c : cases) {
    RenderPipelineDescriptor pd;
    pd.layout = layout;
    pd.vertex.module = vs;
    BlendState blend{{BlendOperation::Add, c.f, BlendFactor::One}, {BlendOperation::Add, c.f, BlendFactor::One}};
    pd.fragment = FragmentState{fs, "main", {{TextureFormat::Rgba16Float, blend}}};
    auto pipeline = device_.create_render_pipeline(pd);
    Texture t = target(2, 2, TextureFormat::Rgba16Float);
    auto enc = device_.create_command_encoder();
    RenderPassDescriptor rp;
    rp.color_attachments.push_back({t.create_view(), {}, LoadOp::Clear, StoreOp::Store, {D[0], D[1], D[2], D[3]}});
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    pass.draw(6);
    pass.end();
    device_.queue().submit(enc.finish());
    auto px = read_back(t, 8);
    for (int ch = 0; ch < 4; ++ch) {
      std::uint16_t h;
      std::memcpy(&h, px.data() + ch * 2, 2);
      EXPECT_EQ(half_to_float(h), S[ch] * c.factor[ch] + D[ch]) << "factor " << static_cast<int>(c.f) << " channel " << ch;
    }
  }
}

TEST_F(GpuDevice, DepthCompareAndBias) {
  auto fs = shader(GlslStage::Fragment, R"(#version 450
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0); })");
  auto draw_at = [&](float z, std::int32_t bias) {
    auto vs = shader(GlslStage::Vertex, std::string(R"(#version 450
void main() {
  vec2 p[6] = vec2[](vec2(-1,-1), vec2(1,-1), vec2(1,1), vec2(-1,-1), vec2(1,1), vec2(-1,1));
  gl_Position = vec4(p[gl_VertexIndex], )") + std::to_string(z) + ", 1.0); }");
    RenderPipelineDescriptor pd;
    pd.layout = device_.create_pipeline_layout({});
    pd.vertex.module = vs;
    pd.fragment = FragmentState{fs, "main", {{TextureFormat::Rgba8Unorm}}};
    DepthStencilState ds;
    ds.format = TextureFormat::Depth32Float;
    ds.depth_compare = CompareFunction::Less;
    ds.depth_bias = bias;
    pd.depth_stencil = ds;
    auto pipeline = device_.create_render_pipeline(pd);
    Texture color = target(2, 2);
    TextureDescriptor dd;
    dd.size = {2, 2, 1};
    dd.format = TextureFormat::Depth32Float;
    dd.usage = TextureUsage::RenderAttachment;
    Texture depth = device_.create_texture(dd);
    auto enc = device_.create_command_encoder();
    RenderPassDescriptor rp;
    rp.color_attachments.push_back({color.create_view(), {}, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 0}});
    RenderPassDepthStencilAttachment da;
    da.view = depth.create_view();
    da.depth_clear_value = 0.5f;
    rp.depth_stencil_attachment = da;
    auto pass = enc.begin_render_pass(rp);
    pass.set_pipeline(pipeline);
    pass.draw(6);
    pass.end();
    device_.queue().submit(enc.finish());
    return read_back(color)[0];
  };
  EXPECT_EQ(draw_at(0.4f, 0), 255);
  EXPECT_EQ(draw_at(0.6f, 0), 0);
  EXPECT_EQ(draw_at(0.5f, 0), 0);
  EXPECT_EQ(draw_at(0.5f, -1000), 255);
}

TEST_F(GpuDevice, MultisampleResolveAndSrgbView) {
  auto vs = shader(GlslStage::Vertex, R"(#version 450
void main() {
  vec2 p[3] = vec2[](vec2(-1,-1), vec2(1,-1), vec2(-1,1));
  gl_Position = vec4(p[gl_VertexIndex], 0.5, 1.0);
})");
  auto fs = shader(GlslStage::Fragment, R"(#version 450
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0, 1.0, 1.0, 1.0); })");
  RenderPipelineDescriptor pd;
  pd.layout = device_.create_pipeline_layout({});
  pd.vertex.module = vs;
  pd.fragment = FragmentState{fs, "main", {{TextureFormat::Rgba8Unorm}}};
  pd.multisample.count = 4;
  auto pipeline = device_.create_render_pipeline(pd);
  Texture msaa = target(8, 8, TextureFormat::Rgba8Unorm, 4);
  Texture resolved = target(8, 8);
  auto enc = device_.create_command_encoder();
  RenderPassDescriptor rp;
  rp.color_attachments.push_back({msaa.create_view(), resolved.create_view(), LoadOp::Clear, StoreOp::Discard, {0, 0, 0, 1}});
  auto pass = enc.begin_render_pass(rp);
  pass.set_pipeline(pipeline);
  pass.draw(3);
  pass.end();
  device_.queue().submit(enc.finish());
  auto px = read_back(resolved);
  EXPECT_EQ(px[(7 * 8 + 0) * 4], 255);  // bottom-left: inside
  EXPECT_EQ(px[(0 * 8 + 7) * 4], 0);    // top-right: outside
  int partial = 0;
  for (std::size_t i = 0; i < 64; ++i) partial += px[i * 4] > 0 && px[i * 4] < 255;
  EXPECT_GT(partial, 0);  // the diagonal edge pixels are averaged

  // Rendering 0.5 through an sRGB view of a linear texture stores the sRGB encoding.
  auto half = shader(GlslStage::Fragment, R"(#version 450
layout(location = 0) out vec4 color;
void main() { color = vec4(0.5, 0.5, 0.5, 1.0); })");
  RenderPipelineDescriptor sd;
  sd.layout = device_.create_pipeline_layout({});
  sd.vertex.module = shader(GlslStage::Vertex, kFullscreenVertex);
  sd.fragment = FragmentState{half, "main", {{TextureFormat::Rgba8UnormSrgb}}};
  auto srgb_pipeline = device_.create_render_pipeline(sd);
  Texture t = target(2, 2, TextureFormat::Rgba8Unorm, 1, {TextureFormat::Rgba8UnormSrgb});
  TextureViewDescriptor vd;
  vd.format = TextureFormat::Rgba8UnormSrgb;
  auto enc2 = device_.create_command_encoder();
  RenderPassDescriptor rp2;
  rp2.color_attachments.push_back({t.create_view(vd), {}, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 0}});
  auto pass2 = enc2.begin_render_pass(rp2);
  pass2.set_pipeline(srgb_pipeline);
  pass2.draw(6);
  pass2.end();
  device_.queue().submit(enc2.finish());
  auto s = read_back(t);
  EXPECT_NEAR(s[0], 188, 1);
  EXPECT_EQ(s[3], 255);
}

TEST_F(GpuDevice, BlockCompressedTextureSamples) {
  if (!device_.features().texture_compression_bc) GTEST_SKIP() << "no BC formats";
  // One BC1 block: colour0 red (0xF800) above colour1 blue (0x001F), so four
  // colours; the texel indices run 0, 1, 2, 3 along each row.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  TextureDescriptor td;
  td.size = {4, 4, 1};
  td.format = TextureFormat::Bc1RgbaUnorm;
  td.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst;
  Texture bc = device_.create_texture(td);
  device_.queue().write_texture({bc}, block, {0, 8, 0}, {4, 4, 1});
  auto px = fetch_texels(bc);
  const int expect[4][3] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};
  for (int x = 0; x < 4; ++x)
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[static_cast<std::size_t>(x * 4 + ch)], expect[x][ch], 2) << x << " " << ch;
}

TEST_F(GpuDevice, ComputeWritesBufferAndTimestampsAreOrdered) {
  BindGroupLayoutEntry entry;
  entry.binding = 0;
  entry.visibility = ShaderStage::Compute;
  entry.buffer = BufferBindingLayout{BufferBindingType::Storage};
  auto bgl = device_.create_bind_group_layout({"out", {entry}});
  auto layout = device_.create_pipeline_layout({"compute", {bgl}});
  auto cs = shader(GlslStage::Compute, R"(#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Out { uint v[]; } o;
void main() { uint i = gl_GlobalInvocationID.x; o.v[i] = i * i + 7u; })");
  auto pipeline = device_.create_compute_pipeline({"squares", layout, cs});
  ASSERT_TRUE(pipeline.valid());
  Buffer storage = device_.create_buffer({"squares", 256 * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  Buffer read = device_.create_buffer({"read", 256 * 4, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  BindGroupEntry be;
  be.binding = 0;
  be.buffer = storage;
  auto group = device_.create_bind_group({"out", bgl, {be}});

  const bool timestamps = device_.features().timestamp_query_inside_passes;
  QuerySet qs;
  Buffer resolve, stamps;
  ComputePassDescriptor cpd;
  if (timestamps) {
    qs = device_.create_query_set({"times", 2});
    resolve = device_.create_buffer({"resolve", 256, BufferUsage::QueryResolve | BufferUsage::CopySrc, false});
    stamps = device_.create_buffer({"stamps", 256, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    cpd.timestamp_writes = PassTimestampWrites{qs, 0, 1};
  }
  auto enc = device_.create_command_encoder();
  auto pass = enc.begin_compute_pass(cpd);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(4);
  pass.end();
  enc.copy_buffer_to_buffer(storage, 0, read, 0, storage.size());
  if (timestamps) {
    enc.resolve_query_set(qs, 0, 2, resolve, 0);
    enc.copy_buffer_to_buffer(resolve, 0, stamps, 0, 256);
  }
  device_.queue().submit(enc.finish());
  read.map_async(MapMode::Read, 0, read.size(), nullptr);
  if (timestamps) stamps.map_async(MapMode::Read, 0, 256, nullptr);
  device_.poll(true);
  auto bytes = read.mapped_range(0, read.size());
  ASSERT_EQ(bytes.size(), 1024u);
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    ASSERT_EQ(v, i * i + 7u) << i;
  }
  if (timestamps) {
    std::uint64_t t[2];
    std::memcpy(t, stamps.mapped_range(0, 16).data(), 16);
    EXPECT_GT(t[0], 0u);
    EXPECT_LE(t[0], t[1]);
  }
}

TEST_F(GpuDevice, ErrorsReachScopesAndCallbacks) {
  device_.push_error_scope(ErrorFilter::Validation);
  Buffer bad = device_.create_buffer({"bad", 16, 0, false});
  auto e = device_.pop_error_scope();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, ErrorType::Validation);
  EXPECT_EQ(e->message, "buffer \"bad\": usage is empty");
  EXPECT_FALSE(bad.valid());

  // Misuse that a permissive driver would accept is still refused here.
  device_.push_error_scope(ErrorFilter::Validation);
  device_.create_buffer({"both", 16, BufferUsage::MapRead | BufferUsage::Storage, false});
  EXPECT_TRUE(device_.pop_error_scope().has_value());
  device_.push_error_scope(ErrorFilter::Validation);
  TextureDescriptor td;
  td.size = {4, 4, 1};
  td.sample_count = 2;
  td.usage = TextureUsage::RenderAttachment;
  device_.create_texture(td);
  EXPECT_TRUE(device_.pop_error_scope().has_value());

  std::vector<GpuError> seen;
  device_.set_uncaptured_error_callback([&](const GpuError& err) { seen.push_back(err); });
  device_.create_buffer({"uncaptured", 16, 0, false});
  device_.inject_out_of_memory();
  Buffer oom = device_.create_buffer({"big", 1024, BufferUsage::Storage, false});
  EXPECT_FALSE(oom.valid());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, ErrorType::Validation);
  EXPECT_EQ(seen[1].type, ErrorType::OutOfMemory);

  std::vector<std::pair<LostReason, std::string>> lost;
  device_.set_device_lost_callback([&](LostReason r, const std::string& m) { lost.emplace_back(r, m); });
  device_.inject_device_lost("simulated loss");
  device_.inject_device_lost("reported once");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].first, LostReason::Unknown);
  EXPECT_EQ(lost[0].second, "simulated loss");
}

TEST_F(GpuDevice, AllocatorReportTracksLabelledAllocations) {
  const auto before = device_.allocator_report();
  {
    Buffer a = device_.create_buffer({"vertices", 4096, BufferUsage::Vertex, false});
    TextureDescriptor td;
    td.label = "albedo";
    td.size = {64, 64, 1};
    td.usage = TextureUsage::TextureBinding;
    Texture t = device_.create_texture(td);
    const auto report = device_.allocator_report();
    std::uint64_t sum = 0;
    bool found_buffer = false, found_texture = false;
    for (const auto& r : report.allocations) {
      sum += r.size;
      found_buffer |= r.label == "vertices" && !r.is_texture && r.size >= 4096;
      found_texture |= r.label == "albedo" && r.is_texture && r.size >= 64 * 64 * 4;
    }
    EXPECT_TRUE(found_buffer);
    EXPECT_TRUE(found_texture);
    EXPECT_EQ(report.total_allocated, sum);
    EXPECT_GT(report.total_allocated, before.total_allocated);
  }
  device_.poll(true);
  EXPECT_EQ(device_.allocator_report().total_allocated, before.total_allocated);
}

TEST_F(GpuDevice, PipelineCreationChecksTheTargetBytesInterStageAndBindingLimits) {
  auto vs = shader(GlslStage::Vertex, kFullscreenVertex);
  auto fs = shader(GlslStage::Fragment, kSolidFragment);
  auto layout = device_.create_pipeline_layout({});
  auto with_targets = [&](std::vector<TextureFormat> formats) {
    RenderPipelineDescriptor pd;
    pd.layout = layout;
    pd.vertex.module = vs;
    FragmentState f{fs, "main", {}};
    for (auto format : formats) f.targets.push_back({format});
    pd.fragment = f;
    device_.push_error_scope(ErrorFilter::Validation);
    device_.create_render_pipeline(pd);
    return device_.pop_error_scope();
  };
  // Four 8-bit targets cost 8 bytes each: exactly the default 32.
  EXPECT_FALSE(with_targets(std::vector<TextureFormat>(4, TextureFormat::Rgba8Unorm)).has_value());
  auto five = with_targets(std::vector<TextureFormat>(5, TextureFormat::Rgba8Unorm));
  ASSERT_TRUE(five.has_value());
  EXPECT_NE(five->message.find("40 bytes per sample"), std::string::npos) << five->message;
  // An R8 target before an Rgb10a2 one is padded to the latter's 4-byte alignment: 4 + 8 + 3 × 8 = 36.
  EXPECT_TRUE(with_targets({TextureFormat::R8Unorm, TextureFormat::Rgb10a2Unorm, TextureFormat::Rgba16Float,
                            TextureFormat::Rgba16Float, TextureFormat::Rgba16Float})
                  .has_value());
  EXPECT_EQ(render_target_byte_cost(TextureFormat::Rgba32Float).bytes, 16u);

  // A vertex stage that passes more locations than the limit.
  auto spirv = compile_glsl(GlslStage::Vertex, kFullscreenVertex);
  ASSERT_TRUE(spirv.ok());
  ShaderModuleDescriptor wide{"wide", spirv.value()};
  wide.inter_stage_variables = device_.limits().max_inter_stage_shader_variables + 1;
  RenderPipelineDescriptor pd;
  pd.layout = layout;
  pd.vertex.module = device_.create_shader_module(wide);
  pd.fragment = FragmentState{fs, "main", {{TextureFormat::Rgba8Unorm}}};
  device_.push_error_scope(ErrorFilter::Validation);
  device_.create_render_pipeline(pd);
  auto e = device_.pop_error_scope();
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->message.find("inter-stage"), std::string::npos) << e->message;

  // Bind groups and vertex buffers count together.
  Limits tight;
  tight.max_bind_groups_plus_vertex_buffers = 2;
  auto small = adapter_.request_device({"tight", {}, tight});
  ASSERT_TRUE(small.ok()) << small.error().display();
  Device d = *small;
  auto svs = d.create_shader_module({"vs", compile_glsl(GlslStage::Vertex, kFullscreenVertex).value()});
  auto sfs = d.create_shader_module({"fs", compile_glsl(GlslStage::Fragment, kSolidFragment).value()});
  auto group = d.create_bind_group_layout({"empty", {}});
  RenderPipelineDescriptor three;
  three.layout = d.create_pipeline_layout({"one group", {group}});
  three.vertex.module = svs;
  three.vertex.buffers = {{16, VertexStepMode::Vertex, {}}, {16, VertexStepMode::Vertex, {}}};
  three.fragment = FragmentState{sfs, "main", {{TextureFormat::Rgba8Unorm}}};
  d.push_error_scope(ErrorFilter::Validation);
  d.create_render_pipeline(three);
  e = d.pop_error_scope();
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->message.find("bind groups and vertex buffers"), std::string::npos) << e->message;
  three.vertex.buffers.pop_back();
  d.push_error_scope(ErrorFilter::Validation);
  d.create_render_pipeline(three);
  EXPECT_FALSE(d.pop_error_scope().has_value());

  EXPECT_STREQ(lost_reason_name(LostReason::Unknown), "Unknown");
  EXPECT_STREQ(lost_reason_name(LostReason::Destroyed), "Destroyed");
  EXPECT_STREQ(kShortName, "rw-gpu");
}

TEST_F(GpuDevice, UnsignedIntegerFormatsClearAndCopyExactly) {
  EXPECT_TRUE(is_uint(TextureFormat::Rgba8Uint));
  EXPECT_TRUE(is_uint(TextureFormat::Rgba32Uint));
  EXPECT_FALSE(is_uint(TextureFormat::Rgba8Unorm));
  EXPECT_EQ(block_bytes(TextureFormat::Rgba32Uint), 16u);
  EXPECT_STREQ(format_name(TextureFormat::Rgba8Uint), "Rgba8Uint");

  // A clear of an integer target takes each channel's whole value; values
  // outside u32 are held at its ends.
  Texture wide = target(2, 1, TextureFormat::Rgba32Uint);
  auto enc = device_.create_command_encoder();
  RenderPassDescriptor rp;
  rp.color_attachments.push_back({wide.create_view(), {}, LoadOp::Clear, StoreOp::Store, {7.0, 70000.0, -3.0, 1e12}});
  enc.begin_render_pass(rp).end();
  device_.queue().submit(enc.finish());
  const auto px = read_back(wide, 16);
  ASSERT_EQ(px.size(), 32u);
  std::uint32_t v[4];
  std::memcpy(v, px.data() + 16, 16);
  EXPECT_EQ(v[0], 7u);
  EXPECT_EQ(v[1], 70000u);
  EXPECT_EQ(v[2], 0u);
  EXPECT_EQ(v[3], 0xFFFFFFFFu);

  // Uploaded bytes come back unchanged (no normalising on the way).
  TextureDescriptor td;
  td.size = {2, 2, 1};
  td.format = TextureFormat::Rgba8Uint;
  td.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst | TextureUsage::CopySrc;
  Texture small = device_.create_texture(td);
  std::uint8_t bytes[16];
  for (std::uint8_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
  device_.queue().write_texture({small}, bytes, {0, 8, 0}, {2, 2, 1});
  const auto back = read_back(small);
  ASSERT_EQ(back.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(back[i], bytes[i]) << i;
}
