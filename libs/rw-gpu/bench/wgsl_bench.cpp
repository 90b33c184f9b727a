// Speed of the front end (parse, check and GLSL writing) on a generated
// shader text of about 100 KB, against the GLSL compiler library compiling,
// in the same process, the GLSL the front end writes for it (to SPIR-V, as
// compile() asks it to). BM_WgslFrontEndShare runs both on each iteration and
// prints the ratio of the two times and the front end's share of a whole
// compile.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "glslang_reference.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

namespace {

std::string big_text() {
  std::string t = R"(
struct Frame { view_proj: mat4x4<f32>, sun: vec3<f32>, time: f32, fog: vec4<f32> }
@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var tex: texture_2d<f32>;
@group(1) @binding(1) var samp: sampler;
override a2c: f32 = 0.0;
const TAPS = array<vec2<f32>, 4>(vec2(0.1, 0.2), vec2(-0.3, 0.4), vec2(0.5, -0.6), vec2(-0.7, -0.8));
)";
  std::string chain = "  var c = vec4<f32>(0.0);\n";
  for (int i = 0; t.size() < 100 * 1024; ++i) {
    std::string n = std::to_string(i);
    t += "fn shade_" + n + "(uv: vec2<f32>, k: i32) -> vec4<f32> {\n"
         "  var acc = vec4<f32>(0.0);\n"
         "  for (var j = 0; j < k; j++) {\n"
         "    let o = TAPS[j % 4] * " + n + ".0;\n"
         "    acc += textureSampleLevel(tex, samp, uv + o, 0.0) * (f32(j) % 3.0);\n"
         "    if (acc.a > a2c) { acc = vec4<f32>(acc.rgb * frame.fog.rgb, clamp(acc.a, 0.0, 1.0)); }\n"
         "  }\n"
         "  let m = frame.view_proj * vec4<f32>(uv, f32(k / 2 + " + n + "), 1.0);\n"
         "  return acc + m * select(0.5, 1.0, frame.time > 0.0);\n"
         "}\n";
    chain += "  c += shade_" + n + "(uv, " + std::to_string(i % 5 + 1) + ");\n";
  }
  t += "@fragment fn fs_main(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {\n" + chain + "  return c;\n}\n";
  return t;
}

const std::string& text() {
  static const std::string t = big_text();
  return t;
}

void BM_WgslToGlsl(benchmark::State& state) {
  for (auto _ : state) {
    auto r = rw_gpu::wgsl::translate(text(), "fs_main");
    if (!r.ok()) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_WgslToGlsl)->Unit(benchmark::kMillisecond);

const std::string& glsl() {
  static const std::string g = [] {
    auto r = rw_gpu::wgsl::translate(text(), "fs_main");
    return r.ok() ? r->glsl : std::string();
  }();
  return g;
}

void BM_ReferenceGlslang(benchmark::State& state) {
  if (glsl().empty() || bench_reference::glslang_words(glsl()) == 0) state.SkipWithError("the reference did not compile");
  for (auto _ : state) benchmark::DoNotOptimize(bench_reference::glslang_words(glsl()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_ReferenceGlslang)->Unit(benchmark::kMillisecond);

// Both on each iteration: `ratio` is the front end's processor time over the
// GLSL compiler's, `share` the front end's part of the two together.
void BM_WgslFrontEndShare(benchmark::State& state) {
  double front = 0, reference = 0;
  for (auto _ : state) {
    double t0 = bench_reference::cpu_ms();
    auto r = rw_gpu::wgsl::translate(text(), "fs_main");
    double t1 = bench_reference::cpu_ms();
    if (!r.ok()) {
      state.SkipWithError(r.error().display().c_str());
      break;
    }
    benchmark::DoNotOptimize(bench_reference::glslang_words(r->glsl));
    double t2 = bench_reference::cpu_ms();
    front += t1 - t0;
    reference += t2 - t1;
  }
  auto n = static_cast<double>(state.iterations());
  if (n == 0 || reference == 0) return;
  state.counters["front_end_ms"] = front / n;
  state.counters["glslang_ms"] = reference / n;
  state.counters["ratio"] = front / reference;
  state.counters["share"] = front / (front + reference);
}
BENCHMARK(BM_WgslFrontEndShare)->Unit(benchmark::kMillisecond);

}  // namespace
