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

namespace {

class WgslCompute : public GpuTest {
 protected:
  // Runs a compute entry point "main" over storage buffers (bindings 0, 1, ...
  // holding the given words) and returns their words afterwards.
  std::vector<std::vector<std::uint32_t>> run_words(const std::string& text,
                                                    const std::vector<std::vector<std::uint32_t>>& buffers,
                                                    std::uint32_t groups, const PipelineConstants& constants = {},
                                                    bool uniform_first = false) {
    auto shader = rw_gpu::wgsl::compile(text, "main");
    EXPECT_TRUE(shader.ok()) << shader.error().display();
    if (!shader.ok()) return {};
    auto module = device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**shader));
    std::vector<BindGroupLayoutEntry> entries(buffers.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      entries[i].binding = i;
      entries[i].visibility = ShaderStage::Compute;
      entries[i].buffer =
          BufferBindingLayout{i == 0 && uniform_first ? BufferBindingType::Uniform : BufferBindingType::Storage};
    }
    auto bgl = device_.create_bind_group_layout({"words", entries});
    auto pipeline = device_.create_compute_pipeline(
        {"words", device_.create_pipeline_layout({"words", {bgl}}), module, "main", constants});
    EXPECT_TRUE(pipeline.valid());
    std::vector<Buffer> bufs;
    std::vector<BindGroupEntry> be(buffers.size());
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      const std::size_t bytes = buffers[i].size() * 4;
      bufs.push_back(device_.create_buffer(
          {"words", bytes,
           (i == 0 && uniform_first ? BufferUsage::Uniform : BufferUsage::Storage) | BufferUsage::CopySrc |
               BufferUsage::CopyDst,
           false}));
      device_.queue().write_buffer(bufs.back(), 0, {reinterpret_cast<const std::uint8_t*>(buffers[i].data()), bytes});
      be[i].binding = static_cast<std::uint32_t>(i);
      be[i].buffer = bufs.back();
    }
    auto group = device_.create_bind_group({"words", bgl, be});
    auto enc = device_.create_command_encoder();
    auto pass = enc.begin_compute_pass();
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(groups);
    pass.end();
    device_.queue().submit(enc.finish());
    std::vector<std::vector<std::uint32_t>> out;
    for (const Buffer& b : bufs) {
      auto bytes = read_buffer(b);
      std::vector<std::uint32_t> w(bytes.size() / 4);
      std::memcpy(w.data(), bytes.data(), w.size() * 4);
      out.push_back(std::move(w));
    }
    return out;
  }
};

float f16_nearest(float x) {
  if (x == 0) return x;
  const int e = std::ilogb(x);
  const double step = e < -14 ? std::ldexp(1.0, -24) : std::ldexp(1.0, e - 10);
  return static_cast<float>(std::nearbyint(x / step) * step);
}

std::int32_t dot4(std::uint32_t a, std::uint32_t b, bool sign) {
  std::int32_t sum = 0;
  for (int k = 0; k < 4; ++k) {
    std::int32_t x = static_cast<std::int32_t>((a >> (8 * k)) & 0xff),
                 y = static_cast<std::int32_t>((b >> (8 * k)) & 0xff);
    if (sign) {
      x = x >= 128 ? x - 256 : x;
      y = y >= 128 ? y - 256 : y;
    }
    sum += x * y;
  }
  return sum;
}

}  // namespace

// The built-ins with result structs, the packed dot products, f16
// quantisation, compare-exchange and the uniform workgroup load agree with
// the C++ reference.
TEST_F(WgslCompute, ResultStructAndPackedBuiltins) {
  const char* text = R"(
@group(0) @binding(0) var<storage, read_write> inputs: array<f32>;
@group(0) @binding(1) var<storage, read_write> out: array<u32>;
@group(0) @binding(2) var<storage, read_write> cells: array<atomic<u32>>;
var<workgroup> chosen: u32;

@compute @workgroup_size(4)
fn main(@builtin(local_invocation_index) lid: u32, @builtin(workgroup_id) wid: vec3<u32>) {
  let i = wid.x;
  if (lid == 0u) { chosen = i * 7u + 1u; }
  let w = workgroupUniformLoad(&chosen);
  let r = atomicCompareExchangeWeak(&cells[i * 2u], 0u, lid + 1u);
  atomicAdd(&cells[i * 2u + 1u], select(0u, 1u, r.exchanged));
  if (!r.exchanged && r.old_value == 0u) { atomicAdd(&cells[i * 2u + 1u], 100u); }
  if (lid != 0u) { return; }
  let x = inputs[i];
  let o = i * 11u;
  let m = modf(x);
  out[o + 0u] = bitcast<u32>(m.fract);
  out[o + 1u] = bitcast<u32>(m.whole);
  let f = frexp(x);
  out[o + 2u] = bitcast<u32>(f.fract);
  out[o + 3u] = bitcast<u32>(f.exp);
  out[o + 4u] = bitcast<u32>(ldexp(x, -3));
  out[o + 5u] = bitcast<u32>(quantizeToF16(x));
  out[o + 6u] = dot4U8Packed(bitcast<u32>(x), 0x01020304u);
  out[o + 7u] = bitcast<u32>(dot4I8Packed(bitcast<u32>(x), 0xff80017fu));
  out[o + 8u] = w;
  out[o + 9u] = bitcast<u32>(modf(vec2(x, -x)).whole.y + frexp(vec3(x)).fract.z);
  out[o + 10u] = bitcast<u32>(0x1.8p1f + x);
}
)";
  const std::vector<float> inputs = {2.75f, -1.25f, 0.0f, 3.0e-6f, 65519.0f, -0.3f, 1024.5f, 7.0e10f};
  const auto n = static_cast<std::uint32_t>(inputs.size());
  std::vector<std::uint32_t> in(n);
  std::memcpy(in.data(), inputs.data(), n * 4);
  auto got = run_words(text, {in, std::vector<std::uint32_t>(n * 11), std::vector<std::uint32_t>(n * 2)}, n);
  ASSERT_EQ(got.size(), 3u);
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  for (std::uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(inputs[i]);
    const float x = inputs[i];
    const std::uint32_t* r = &got[1][i * 11];
    float whole = 0;
    const float fract = std::modf(x, &whole);
    EXPECT_EQ(r[0], bits(fract));
    EXPECT_EQ(r[1], bits(whole));
    int e = 0;
    const float mant = std::frexp(x, &e);
    EXPECT_EQ(r[2], bits(mant));
    EXPECT_EQ(static_cast<std::int32_t>(r[3]), e);
    EXPECT_EQ(r[4], bits(std::ldexp(x, -3)));
    if (std::fabs(x) < 65504.0f) {
      EXPECT_EQ(r[5], bits(f16_nearest(x)));
    }
    EXPECT_EQ(r[6], static_cast<std::uint32_t>(dot4(bits(x), 0x01020304u, false)));
    EXPECT_EQ(static_cast<std::int32_t>(r[7]), dot4(bits(x), 0xff80017fu, true));
    EXPECT_EQ(r[8], i * 7 + 1);
    float wy = 0;
    std::modf(-x, &wy);
    EXPECT_EQ(r[9], bits(wy + mant));
    EXPECT_EQ(r[10], bits(3.0f + x));
    // Exactly one invocation of the workgroup wins the exchange.
    EXPECT_GE(got[2][i * 2], 1u);
    EXPECT_LE(got[2][i * 2], 4u);
    EXPECT_EQ(got[2][i * 2 + 1], 1u);
  }
}

// Overrides computed from other overrides and override-sized workgroups take
// the pipeline's constants; values WGSL refuses fail the pipeline.
TEST_F(WgslCompute, ComputedOverridesAndWorkgroupSizes) {
  const char* text = R"(
override base: u32 = 2u;
override scaled = base * 3u;
override width: u32 = 4u;
override height = width / 2u;
override ratio: f32 = f32(scaled) / 4.0;
@group(0) @binding(0) var<storage, read_write> out: array<atomic<u32>>;
@compute @workgroup_size(width, height)
fn main(@builtin(local_invocation_index) lid: u32) {
  atomicAdd(&out[0], 1u);
  atomicMax(&out[1], lid);
  if (lid == 0u) {
    atomicStore(&out[2], scaled);
    atomicStore(&out[3], bitcast<u32>(ratio));
  }
}
)";
  auto r = rw_gpu::wgsl::reflect(text);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->entry_points[0].workgroup_size, (std::array<std::uint32_t, 3>{4, 2, 1}));
  EXPECT_TRUE(r->entry_points[0].derived_constants);
  struct Case {
    PipelineConstants constants;
    std::uint32_t invocations, scaled;
  };
  const Case cases[] = {
      {{}, 8, 6},
      {{{"width", 8}}, 32, 6},
      {{{"base", 5}, {"width", 2}}, 2, 15},
      {{{"base", 5}, {"scaled", 1}}, 8, 1},
  };
  for (const Case& c : cases) {
    auto got = run_words(text, {std::vector<std::uint32_t>(4)}, 1, c.constants);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], c.invocations);
    EXPECT_EQ(got[0][1], c.invocations - 1);
    EXPECT_EQ(got[0][2], c.scaled);
    EXPECT_EQ(got[0][3], std::bit_cast<std::uint32_t>(static_cast<float>(c.scaled) / 4.0f));
  }
  // A workgroup dimension of 0 and an unknown name are pipeline errors.
  auto shader = rw_gpu::wgsl::compile(text, "main");
  ASSERT_TRUE(shader.ok());
  auto module = device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**shader));
  auto layout = device_.create_pipeline_layout({"out", {storage_layout(1)}});
  for (const PipelineConstants& bad :
       {PipelineConstants{{"width", 1}}, PipelineConstants{{"depth", 1}}, PipelineConstants{{"base", 2147483648.0}}}) {
    device_.push_error_scope(ErrorFilter::Validation);
    device_.create_compute_pipeline({"bad", layout, module, "main", bad});
    auto error = device_.pop_error_scope();
    ASSERT_TRUE(error.has_value());
  }
  auto zero = (*shader)->specialize({{"width", 1}});
  ASSERT_FALSE(zero.ok());
  EXPECT_NE(zero.error().display().find("workgroup size must be at least 1"), std::string::npos)
      << zero.error().display();
}

// A workgroup array sized by an override: zeroed, indexed and summed with
// the size the pipeline sets.
TEST_F(WgslCompute, OverrideSizedWorkgroupArray) {
  const char* text = R"(
override lanes: u32 = 16u;
var<workgroup> cells: array<u32, lanes>;
@group(0) @binding(0) var<storage, read_write> out: array<u32>;
@compute @workgroup_size(lanes)
fn main(@builtin(local_invocation_index) lid: u32) {
  cells[lid] += lid + 1u;
  workgroupBarrier();
  if (lid == 0u) {
    var sum = 0u;
    for (var i = 0u; i < lanes; i++) { sum += cells[i]; }
    out[0] = sum;
    out[1] = cells[lanes + 5u];
  }
}
)";
  for (std::uint32_t lanes : {16u, 5u, 64u}) {
    auto got = run_words(text, {std::vector<std::uint32_t>(2)}, 1, {{"lanes", lanes}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], lanes * (lanes + 1) / 2) << lanes;
    EXPECT_EQ(got[0][1], lanes) << lanes;  // out-of-range indices read the last element
  }
}

// Two-row matrices in a uniform buffer sit at WGSL's offsets; whole-struct
// stores to a storage buffer, pointers that keep the index they were made
// with, and `continue` from a switch into a continuing block.
TEST_F(WgslCompute, UniformMatricesStructStoresPointersAndContinue) {
  const char* text = R"(
struct U {
  a: f32,
  m2: mat2x2<f32>,
  v: vec2<f32>,
  m3: mat3x2<f32>,
  m4: mat4x2<f32>,
}
struct Pair { a: vec2<f32>, b: u32, }
@group(0) @binding(0) var<uniform> u: U;
@group(0) @binding(1) var<storage, read_write> out: array<f32>;
@group(0) @binding(2) var<storage, read_write> pair: Pair;

@compute @workgroup_size(1)
fn main() {
  let s = u;
  let p2 = &u.m2;
  out[0] = u.m2[0].x;
  out[1] = (*p2)[1].y;
  out[2] = (u.m2 * vec2(1.0, 10.0)).x;
  out[3] = u.v.y;
  out[4] = u.m3[2].x;
  out[5] = s.m4[3].y;
  out[6] = s.m3[1].y + u.a;
  pair = Pair(vec2(5.0, 6.0), 7u);
  var arr = array<f32, 4>(0.0, 0.0, 0.0, 0.0);
  var i = 1;
  let p = &arr[i];
  i = 3;
  *p = 9.0;
  out[7] = arr[1];
  out[8] = arr[3];
  var total = 0;
  var n = 0;
  loop {
    switch (n % 3) {
      case 0: { n += 1; continue; }
      default: { total += n; }
    }
    total += 100;
    continuing {
      n += 1;
      break if n >= 6;
    }
  }
  out[9] = f32(total);
}
)";
  std::vector<float> uniform(24);
  for (std::size_t i = 0; i < uniform.size(); ++i) uniform[i] = static_cast<float>(i + 1);
  std::vector<std::uint32_t> uwords(uniform.size());
  std::memcpy(uwords.data(), uniform.data(), uwords.size() * 4);
  auto got = run_words(text, {uwords, std::vector<std::uint32_t>(10), std::vector<std::uint32_t>(4)}, 1, {}, true);
  ASSERT_EQ(got.size(), 3u);
  std::vector<float> out(10);
  std::memcpy(out.data(), got[1].data(), 40);
  // Offsets: a 0, m2 8 (columns 8 bytes apart), v 24, m3 32, m4 56.
  const auto f = [&](std::size_t byte) { return uniform[byte / 4]; };
  EXPECT_EQ(out[0], f(8));
  EXPECT_EQ(out[1], f(20));
  EXPECT_EQ(out[2], f(8) + 10 * f(16));
  EXPECT_EQ(out[3], f(28));
  EXPECT_EQ(out[4], f(48));
  EXPECT_EQ(out[5], f(84));
  EXPECT_EQ(out[6], f(44) + f(0));
  EXPECT_EQ(out[7], 9.0f);
  EXPECT_EQ(out[8], 0.0f);
  EXPECT_EQ(out[9], 207.0f);
  EXPECT_EQ(std::bit_cast<float>(got[2][0]), 5.0f);
  EXPECT_EQ(std::bit_cast<float>(got[2][1]), 6.0f);
  EXPECT_EQ(got[2][2], 7u);
}

// A buffer range smaller than the shader's variable is refused, naming the
// binding: at bind group creation once a pipeline has carried the shader's
// sizes into the layout, at dispatch for a group made before that, and at
// pipeline creation when the layout declares a smaller minimum.
TEST_F(WgslCompute, BufferRangesBelowWhatTheShaderReadsAreRefused) {
  const char* text = R"(
struct Params { scale: f32, bias: f32 }
@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var<storage, read_write> out: array<f32>;
@compute @workgroup_size(1) fn main() { out[0] = params.scale * 2.0 + params.bias; }
)";
  auto shader = rw_gpu::wgsl::compile(text, "main");
  ASSERT_TRUE(shader.ok()) << shader.error().display();
  auto module = device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**shader));
  auto layout_with = [&](std::uint64_t uniform_minimum) {
    std::vector<BindGroupLayoutEntry> entries(2);
    for (std::uint32_t i = 0; i < 2; ++i) {
      entries[i].binding = i;
      entries[i].visibility = ShaderStage::Compute;
      entries[i].buffer = BufferBindingLayout{i == 0 ? BufferBindingType::Uniform : BufferBindingType::Storage};
    }
    entries[0].buffer->min_binding_size = uniform_minimum;
    return device_.create_bind_group_layout({"params", entries});
  };
  auto params_buffer = [&](std::vector<float> values) {
    Buffer b = device_.create_buffer({"params", values.size() * 4, BufferUsage::Uniform | BufferUsage::CopyDst, false});
    device_.queue().write_buffer(b, 0, {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4});
    return b;
  };
  Buffer out = device_.create_buffer({"out", 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  auto group = [&](const BindGroupLayout& bgl, const Buffer& params) {
    BindGroupEntry p, o;
    p.binding = 0;
    p.buffer = params;
    o.binding = 1;
    o.buffer = out;
    return device_.create_bind_group({"params", bgl, {p, o}});
  };
  auto dispatch = [&](const ComputePipeline& pipeline, const BindGroup& g) {
    auto enc = device_.create_command_encoder();
    auto pass = enc.begin_compute_pass();
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, g);
    pass.dispatch_workgroups(1);
    pass.end();
    device_.queue().submit(enc.finish());
  };
  auto expect_refusal = [&](const char* what, const std::string& wanted) {
    auto e = device_.pop_error_scope();
    ASSERT_TRUE(e.has_value()) << what;
    EXPECT_NE(e->message.find(wanted), std::string::npos) << what << ": " << e->message;
  };

  // A group made before any pipeline is accepted, then refused at dispatch.
  auto bgl = layout_with(0);
  auto early = group(bgl, params_buffer({3.0f}));
  EXPECT_TRUE(early.valid());
  auto pipeline = device_.create_compute_pipeline({"params", device_.create_pipeline_layout({"params", {bgl}}), module});
  ASSERT_TRUE(pipeline.valid());
  device_.push_error_scope(ErrorFilter::Validation);
  dispatch(pipeline, early);
  expect_refusal("dispatch", "bind group 0 binding 0 (\"params\"): range of 4 bytes is below the 8 bytes the shader reads");

  // Now the layout knows: a 4-byte buffer for the 8-byte struct is refused.
  device_.push_error_scope(ErrorFilter::Validation);
  EXPECT_FALSE(group(bgl, params_buffer({3.0f})).valid());
  expect_refusal("bind group", "binding 0 (\"params\"): range of 4 bytes is below the 8 bytes the shader reads");

  // An adequate one works.
  device_.push_error_scope(ErrorFilter::Validation);
  auto good = group(bgl, params_buffer({3.0f, 1.0f}));
  ASSERT_TRUE(good.valid());
  dispatch(pipeline, good);
  EXPECT_FALSE(device_.pop_error_scope().has_value());
  auto bytes = read_buffer(out);
  ASSERT_EQ(bytes.size(), 4u);
  float result = 0;
  std::memcpy(&result, bytes.data(), 4);
  EXPECT_EQ(result, 7.0f);

  // A layout that declares a smaller minimum than the shader reads.
  device_.push_error_scope(ErrorFilter::Validation);
  auto small = device_.create_compute_pipeline(
      {"params", device_.create_pipeline_layout({"params", {layout_with(4)}}), module});
  EXPECT_FALSE(small.valid());
  expect_refusal("pipeline", "group 0 binding 0 (\"params\"): the layout's minimum of 4 bytes is below the 8 bytes");
}
