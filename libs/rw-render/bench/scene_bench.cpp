// The scene model's hot paths beside plain loops over the same data:
// - Scene::bounds of 8,191 nodes on 64 meshes of 1,000 vertices, against
//   transforming every vertex of every node and taking min and max;
// - Mesh::deform of 50,000 skinned vertices with 64 bones, against a plain
//   four-matrix blend over the same arrays with the skinning matrices given;
// - Mesh::from_msb of a 100,000-vertex mesh, against copying its vertex bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "rw/assets/msb.hpp"
#include "rw/render/scene/scene.hpp"

namespace {

using namespace rw_render;
using math::Mat4;
using math::Vec3;

Mat4 placement(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-100, 100);
  std::uniform_real_distribution<float> a(0, 6.2831855f);
  const float t = a(rng);
  Mat4 m;
  m.m[0] = std::cos(t);
  m.m[2] = -std::sin(t);
  m.m[8] = std::sin(t);
  m.m[10] = std::cos(t);
  m.m[12] = d(rng);
  m.m[13] = d(rng) * 0.1f;
  m.m[14] = d(rng);
  return m;
}

scene::Scene bounds_scene() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-3, 3);
  scene::Scene s;
  for (int m = 0; m < 64; ++m) {
    scene::Mesh mesh;
    for (int v = 0; v < 1000; ++v) mesh.vertices.push_back({{d(rng), d(rng), d(rng)}, {0, 1, 0}, {0, 0}});
    s.add_model(std::move(mesh), {}, {});
  }
  for (std::size_t n = 0; n < 8191; ++n) s.push_node({"object", n % 64, placement(rng), false, scene::NodeKind::Object});
  return s;
}

void BM_SceneBounds(benchmark::State& state) {
  const scene::Scene s = bounds_scene();
  for (auto _ : state) benchmark::DoNotOptimize(s.bounds());
  state.SetItemsProcessed(state.iterations() * 8191 * 1000);
}

// The reference: every vertex of every node placed, then min and max.
void BM_TransformedMinMax(benchmark::State& state) {
  const scene::Scene s = bounds_scene();
  for (auto _ : state) {
    Vec3 lo{INFINITY, INFINITY, INFINITY};
    Vec3 hi{-INFINITY, -INFINITY, -INFINITY};
    for (const scene::Node& node : s.nodes)
      for (const scene::Vertex& v : s.meshes[node.mesh]->vertices) {
        const Vec3 p = node.transform.transform_point({v.position[0], v.position[1], v.position[2]});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations() * 8191 * 1000);
}

constexpr std::size_t kSkinned = 50000;
constexpr std::size_t kBones = 64;

struct Figure {
  anim::Skeleton skeleton;
  anim::Pose pose;
  scene::Mesh mesh;
};

Figure figure() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1, 1);
  std::uniform_int_distribution<std::uint32_t> bone(0, kBones - 1);
  Figure f;
  for (std::size_t i = 0; i < kBones; ++i) {
    const std::optional<std::size_t> parent = i == 0 ? std::nullopt : std::optional<std::size_t>((i - 1) / 2);
    f.skeleton.bones.push_back({parent, "bone", static_cast<std::uint32_t>(i), i,
                                {anim::normalized_rotation({1, d(rng) * 0.1f, d(rng) * 0.1f, 0}), {0, 0.2f, 0}}});
    f.pose.locals.push_back({anim::normalized_rotation({1, d(rng) * 0.3f, d(rng) * 0.3f, d(rng) * 0.3f}),
                             {d(rng) * 0.05f, 0.2f, 0}});
  }
  std::vector<anim::SkinVertex> skin;
  for (std::size_t v = 0; v < kSkinned; ++v) {
    f.mesh.vertices.push_back({{d(rng), d(rng) + 2, d(rng)}, {0, 0, 1}, {0.5f, 0.5f}});
    skin.push_back({{bone(rng), bone(rng), bone(rng), bone(rng)}, {0.4f, 0.3f, 0.2f, 0.1f}});
  }
  for (std::uint32_t i = 0; i + 2 < kSkinned; i += 3) f.mesh.indices.insert(f.mesh.indices.end(), {i, i + 1, i + 2});
  f.mesh.ranges.push_back({0, f.mesh.indices.size(), 0});
  f.mesh.skin = std::move(skin);
  return f;
}

void BM_Deform(benchmark::State& state) {
  const Figure f = figure();
  for (auto _ : state) benchmark::DoNotOptimize(scene::Mesh::deform(f.mesh, f.pose, f.skeleton));
  state.SetItemsProcessed(state.iterations() * kSkinned);
}

// The reference: the skinning matrices given, each vertex blended from its
// four matrices into an output array (position and normalised normal).
void BM_FourMatrixBlend(benchmark::State& state) {
  const Figure f = figure();
  const auto world = f.skeleton.world_pose(f.pose);
  std::vector<Mat4> skinning(world.begin(), world.end());
  std::vector<scene::Vertex> out(kSkinned);
  const auto& skin = *f.mesh.skin;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSkinned; ++i) {
      const scene::Vertex& v = f.mesh.vertices[i];
      const Vec3 p{v.position[0], v.position[1], v.position[2]};
      const Vec3 n{v.normal[0], v.normal[1], v.normal[2]};
      Vec3 pp;
      Vec3 nn;
      for (std::size_t j = 0; j < 4; ++j) {
        const Mat4& m = skinning[skin[i].bones[j]];
        pp = pp + m.transform_point(p) * skin[i].weights[j];
        nn = nn + m.transform_vector(n) * skin[i].weights[j];
      }
      nn = nn / nn.length();
      out[i] = {{pp.x, pp.y, pp.z}, {nn.x, nn.y, nn.z}, v.uv};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSkinned);
}

constexpr std::size_t kMsbVertices = 100000;

rw_assets::MsbDocument big_msb() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1, 1);
  rw_assets::MsbDocument doc;
  doc.submeshes.resize(2);  // a submesh holds at most 65,535 vertices
  for (auto& sub : doc.submeshes) {
    for (std::size_t v = 0; v < kMsbVertices / 2; ++v) {
      rw_assets::MeshVertex mv;
      mv.position = {d(rng), d(rng), d(rng)};
      mv.normal = {0, 1, 0};
      mv.uv = {d(rng), d(rng)};
      mv.bone_weights = {200, 55, 0, 0};
      mv.bone_indices = {static_cast<std::uint8_t>(v % 8), static_cast<std::uint8_t>((v + 1) % 8), 0, 0};
      sub.vertices.push_back(mv);
    }
    for (std::uint16_t t = 0; std::size_t{t} + 2 < kMsbVertices / 2; t += 3)
      sub.triangles.push_back({t, static_cast<std::uint16_t>(t + 1), static_cast<std::uint16_t>(t + 2), 0});
    sub.material.assign(rw_assets::kMaterialBlockSize, 0);
  }
  return doc;
}

void BM_FromMsb(benchmark::State& state) {
  const auto doc = big_msb();
  for (auto _ : state) benchmark::DoNotOptimize(scene::Mesh::from_msb("big", doc, nullptr, anim::Skeleton{}));
  state.SetItemsProcessed(state.iterations() * kMsbVertices);
}

void BM_FromMsbSkinned(benchmark::State& state) {
  const auto doc = big_msb();
  anim::Skeleton skeleton;
  for (std::uint32_t i = 0; i < 8; ++i) skeleton.bones.push_back({std::nullopt, "b", 100 + i, i, {}});
  anim::SkinBinding binding;
  binding.palettes.assign(2, {100, 101, 102, 103, 104, 105, 106, 107});
  for (auto _ : state) benchmark::DoNotOptimize(scene::Mesh::from_msb("big", doc, &binding, skeleton));
  state.SetItemsProcessed(state.iterations() * kMsbVertices);
}

// The reference: the file's vertex bytes (40 a vertex) copied once.
void BM_MemcpyVertexBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> from(kMsbVertices * 40, 1);
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMsbVertices);
}

}  // namespace

BENCHMARK(BM_TransformedMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneBounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourMatrixBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyVertexBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromMsb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromMsbSkinned)->Unit(benchmark::kMicrosecond);
