#include "rw/render/scene/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/core/text.hpp"

namespace rw_render::scene {

namespace {

using math::Mat4;
using math::Vec3;

Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
std::array<float, 3> arr(const Vec3& v) { return {v.x, v.y, v.z}; }

// The inverse of a rigid transform: the transposed rotation, and the
// translation turned back by it. A transform with scale is not inverted
// exactly.
Mat4 rigid_inverse(const Mat4& a) {
  const auto& m = a.m;
  Mat4 r{{m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1}};
  const Vec3 t = r.transform_vector({m[12], m[13], m[14]});
  r.m[12] = -t.x;
  r.m[13] = -t.y;
  r.m[14] = -t.z;
  return r;
}

// For each local bone index of one submesh's palette, the skeleton bone
// whose id it names (the first with that id), or none.
std::vector<std::optional<std::uint32_t>> resolve_palette(const anim::SkinBinding& binding, std::size_t submesh,
                                                          const anim::Skeleton& skeleton) {
  std::vector<std::optional<std::uint32_t>> out;
  if (submesh >= binding.palettes.size()) return out;
  for (std::uint32_t id : binding.palettes[submesh]) {
    std::optional<std::uint32_t> bone;
    for (const anim::SkeletonBone& b : skeleton.bones)
      if (b.id == id) {
        bone = static_cast<std::uint32_t>(b.index);
        break;
      }
    out.push_back(bone);
  }
  return out;
}

}  // namespace

std::pair<Mesh, std::optional<std::string>> Mesh::from_msb(std::string name, const rw_assets::MsbDocument& document,
                                                           const anim::SkinBinding* binding,
                                                           const anim::Skeleton& skeleton) {
  Mesh mesh;
  mesh.name = std::move(name);
  std::optional<std::string> note;
  std::vector<anim::SkinVertex> skin;
  mesh.vertices.reserve(static_cast<std::size_t>(document.vertex_count()));
  mesh.indices.reserve(static_cast<std::size_t>(document.triangle_count()) * 3);
  mesh.ranges.reserve(document.submeshes.size());
  if (binding != nullptr) skin.reserve(static_cast<std::size_t>(document.vertex_count()));

  for (std::size_t s = 0; s < document.submeshes.size(); ++s) {
    const rw_assets::SubMesh& sub = document.submeshes[s];
    const std::size_t base = mesh.vertices.size();
    const std::size_t start = mesh.indices.size();
    for (const rw_assets::MeshVertex& v : sub.vertices) mesh.vertices.push_back({v.position, v.normal, v.uv});

    if (binding != nullptr) {
      const auto palette = resolve_palette(*binding, s, skeleton);
      for (const rw_assets::MeshVertex& v : sub.vertices) {
        anim::SkinVertex sv;
        const bool unskinned = std::all_of(v.bone_weights.begin(), v.bone_weights.end(),
                                           [](std::uint8_t w) { return w == 255; });
        if (!unskinned) {
          bool resolved = true;
          for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t k = v.bone_indices[j];
            if (k >= palette.size() || !palette[k]) {
              resolved = false;
              break;
            }
            sv.bones[j] = *palette[k];
            sv.weights[j] = static_cast<float>(v.bone_weights[j]) / 255.0f;
          }
          if (!resolved) {
            sv = {};
            if (!note)
              note = rw_core::cat("a .bsi local bone index of submesh ", s,
                                  " does not resolve to a .bor bone id (bone-id binding unestablished); the figure "
                                  "is drawn unskinned");
          }
        }
        skin.push_back(sv);
      }
    }

    const std::size_t count = sub.vertices.size();
    for (const rw_assets::MeshTriangle& t : sub.triangles) {
      if (t[0] >= count || t[1] >= count || t[2] >= count) continue;
      for (std::size_t c = 0; c < 3; ++c) mesh.indices.push_back(static_cast<std::uint32_t>(base + t[c]));
    }
    mesh.ranges.push_back({start, mesh.indices.size() - start, s});
  }
  if (binding != nullptr && !note) mesh.skin = std::move(skin);
  return {std::move(mesh), std::move(note)};
}

Mesh Mesh::from_msh(std::string name, const rw_assets::MshDocument& document) {
  const std::vector<rw_assets::MshVertex> positions = document.vertices();
  const std::vector<rw_assets::MshPolygon> polygons = document.polygons();
  const std::size_t materials = std::max<std::size_t>(document.materials().size(), 1);
  std::vector<std::vector<std::uint32_t>> lists(materials);
  Mesh mesh;
  mesh.name = std::move(name);
  for (const rw_assets::MshPolygon& p : polygons) {
    if (p.material >= materials) continue;
    if (std::any_of(p.corners.begin(), p.corners.end(), [&](std::uint32_t c) { return c >= positions.size(); }))
      continue;
    const Vec3 a = vec(positions[p.corners[0]].position);
    const Vec3 b = vec(positions[p.corners[1]].position);
    const Vec3 c = vec(positions[p.corners[2]].position);
    const Vec3 cross = (b - a).cross(c - a);
    const float len = cross.length();
    const std::array<float, 3> normal =
        std::isfinite(len) && len > 1e-12f ? arr(cross / len) : std::array<float, 3>{0, 1, 0};
    const auto k = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < 3; ++i) mesh.vertices.push_back({positions[p.corners[i]].position, normal, p.uvs[i]});
    lists[p.material].insert(lists[p.material].end(), {k, k + 1, k + 2});
  }
  for (std::size_t m = 0; m < materials; ++m) {
    if (lists[m].empty()) continue;
    mesh.ranges.push_back({mesh.indices.size(), lists[m].size(), m});
    mesh.indices.insert(mesh.indices.end(), lists[m].begin(), lists[m].end());
  }
  return mesh;
}

Mesh Mesh::unit_cube(std::string name) {
  static constexpr std::array<std::array<float, 3>, 8> kCorners{{{-0.5f, -0.5f, -0.5f},
                                                                 {0.5f, -0.5f, -0.5f},
                                                                 {0.5f, 0.5f, -0.5f},
                                                                 {-0.5f, 0.5f, -0.5f},
                                                                 {-0.5f, -0.5f, 0.5f},
                                                                 {0.5f, -0.5f, 0.5f},
                                                                 {0.5f, 0.5f, 0.5f},
                                                                 {-0.5f, 0.5f, 0.5f}}};
  struct Face {
    std::array<std::size_t, 4> corners;
    std::array<float, 3> normal;
  };
  static constexpr std::array<Face, 6> kFaces{{{{0, 3, 2, 1}, {0, 0, -1}},
                                              {{4, 5, 6, 7}, {0, 0, 1}},
                                              {{0, 1, 5, 4}, {0, -1, 0}},
                                              {{2, 3, 7, 6}, {0, 1, 0}},
                                              {{1, 2, 6, 5}, {1, 0, 0}},
                                              {{0, 4, 7, 3}, {-1, 0, 0}}}};
  Mesh mesh;
  mesh.name = std::move(name);
  mesh.vertices.reserve(24);
  mesh.indices.reserve(36);
  for (std::uint32_t f = 0; f < kFaces.size(); ++f) {
    for (std::size_t c : kFaces[f].corners) mesh.vertices.push_back({kCorners[c], kFaces[f].normal, {0, 0}});
    const std::uint32_t v = 4 * f;
    mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
  }
  mesh.ranges.push_back({0, 36, 0});
  return mesh;
}

Mesh Mesh::deform(const Mesh& mesh, const anim::Pose& pose, const anim::Skeleton& skeleton) {
  Mesh out;
  out.name = mesh.name;
  out.vertices = mesh.vertices;
  out.indices = mesh.indices;
  out.ranges = mesh.ranges;
  if (!mesh.skin) return out;

  const std::vector<Mat4> world = skeleton.world_pose(pose);
  const std::vector<Mat4> reference = skeleton.world_reference();
  std::vector<Mat4> skinning(world.size());
  for (std::size_t i = 0; i < world.size(); ++i)
    skinning[i] = i < reference.size() ? world[i] * rigid_inverse(reference[i]) : world[i];

  const std::vector<anim::SkinVertex>& skin = *mesh.skin;
  const std::size_t n = std::min(skin.size(), out.vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    const anim::SkinVertex& sv = skin[i];
    const float sum = sv.weights[0] + sv.weights[1] + sv.weights[2] + sv.weights[3];
    if (!std::isfinite(sum) || !(sum > 1e-6f)) continue;
    Vertex& v = out.vertices[i];
    const Vec3 p = vec(v.position);
    const Vec3 nrm = vec(v.normal);
    Vec3 position;
    Vec3 normal;
    for (std::size_t j = 0; j < 4; ++j) {
      const float w = sv.weights[j];
      if (!(w > 0.0f) || sv.bones[j] >= skinning.size()) continue;
      const Mat4& m = skinning[sv.bones[j]];
      position = position + m.transform_point(p) * w;
      normal = normal + m.transform_vector(nrm) * w;
    }
    v.position = arr(position / sum);
    const float len = normal.length();
    v.normal = std::isfinite(len) && len > 1e-12f ? arr(normal / len) : std::array<float, 3>{0, 1, 0};
  }
  return out;
}

Mesh& mesh_to_write(MeshHandle& handle) {
  if (!handle || handle.use_count() != 1) {
    auto copy = handle ? std::make_shared<Mesh>(*handle) : std::make_shared<Mesh>();
    Mesh& writable = *copy;
    handle = std::move(copy);
    return writable;
  }
  // The only holder, and every handle is made from a non-const Mesh.
  return const_cast<Mesh&>(*handle);
}

}  // namespace rw_render::scene
