// Ground and texture preparation hot paths beside references over the same
// bytes:
// - ground_bc7::encode of a 1024 x 1024 layer, against encode_bc7 of its top
//   level alone (the ratio is the cost of the chain and the alpha scan);
// - bc1_in_16 over every block of a 1024 x 1024 DXT1 level, against memcpy;
// - bleed_below (threshold 1) of a 1024 x 1024 cut-out, against one
//   AlphaClass::of_rgba pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/render/terrain/ground_bc7.hpp"
#include "rw/render/texprep/texprep.hpp"

namespace {

constexpr std::uint32_t kSide = 1024;

std::vector<std::uint8_t> cut_out_picture() {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::size_t x = (i / 4) % kSide;
    const std::size_t y = (i / 4) / kSide;
    rgba[i] = static_cast<std::uint8_t>(rng());
    rgba[i + 1] = static_cast<std::uint8_t>(x);
    rgba[i + 2] = static_cast<std::uint8_t>(y);
    rgba[i + 3] = ((x / 37 + y / 23) % 3 == 0) ? 0 : 255;
  }
  return rgba;
}

void GroundBc7Encode(benchmark::State& state) {
  const auto rgba = cut_out_picture();
  for (auto _ : state) benchmark::DoNotOptimize(rw_render::ground_bc7::encode(rgba, kSide, kSide));
}
BENCHMARK(GroundBc7Encode)->Unit(benchmark::kMillisecond)->Iterations(2);

void EncodeBc7TopLevelReference(benchmark::State& state) {
  const auto rgba = cut_out_picture();
  const auto compress = rw_image::bc7_encoder::compressor();
  for (auto _ : state) benchmark::DoNotOptimize(rw_image::bc_encode::encode_bc7(rgba, kSide, kSide, true, compress));
}
BENCHMARK(EncodeBc7TopLevelReference)->Unit(benchmark::kMillisecond)->Iterations(2);

std::vector<std::uint8_t> dxt1_level() {
  std::mt19937 rng(3);
  std::vector<std::uint8_t> bytes(std::size_t{kSide / 4} * (kSide / 4) * 8);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

void Bc1In16(benchmark::State& state) {
  const auto level = dxt1_level();
  std::vector<std::uint8_t> out(level.size() * 2);
  for (auto _ : state) {
    for (std::size_t b = 0; b < level.size() / 8; ++b) {
      rw_render::ground_bc7::Block8 in;
      std::memcpy(in.data(), &level[b * 8], 8);
      const auto block = rw_render::ground_bc7::bc1_in_16(in, false);
      std::memcpy(&out[b * 16], block.data(), 16);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Bc1In16)->Unit(benchmark::kMicrosecond);

void Bc1MemcpyReference(benchmark::State& state) {
  const auto level = dxt1_level();
  std::vector<std::uint8_t> out(level.size());
  for (auto _ : state) {
    std::memcpy(out.data(), level.data(), level.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Bc1MemcpyReference)->Unit(benchmark::kMicrosecond);

void BleedBelow(benchmark::State& state) {
  const auto source = cut_out_picture();
  for (auto _ : state) {
    state.PauseTiming();
    auto rgba = source;
    state.ResumeTiming();
    rw_render::texprep::bleed_below(rgba, kSide, kSide, 1, false);
    benchmark::DoNotOptimize(rgba.data());
  }
}
BENCHMARK(BleedBelow)->Unit(benchmark::kMillisecond);

void AlphaClassReference(benchmark::State& state) {
  const auto rgba = cut_out_picture();
  for (auto _ : state) benchmark::DoNotOptimize(rw_image::AlphaClass::of_rgba(rgba));
}
BENCHMARK(AlphaClassReference)->Unit(benchmark::kMillisecond);

}  // namespace
