// Speed of the front end (parse, check and GLSL writing) on a generated
// shader text of about 100 KB, against a reference pass over the same bytes
// (counting lines) run in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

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

void BM_ReferenceLineCount(benchmark::State& state) {
  for (auto _ : state) {
    auto n = std::count(text().begin(), text().end(), '\n');
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_ReferenceLineCount)->Unit(benchmark::kMicrosecond);

}  // namespace
