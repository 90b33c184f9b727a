// Reading a 1,000,000-vertex skinned HD mesh file, beside a plain copy of the
// same bytes; the ratio of the two times is the figure to compare across
// machines. The peak of heap bytes held during one read is reported as a
// counter, also as a multiple of the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rw/assets/hdmesh.hpp"
#include "rw/core/testkit/alloc_peak.hpp"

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
  for (auto _ : state) {
    const rw_core::testkit::AllocationPeak heap;
    auto mesh = rw_assets::read_glb(bytes);
    if (!mesh.ok()) state.SkipWithError("hd mesh did not read");
    benchmark::DoNotOptimize(mesh);
    peak = std::max(peak, heap.peak());
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_HdMeshCopyReference(benchmark::State& state) {
  const auto& bytes = big_file();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_HdMeshRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdMeshCopyReference)->Unit(benchmark::kMillisecond);
