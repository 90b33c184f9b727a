// Reading a 1,000,000-vertex skinned HD mesh file, beside a plain copy of the
// same bytes into one reused buffer; "vs_copy", the ratio of the two
// processor times measured in the same run, is the figure to compare across
// machines. The peak of heap bytes held during one read is reported as a
// counter, also as a multiple of the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "copy_reference.hpp"
#include "rw/assets/hdmesh.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/core/testkit/timing.hpp"

namespace {

constexpr std::uint32_t kVertices = 1'000'000;

const std::vector<std::uint8_t>& big_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    rw_assets::HdMesh mesh;
    mesh.bones = {{"root"}, {"spine"}, {"head"}};
    auto& s = mesh.submeshes.emplace_back();
    s.vertices.resize(kVertices);
    s.skin.emplace(kVertices);
    for (std::uint32_t i = 0; i < kVertices; ++i) {
      const float f = static_cast<float>(i) * 0.001f;
      s.vertices[i] = {{f, -f, 1.0f}, {0, 0, 1}, {f, f}};
      (*s.skin)[i] = {{static_cast<std::uint8_t>(i % 3), 0, 0, 0}, {1, 0, 0, 0}};
    }
    for (std::uint32_t t = 0; t + 2 < kVertices; t += 3) s.indices.insert(s.indices.end(), {t, t + 1, t + 2});
    return rw_assets::write_glb(mesh).value();
  }();
  return bytes;
}

void BM_HdMeshRead(benchmark::State& state) {
  const auto& bytes = big_file();
  std::size_t peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    const rw_core::testkit::AllocationPeak heap;
    const double start = rw_core::testkit::thread_cpu_seconds();
    auto mesh = rw_assets::read_glb(bytes);
    seconds += rw_core::testkit::thread_cpu_seconds() - start;
    if (!mesh.ok()) state.SkipWithError("hd mesh did not read");
    benchmark::DoNotOptimize(mesh);
    peak = std::max(peak, heap.peak());
  }
  state.counters["vs_copy"] =
      seconds / static_cast<double>(state.iterations()) / rw_core::testkit::copy_seconds(bytes);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_HdMeshCopyReference(benchmark::State& state) { rw_assets::bench::copy_reference(state, big_file()); }

}  // namespace

BENCHMARK(BM_HdMeshRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdMeshCopyReference)->Unit(benchmark::kMillisecond);
