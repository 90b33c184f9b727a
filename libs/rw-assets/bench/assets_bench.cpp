// Reading speed of large synthetic meshes and clips. Each reader runs beside
// a plain copy of the same bytes in the same process; the ratio of the two
// throughputs is the figure to compare across machines.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "rw/assets/bob.hpp"
#include "rw/assets/msb.hpp"

namespace {

struct Writer {
  std::vector<std::uint8_t> v;
  void u16(std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
  }
  void u32(std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }
  void f32(float x) { u32(std::bit_cast<std::uint32_t>(x)); }
};

// Eight submeshes of 65,535 vertices and 65,535 triangles each (about 25 MB).
const std::vector<std::uint8_t>& big_mesh() {
  static const std::vector<std::uint8_t> bytes = [] {
    Writer w;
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
      w.v.insert(w.v.end(), 206, 0x41);
    }
    for (int k = 0; k < 6; ++k) w.f32(k < 3 ? -1000.0f : 1000.0f);
    return w.v;
  }();
  return bytes;
}

// 120 bones with 2,000 keys per record (about 8.6 MB).
const std::vector<std::uint8_t>& long_clip() {
  static const std::vector<std::uint8_t> bytes = [] {
    Writer w;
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
    return w.v;
  }();
  return bytes;
}

void copy_reference(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_MsbParse(benchmark::State& state) {
  const auto& bytes = big_mesh();
  for (auto _ : state) {
    auto doc = rw_assets::MsbDocument::parse(bytes);
    if (!doc.ok()) state.SkipWithError("mesh did not read");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_MsbCopyReference(benchmark::State& state) { copy_reference(state, big_mesh()); }

void BM_BobParse(benchmark::State& state) {
  const auto& bytes = long_clip();
  for (auto _ : state) {
    auto doc = rw_assets::BobDocument::parse(bytes);
    if (!doc.ok()) state.SkipWithError("clip did not read");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_BobCopyReference(benchmark::State& state) { copy_reference(state, long_clip()); }

}  // namespace

BENCHMARK(BM_MsbParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsbCopyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BobParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BobCopyReference)->Unit(benchmark::kMillisecond);
