// The map-file scene builder and scene growth beside their plain references:
// - build_scene of a world with 8,191 live figures, drawing a placeholder
//   object and one shared figure at each, against pushing the same 16,382
//   nodes with push_node onto a scene whose models are already added (the
//   ratio is the builder's own overhead: terrain, model loading, counting);
// - growth_since of a scene with 10,000 meshes and 2,000 textures, taking
//   the last 10 meshes and 2 textures, against Scene::clone of that scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "rw/assets/msb.hpp"
#include "rw/core/text.hpp"
#include "rw/game/world.hpp"
#include "rw/render/scene/build.hpp"

namespace {

using namespace rw_render;
namespace fs = std::filesystem;

constexpr std::uint16_t kPlacements = 8191;
constexpr std::uint16_t kSide = 91;  // 91 × 91 cells hold every placement

// A one-submesh figure mesh written with the format's own writer.
fs::path write_figure_mesh() {
  const fs::path dir = fs::temp_directory_path() / rw_core::cat("rw-render-bench-", ::getpid());
  fs::create_directories(dir);
  rw_assets::MsbDocument doc;
  rw_assets::SubMesh sub;
  for (int i = 0; i < 64; ++i) {
    rw_assets::MeshVertex v;
    v.position = {static_cast<float>(i % 4) * 0.25f, static_cast<float>(i / 16) * 0.5f, static_cast<float>(i % 16 / 4) * 0.25f};
    v.normal = {0, 1, 0};
    v.bone_weights = {255, 255, 255, 255};
    sub.vertices.push_back(v);
  }
  for (std::uint16_t t = 0; t + 2 < 64; ++t) sub.triangles.push_back({t, static_cast<std::uint16_t>(t + 1), static_cast<std::uint16_t>(t + 2), 0});
  sub.material.assign(206, 0);
  const std::string name = "body";
  std::copy(name.begin(), name.end(), sub.material.begin());
  doc.submeshes.push_back(std::move(sub));
  doc.bounds_min = {0, 0, 0};
  doc.bounds_max = {1, 2, 1};
  const fs::path path = dir / "figure.msb";
  const auto bytes = doc.write();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

rw_game::world::World crowded_world() {
  rw_game::world::World w(rw_game::map::MapGrid::flat(kSide), rw_game::job::JobTable{});
  for (std::uint16_t id = 1; id <= kPlacements; ++id) {
    rw_game::figure::Figure f;
    f.owner = 1;
    f.cell = {static_cast<std::uint16_t>(id % kSide), static_cast<std::uint16_t>(id / kSide)};
    rw_game::world::insert(w, id, f);
  }
  return w;
}

scene::SceneBuildOptions options(const fs::path& figure) {
  scene::SceneBuildOptions o;
  o.placeholder = true;
  o.content.figure = scene::FigureAssets{figure, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  return o;
}

void BM_BuildSceneCrowd(benchmark::State& state) {
  const fs::path figure = write_figure_mesh();
  const rw_game::world::World w = crowded_world();
  const scene::SceneBuildOptions o = options(figure);
  for (auto _ : state) benchmark::DoNotOptimize(scene::build_scene(w, o));
  state.SetItemsProcessed(state.iterations() * kPlacements);
  fs::remove_all(figure.parent_path());
}

// The reference: the built scene's models already added, only its nodes pushed.
void BM_PushSameNodes(benchmark::State& state) {
  const fs::path figure = write_figure_mesh();
  const scene::Scene full = scene::build_scene(crowded_world(), options(figure)).value();
  scene::Scene prepared = full.clone();
  prepared.nodes.clear();
  for (auto _ : state) {
    scene::Scene s = prepared.clone();
    for (const scene::Node& n : full.nodes) s.push_node(n);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPlacements);
  fs::remove_all(figure.parent_path());
}

scene::Scene large_scene() {
  scene::Scene s;
  for (std::size_t m = 0; m < 10000; ++m) {
    scene::Mesh mesh;
    mesh.vertices.resize(100);
    mesh.indices.assign(300, 0);
    mesh.ranges = {{0, 300, 0}};
    std::vector<scene::TextureData> textures;
    scene::Material material;
    if (m % 5 == 0) {
      scene::TextureData t;
      t.name = rw_core::cat("t", m);
      t.width = 16;
      t.height = 16;
      t.pixels = scene::TexturePixels::rgba(scene::Bytes(16 * 16 * 4, 255));
      textures.push_back(std::move(t));
      material.texture = 0;
    }
    s.add_model(std::move(mesh), {material}, std::move(textures));
    s.push_node({"object", m, {}, false, scene::NodeKind::Object});
  }
  return s;
}

void BM_GrowthSince(benchmark::State& state) {
  const scene::Scene s = large_scene();
  for (auto _ : state) benchmark::DoNotOptimize(s.growth_since(s.meshes.size() - 10, s.textures.size() - 2));
}

void BM_CloneWholeScene(benchmark::State& state) {
  const scene::Scene s = large_scene();
  for (auto _ : state) benchmark::DoNotOptimize(s.clone());
}

}  // namespace

BENCHMARK(BM_BuildSceneCrowd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushSameNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthSince)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloneWholeScene)->Unit(benchmark::kMicrosecond);
