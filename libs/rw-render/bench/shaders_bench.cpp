// The WGSL front end on the renderer's composed texts: parsing, checking and
// writing GLSL for each fragment entry point, against the GLSL compiler
// library compiling that GLSL to SPIR-V on its own, in the same process.
// Each iteration runs both; `ratio` is the whole compile (front end and
// SPIR-V) over the GLSL compiler's part, `share` the front end's part of the
// whole.
#include <benchmark/benchmark.h>

#include <string>

#include "rw-gpu/bench/glslang_reference.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/shaders.hpp"

namespace {

struct Program {
  std::string text;
  const char* entry;
};

const Program& program(std::int64_t which) {
  static const Program programs[] = {{rw_render::shaders::object_source_with(0.96f, 1.33f), "fs_main"},
                                     {rw_render::shaders::terrain_source(), "fs_terrain"},
                                     {rw_render::shaders::sky_source(), "fs_sky"}};
  return programs[which];
}

void BM_RendererShaderFrontEnd(benchmark::State& state) {
  const Program& p = program(state.range(0));
  state.SetLabel(p.entry);
  double front = 0, reference = 0;
  for (auto _ : state) {
    const double t0 = bench_reference::cpu_ms();
    auto r = rw_gpu::wgsl::translate(p.text, p.entry);
    const double t1 = bench_reference::cpu_ms();
    if (!r.ok()) {
      state.SkipWithError(r.error().display().c_str());
      break;
    }
    if (bench_reference::glslang_words(r->glsl) == 0) {
      state.SkipWithError("the GLSL did not compile");
      break;
    }
    const double t2 = bench_reference::cpu_ms();
    front += t1 - t0;
    reference += t2 - t1;
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.text.size()));
  if (n == 0 || reference == 0) return;
  state.counters["front_end_ms"] = front / n;
  state.counters["glslang_ms"] = reference / n;
  state.counters["ratio"] = (front + reference) / reference;
  state.counters["share"] = front / (front + reference);
}
BENCHMARK(BM_RendererShaderFrontEnd)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
