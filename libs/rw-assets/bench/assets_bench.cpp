// Reading speed of large synthetic meshes and clips. Each reader runs beside
// a plain copy of the same bytes into one reused buffer, in the same process;
// "vs_copy", the ratio of the two processor times, is the figure to compare
// across machines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "copy_reference.hpp"
#include "rw/assets/bob.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/le.hpp"
#include "rw/core/testkit/timing.hpp"

namespace {

using rw_core::le::Writer;
using rw_assets::bench::copy_reference;

// Eight submeshes of 65,535 vertices and 65,535 triangles each (about 25 MB).
const std::vector<std::uint8_t>& big_mesh() {
  static const std::vector<std::uint8_t> bytes = [] {
    Writer w(25'000'000);
    constexpr std::uint32_t kSubmeshes = 8;
    constexpr std::uint32_t kVertices = 65535;
    w.u16(0x0200);
    w.u32(kSubmeshes);
    for (std::uint32_t s = 0; s < kSubmeshes; ++s) {
      w.u16(0x0200);
      w.u32(kVertices);
      w.u32(kVertices);
      for (std::uint32_t i = 0; i < kVertices; ++i) {
        const float f = static_cast<float>(i) * 0.001f;
        for (int k = 0; k < 8; ++k) w.f32(f + static_cast<float>(k));
        w.u32(0xFFFFFFFFu);  // weights sit between the normal and the uv
        w.u32(i);
      }
      for (std::uint32_t t = 0; t < kVertices; ++t) {
        w.u16(static_cast<std::uint16_t>(t));
        w.u16(static_cast<std::uint16_t>((t + 1) % kVertices));
        w.u16(static_cast<std::uint16_t>((t + 2) % kVertices));
        w.u16(0);
      }
      w.bytes(std::vector<std::uint8_t>(206, 0x41));
    }
    for (int k = 0; k < 6; ++k) w.f32(k < 3 ? -1000.0f : 1000.0f);
    return w.take();
  }();
  return bytes;
}

// 120 bones with 2,000 keys per record (about 8.6 MB).
const std::vector<std::uint8_t>& long_clip() {
  static const std::vector<std::uint8_t> bytes = [] {
    Writer w(9'000'000);
    constexpr std::uint16_t kBones = 120;
    constexpr std::uint32_t kKeys = 2000;
    w.u16(0x0100);
    w.u16(kBones);
    w.u32(0);
    w.u16(0);
    w.f32(1.0f);
    for (std::uint16_t b = 0; b < kBones; ++b) {
      for (int width : {4, 3}) {
        w.f32(66.0f);
        w.u32(3);
        w.u32(kKeys);
        for (std::uint32_t k = 0; k < kKeys; ++k) {
          for (int i = 0; i < width; ++i) w.f32(0.25f * static_cast<float>(i));
          w.f32(static_cast<float>(k) / 30.0f);
        }
        if (width == 4 || b + 1 < kBones) {
          w.u32(0);
          w.f32(1.0f);
        }
      }
    }
    return w.take();
  }();
  return bytes;
}

// Times `parse` over the bytes, with "vs_copy" against the copy reference.
template <class Parse>
void parse_beside_copy(benchmark::State& state, const std::vector<std::uint8_t>& bytes, Parse parse) {
  using rw_core::testkit::thread_cpu_seconds;
  double seconds = 0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    auto doc = parse(bytes);
    seconds += thread_cpu_seconds() - start;
    if (!doc.ok()) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(doc);
  }
  state.counters["vs_copy"] = seconds / static_cast<double>(state.iterations()) / rw_core::testkit::copy_seconds(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_MsbParse(benchmark::State& state) {
  parse_beside_copy(state, big_mesh(), [](const auto& b) { return rw_assets::MsbDocument::parse(b); });
}

void BM_MsbCopyReference(benchmark::State& state) { copy_reference(state, big_mesh()); }

void BM_BobParse(benchmark::State& state) {
  parse_beside_copy(state, long_clip(), [](const auto& b) { return rw_assets::BobDocument::parse(b); });
}

void BM_BobCopyReference(benchmark::State& state) { copy_reference(state, long_clip()); }

}  // namespace

BENCHMARK(BM_MsbParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsbCopyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BobParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BobCopyReference)->Unit(benchmark::kMillisecond);
