// Reading and writing a full-size HD head: 30,000 vertices in four parts, all
// 59 face shapes as blendshapes and two 1024 × 1024 textures. The packed read
// runs beside the plain read of the same head and beside a copy of the file's
// bytes; the packed write beside the plain write. Compare the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "rw/face/head_asset.hpp"
#include "rw/face/synth.hpp"

namespace {

using namespace rw_face::head_asset;

HeadTexture picture(std::uint32_t side, std::uint32_t seed) {
  HeadTexture t;
  t.width = t.height = side;
  t.rgba.resize(std::size_t{side} * side * 4);
  std::uint32_t noise = seed;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &t.rgba[(std::size_t{y} * side + x) * 4];
      p[0] = static_cast<std::uint8_t>(128 + 60 * std::sin(x * 0.01f) + (noise >> 29));
      p[1] = static_cast<std::uint8_t>(96 + 40 * std::cos(y * 0.013f) + ((noise >> 26) & 7));
      p[2] = static_cast<std::uint8_t>((x ^ y) >> 3);
      p[3] = 255;
    }
  return t;
}

HeadPrimitive part(PartKind kind, std::uint32_t n, std::uint32_t first_shape, std::uint32_t shapes) {
  HeadPrimitive p;
  p.part = kind;
  for (std::uint32_t v = 0; v < n; ++v) {
    const float a = static_cast<float>(v) * 0.002f;
    p.positions.push_back({std::sin(a), std::cos(a * 0.7f), 0.001f * static_cast<float>(v % 997)});
    p.normals.push_back({std::cos(a), 0.0f, std::sin(a)});
    p.uvs.push_back({static_cast<float>(v % 1024) / 1024.0f, static_cast<float>(v / 1024) / 32.0f});
    p.joints.push_back({static_cast<std::uint16_t>(v % 12), static_cast<std::uint16_t>((v + 3) % 12), 0, 0});
    p.weights.push_back({0.7f, 0.3f, 0.0f, 0.0f});
  }
  for (std::uint32_t v = 0; v + 2 < n; ++v) p.indices.insert(p.indices.end(), {v, v + 1, v + 2});
  // Each shape moves one vertex in ten, a different tenth per shape.
  for (std::uint32_t s = first_shape; s < first_shape + shapes; ++s) {
    HeadTarget t;
    t.shape = s;
    for (std::uint32_t v = s % 10; v < n; v += 10) {
      const float d = 0.0001f * static_cast<float>((v * 7 + s) % 200);
      t.deltas.push_back({v, {d, -0.5f * d, 0.25f * d}, {0.01f, -d, 0.0f}});
    }
    p.targets.push_back(std::move(t));
  }
  return p;
}

const HeadAsset& big_head() {
  static const HeadAsset head = [] {
    HeadAsset a;
    a.host = "hd_bench_head";
    for (int j = 0; j < 12; ++j) a.joints.push_back("Bip01 Bone" + std::to_string(j));
    std::array<float, 16> identity{};
    for (int i = 0; i < 4; ++i) identity[5 * i] = 1.0f;
    a.inverse_binds.assign(a.joints.size(), identity);
    a.primitives = {part(PartKind::Skin, 24000, 0, 55), part(PartKind::Teeth, 2000, 26, 4),
                    part(PartKind::Mouth, 2000, 55, 4), part(PartKind::Hair, 2000, 0, 0)};
    a.primitives[0].base_color_texture = 0;
    a.primitives[0].normal_texture = 1;
    a.textures = {picture(1024, 1), picture(1024, 2)};
    a.hide.form = Hide::HeadWeightMin{0.5f};
    return a;
  }();
  return head;
}

const std::vector<std::uint8_t>& packed_file() {
  static const std::vector<std::uint8_t> bytes = *write_glb_packed(big_head());
  return bytes;
}
const std::vector<std::uint8_t>& plain_file() {
  static const std::vector<std::uint8_t> bytes = *write_glb(big_head());
  return bytes;
}

void read_file(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  // Both files exist before either is timed, so every benchmark starts from
  // the same state of the allocator (whose thresholds for giving memory back
  // move with the largest blocks it has seen).
  packed_file();
  plain_file();
  for (auto _ : state) {
    auto head = read_glb(bytes);
    if (!head.ok()) state.SkipWithError("head did not read");
    benchmark::DoNotOptimize(head);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_ReadPacked(benchmark::State& state) { read_file(state, packed_file()); }

void BM_ReadPlain(benchmark::State& state) { read_file(state, plain_file()); }

void BM_CopyPackedBytes(benchmark::State& state) {
  const auto& bytes = packed_file();
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_WritePacked(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_glb_packed(big_head()));
}
void BM_WritePlain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_glb(big_head()));
}

BENCHMARK(BM_ReadPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPackedBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlain)->Unit(benchmark::kMillisecond);

}  // namespace
