// WGSL compute shaders run on the device give the results WGSL defines for
// the edge cases where GLSL differs: integer division and remainder by zero,
// the i32 minimum divided by -1, float remainder, saturating conversions and
// shifts.
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

using namespace gpu_test;

namespace {

const char* kShader = R"(
@group(0) @binding(0) var<storage, read> ints: array<vec2<i32>>;
@group(0) @binding(1) var<storage, read> floats: array<vec2<f32>>;
@group(0) @binding(2) var<storage, read_write> results: array<i32>;

@compute @workgroup_size(1)
fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x;
  let a = ints[i].x;
  let b = ints[i].y;
  let f = floats[i].x;
  let g = floats[i].y;
  let o = i * 9u;
  results[o + 0u] = a / b;
  results[o + 1u] = a % b;
  results[o + 2u] = bitcast<i32>(bitcast<u32>(a) / bitcast<u32>(b));
  results[o + 3u] = bitcast<i32>(bitcast<u32>(a) % bitcast<u32>(b));
  results[o + 4u] = i32(f);
  results[o + 5u] = bitcast<i32>(u32(f));
  results[o + 6u] = bitcast<i32>(f % g);
  results[o + 7u] = a << (bitcast<u32>(b) & 31u);
  results[o + 8u] = i32(countLeadingZeros(bitcast<u32>(a)));
}
)";

struct Case {
  std::int32_t a, b;
  float f, g;
};

std::int32_t sdiv(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == INT_MIN && b == -1)) return a;
  return a / b;
}
std::int32_t srem(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == INT_MIN && b == -1)) return 0;
  return a % b;
}
std::int32_t f_to_i(float f) {
  if (std::isnan(f)) return 0;
  if (f <= -2147483648.0f) return INT_MIN;
  if (f >= 2147483648.0f) return INT_MAX;
  return static_cast<std::int32_t>(f);
}
std::uint32_t f_to_u(float f) {
  if (std::isnan(f) || f <= 0) return 0;
  if (f >= 4294967296.0f) return UINT_MAX;
  return static_cast<std::uint32_t>(f);
}

}  // namespace

using WgslOnDevice = GpuTest;

TEST_F(WgslOnDevice, IntegerFloatAndConversionEdgeCases) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {7, 2, 2.5f, 1.5f},          {7, 0, -2.5f, 2.0f},        {INT_MIN, -1, 3e10f, 2.0f},
      {-7, 2, -3e10f, -2.0f},      {-7, -2, nan, 3.0f},        {0, 0, inf, 1.0f},
      {INT_MAX, 3, -inf, 0.5f},    {5, -3, 5.5f, -2.0f},       {1, 33, 2147483520.0f, 4.0f},
      {-1, 31, -0.75f, 0.25f},     {INT_MIN, 0, 4294967040.0f, 7.0f},
  };
  const std::uint32_t n = std::size(cases);
  auto shader = rw_gpu::wgsl::compile(kShader, "main");
  ASSERT_TRUE(shader.ok()) << shader.error().display();
  auto module = device_.create_shader_module({"edge cases", (*shader)->spirv});

  std::vector<BindGroupLayoutEntry> entries(3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    entries[i].binding = i;
    entries[i].visibility = ShaderStage::Compute;
    entries[i].buffer = BufferBindingLayout{i == 2 ? BufferBindingType::Storage : BufferBindingType::ReadOnlyStorage};
  }
  auto bgl = device_.create_bind_group_layout({"edge", entries});
  auto pipeline = device_.create_compute_pipeline({"edge", device_.create_pipeline_layout({"edge", {bgl}}), module});
  ASSERT_TRUE(pipeline.valid());

  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  for (const auto& c : cases) {
    ints.insert(ints.end(), {c.a, c.b});
    floats.insert(floats.end(), {c.f, c.g});
  }
  auto upload = [&](const void* data, std::size_t bytes) {
    Buffer b = device_.create_buffer({"input", bytes, BufferUsage::Storage | BufferUsage::CopyDst, false});
    device_.queue().write_buffer(b, 0, {static_cast<const std::uint8_t*>(data), bytes});
    return b;
  };
  Buffer in_ints = upload(ints.data(), ints.size() * 4);
  Buffer in_floats = upload(floats.data(), floats.size() * 4);
  const std::uint64_t out_bytes = std::uint64_t{n} * 9 * 4;
  Buffer results = device_.create_buffer({"results", out_bytes, BufferUsage::Storage | BufferUsage::CopySrc, false});
  Buffer read = device_.create_buffer({"read", out_bytes, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  std::vector<BindGroupEntry> be(3);
  be[0].binding = 0;
  be[0].buffer = in_ints;
  be[1].binding = 1;
  be[1].buffer = in_floats;
  be[2].binding = 2;
  be[2].buffer = results;
  auto group = device_.create_bind_group({"edge", bgl, be});
  auto enc = device_.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(n);
  pass.end();
  enc.copy_buffer_to_buffer(results, 0, read, 0, out_bytes);
  device_.queue().submit(enc.finish());
  read.map_async(MapMode::Read, 0, out_bytes, nullptr);
  device_.poll(true);
  std::vector<std::int32_t> got(n * 9);
  std::memcpy(got.data(), read.mapped_range(0, out_bytes).data(), out_bytes);

  for (std::uint32_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const auto ua = static_cast<std::uint32_t>(c.a), ub = static_cast<std::uint32_t>(c.b);
    const std::int32_t* r = &got[i * 9];
    EXPECT_EQ(r[0], sdiv(c.a, c.b));
    EXPECT_EQ(r[1], srem(c.a, c.b));
    EXPECT_EQ(static_cast<std::uint32_t>(r[2]), ub == 0 ? ua : ua / ub);
    EXPECT_EQ(static_cast<std::uint32_t>(r[3]), ub == 0 ? 0u : ua % ub);
    EXPECT_EQ(r[4], f_to_i(c.f));
    EXPECT_EQ(static_cast<std::uint32_t>(r[5]), f_to_u(c.f));
    const float rem = std::bit_cast<float>(r[6]);
    const float want = c.f - c.g * std::trunc(c.f / c.g);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(rem)) << rem;
    } else {
      EXPECT_EQ(rem, want);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(r[7]), ua << (ub & 31u));
    EXPECT_EQ(r[8], std::countl_zero(ua));
  }
}

TEST_F(WgslOnDevice, OverridesAreSetByName) {
  const char* text = R"(
override scale: u32 = 3u;
override offset: i32;
override enabled: bool = true;
@group(0) @binding(0) var<storage, read_write> out: array<i32>;
@compute @workgroup_size(1)
fn main() {
  out[0] = i32(scale) * 10 + offset;
  out[1] = select(0, 1, enabled);
}
)";
  auto shader = rw_gpu::wgsl::compile(text, "main");
  ASSERT_TRUE(shader.ok()) << shader.error().display();
  auto module = device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**shader));
  auto bgl = storage_layout(1);
  auto layout = device_.create_pipeline_layout({"out", {bgl}});

  // A constant without a default must be set; unknown names are refused.
  device_.push_error_scope(ErrorFilter::Validation);
  device_.create_compute_pipeline({"unset", layout, module, "main", {}});
  auto unset = device_.pop_error_scope();
  ASSERT_TRUE(unset.has_value());
  EXPECT_NE(unset->message.find("\"offset\" has no default"), std::string::npos) << unset->message;
  device_.push_error_scope(ErrorFilter::Validation);
  device_.create_compute_pipeline({"unknown", layout, module, "main", {{"offset", 1}, {"nope", 2}}});
  EXPECT_TRUE(device_.pop_error_scope().has_value());

  auto run = [&](const PipelineConstants& constants) {
    auto pipeline = device_.create_compute_pipeline({"set", layout, module, "main", constants});
    Buffer out = device_.create_buffer({"out", 8, BufferUsage::Storage | BufferUsage::CopySrc, false});
    BindGroupEntry be;
    be.binding = 0;
    be.buffer = out;
    auto group = device_.create_bind_group({"out", bgl, {be}});
    auto enc = device_.create_command_encoder();
    auto pass = enc.begin_compute_pass();
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(1);
    pass.end();
    device_.queue().submit(enc.finish());
    std::array<std::int32_t, 2> v{};
    std::memcpy(v.data(), read_buffer(out).data(), 8);
    return v;
  };
  EXPECT_EQ(run({{"offset", 7}}), (std::array<std::int32_t, 2>{37, 1}));
  EXPECT_EQ(run({{"offset", -5}, {"scale", 2}, {"enabled", 0}}), (std::array<std::int32_t, 2>{15, 0}));
}
