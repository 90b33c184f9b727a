// The water's CPU side:
// - WaterField::from_scene on a 1024-point map with 20 lakes, beside one
//   plain pass over the same height words that computes the cell bottoms only;
// - Interaction::disturbances for 500 figures wading in a lake, per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rw/render/environment/field.hpp"
#include "rw/render/environment/fluid.hpp"
#include "rw/render/environment/water.hpp"
#include "rw/render/scene/scene.hpp"
#include "rw/view/traits.hpp"

namespace {

using rw_render::water::WaterField;

constexpr std::uint32_t kSide = 1024;

// Rolling ground with 20 basins, every cell water-flagged.
struct Map final : rw_view::traits::TerrainView {
  std::vector<std::uint16_t> heights;
  Map() : heights(std::size_t{kSide} * kSide) {
    for (std::uint32_t z = 0; z < kSide; ++z)
      for (std::uint32_t x = 0; x < kSide; ++x) {
        const double h = 600 + 200 * std::sin(x * 0.031) * std::cos(z * 0.027);
        heights[std::size_t{z} * kSide + x] = static_cast<std::uint16_t>(h);
      }
  }
  std::uint8_t tile(std::uint16_t, std::uint16_t) const override { return 0; }
  std::uint16_t flags(std::uint16_t x, std::uint16_t y) const override { return contains(x, y) ? 0x40 : 0; }
  std::uint16_t height(std::uint16_t x, std::uint16_t y) const override {
    return contains(x, y) ? heights[std::size_t{y} * kSide + x] : 0;
  }
  bool contains(std::uint16_t x, std::uint16_t y) const override { return x < kSide && y < kSide; }
};

const rw_render::scene::Scene& lake_scene() {
  static const rw_render::scene::Scene scene = [] {
    const Map map;
    std::vector<rw_render::water::RegionSeed> seeds;
    // 20 troughs of the rolling ground (height 400), flooded 60 deep.
    for (int n = 0; n < 5; ++n) {
      for (int m = 1; m <= 4; ++m) {
        const auto x = static_cast<std::uint16_t>(std::lround(152.0 + 202.68 * n));
        const auto y = static_cast<std::uint16_t>(std::lround(232.71 * m));
        seeds.push_back({{x, y}, 60, 0});
      }
    }
    rw_render::scene::Scene s;
    std::vector<rw_render::math::Mat4> transforms;
    rw_render::water::add_water({map, static_cast<std::uint16_t>(kSide)}, seeds, nullptr, s, transforms);
    s.height_grid = rw_render::scene::HeightGrid{kSide, map.heights};
    return s;
  }();
  return scene;
}

void BM_FieldFromScene(benchmark::State& state) {
  const auto& scene = lake_scene();
  for (auto _ : state) {
    auto field = WaterField::from_scene(scene, 2.58f);
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_FieldFromScene)->Unit(benchmark::kMillisecond);

// The reference: the cell bottoms alone, one plain pass over the same words.
void BM_CellBottomsOnly(benchmark::State& state) {
  const auto& words = lake_scene().height_grid->heights;
  std::vector<float> bottoms(words.size());
  const auto ground = [&](std::size_t i) { return words[i] == 0 ? -4.0f : static_cast<float>(words[i]) * 0.01f; };
  for (auto _ : state) {
    for (std::uint32_t z = 0; z + 1 < kSide; ++z) {
      for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
        const std::size_t i = std::size_t{z} * kSide + x;
        const std::size_t c[4] = {i, i + 1, i + kSide, i + kSide + 1};
        float g = 0;
        float v = 0;
        for (std::size_t k : c) {
          g += ground(k);
          v += words[k] == 0 ? 1.0f : 0.0f;
        }
        const float s = std::fmin(std::fmax((v * 0.25f - 0.5f) * 2.0f, 0.0f), 1.0f);
        bottoms[i] = g * 0.25f - 1000.0f * s * s * (3.0f - 2.0f * s);
      }
    }
    benchmark::DoNotOptimize(bottoms.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CellBottomsOnly)->Unit(benchmark::kMillisecond);

// 500 figures walking in circles in 1.2 units of water, one frame per iteration.
void BM_Disturbances500(benchmark::State& state) {
  std::vector<std::uint16_t> words(256 * 256, 138);
  const WaterField field = WaterField::make(256, words, {}, 2.58f);
  rw_render::fluid::Interaction interaction;
  std::vector<rw_render::fluid::FigurePoint> figures(500);
  float time = 0;
  for (auto _ : state) {
    time += 1.0f / 60.0f;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const float a = time + static_cast<float>(i);
      figures[i] = {i, 40 + 30 * std::sin(a * 0.3f) + static_cast<float>(i % 20), 0,
                    40 + 30 * std::cos(a * 0.3f) + static_cast<float>(i / 20)};
    }
    if (static_cast<int>(time * 60) % 10 == 0) interaction.splash(60, 60, 1, time);
    auto out = interaction.disturbances(figures, &field, 0, 0, time, 2);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Disturbances500)->Unit(benchmark::kMicrosecond);

}  // namespace
