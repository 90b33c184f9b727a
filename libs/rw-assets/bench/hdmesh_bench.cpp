// Reading a 1,000,000-vertex skinned HD mesh file, beside a plain copy of the
// same bytes; the ratio of the two times is the figure to compare across
// machines. The peak of heap bytes held during one read is reported as a
// counter, also as a multiple of the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "rw/assets/hdmesh.hpp"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(void* p) {
  const std::size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
// The replaced operator new takes its memory from malloc, so free is its match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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
    const std::size_t base = g_live.load();
    g_peak.store(base);
    auto mesh = rw_assets::read_glb(bytes);
    if (!mesh.ok()) state.SkipWithError("hd mesh did not read");
    benchmark::DoNotOptimize(mesh);
    peak = std::max(peak, g_peak.load() - base);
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
