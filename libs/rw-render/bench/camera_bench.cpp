// The view and terrain paths beside plain ways of doing the same:
// - View::project of 1,000,000 points against three dot products and a
//   division per point in a plain loop;
// - terrain_ray_hit of 10,000 random rays on a 1024 × 1024 grid, against a
//   two-triangle test of every cell of a 64 × 64 grid scaled up, along the
//   same rays (the walk visits only the cells on each ray's ground line);
// - the terrain mesh at edge 1024 against filling the same vertex and index
//   arrays with constants.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "rw/render/camera/view.hpp"
#include "rw/render/scene/mesh.hpp"
#include "rw/render/terrain/mesh.hpp"

namespace {

using rw_render::camera::HeightGrid;
using rw_render::camera::Ray;
using rw_render::camera::View;
using rw_render::math::Vec3;

constexpr std::size_t kPoints = 1'000'000;
constexpr std::size_t kRays = 10'000;

View tilted_view() {
  const Vec3 fwd = Vec3{1, 1, -1} / std::sqrt(3.0f);
  const Vec3 right = Vec3{1, -1, 0} / std::sqrt(2.0f);
  return View{{3, -2, 40}, fwd, right, right.cross(fwd)};
}

std::vector<Vec3> random_points() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-100.0f, 100.0f);
  std::vector<Vec3> p(kPoints);
  for (Vec3& v : p) v = {d(rng), d(rng), d(rng)};
  return p;
}

void BM_ViewProject(benchmark::State& state) {
  const View v = tilted_view();
  const auto points = random_points();
  for (auto _ : state) {
    float sum = 0;
    for (const Vec3& p : points) {
      if (auto px = v.project(p, 1920, 1080)) sum += px->first;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ViewProject)->Unit(benchmark::kMillisecond);

void BM_ProjectReference(benchmark::State& state) {
  const View v = tilted_view();
  const auto points = random_points();
  for (auto _ : state) {
    float sum = 0;
    for (const Vec3& p : points) {
      const Vec3 d = p - v.eye;
      const float z = d.dot(v.forward);
      const float x = d.dot(v.right);
      const float y = d.dot(v.up);
      if (z > 0) sum += (x + y) / z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_ProjectReference)->Unit(benchmark::kMillisecond);

HeightGrid rolling_grid(std::uint16_t edge) {
  HeightGrid g;
  g.edge = edge;
  g.heights.resize(std::size_t{edge} * edge);
  for (std::size_t y = 0; y < edge; ++y) {
    for (std::size_t x = 0; x < edge; ++x) {
      g.heights[y * edge + x] = static_cast<std::uint16_t>(2000 + 1500 * std::sin(x * 0.05) * std::cos(y * 0.07));
    }
  }
  return g;
}

// Rays from above the map toward random ground points, in world units of a
// map `scale` times the size of the 1024 grid's.
std::vector<Ray> random_rays(float world) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(0.0f, world);
  std::vector<Ray> rays(kRays);
  for (Ray& r : rays) {
    const Vec3 from{d(rng), d(rng), 80.0f};
    const Vec3 to{d(rng), d(rng), 0.0f};
    const Vec3 dir = to - from;
    r = {from, dir / dir.length()};
  }
  return rays;
}

void BM_TerrainRayHit1024(benchmark::State& state) {
  const HeightGrid g = rolling_grid(1024);
  const auto rays = random_rays(1023 * rw_render::camera::kCellSize);
  for (auto _ : state) {
    int hits = 0;
    for (const Ray& r : rays) hits += rw_render::camera::terrain_ray_hit(g, r.origin, r.dir, 1e6f).has_value();
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_TerrainRayHit1024)->Unit(benchmark::kMillisecond);

// Every cell of a 64 × 64 grid tested for each ray, the rays scaled down by
// 1024 / 64 so that they cross the small map the same way.
void BM_BruteForceRays64(benchmark::State& state) {
  const HeightGrid g = rolling_grid(64);
  auto rays = random_rays(63 * rw_render::camera::kCellSize);
  for (auto _ : state) {
    int hits = 0;
    for (const Ray& r : rays) {
      std::optional<float> best;
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          if (auto t = rw_render::camera::cell_hit(g, x, y, r.origin, r.dir)) {
            if (!best || *t < *best) best = t;
          }
        }
      }
      hits += best.has_value();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_BruteForceRays64)->Unit(benchmark::kMillisecond);

void BM_TerrainMesh1024(benchmark::State& state) {
  const HeightGrid g = rolling_grid(1024);
  for (auto _ : state) {
    auto mesh = rw_render::terrain::terrain_mesh_from_height_field(1024, g.heights, 1.4f, 0.01f);
    benchmark::DoNotOptimize(mesh);
  }
}
BENCHMARK(BM_TerrainMesh1024)->Unit(benchmark::kMillisecond);

void BM_MeshFillReference(benchmark::State& state) {
  constexpr std::size_t kEdge = 1024;
  for (auto _ : state) {
    rw_render::scene::Mesh mesh;
    mesh.vertices.assign(kEdge * kEdge, rw_render::scene::Vertex{{1, 2, 3}, {0, 1, 0}, {0.5f, 0.5f}});
    mesh.indices.assign((kEdge - 1) * (kEdge - 1) * 6, 7u);
    benchmark::DoNotOptimize(mesh);
  }
}
BENCHMARK(BM_MeshFillReference)->Unit(benchmark::kMillisecond);

}  // namespace
