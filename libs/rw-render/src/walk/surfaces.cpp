#include "rw/render/walk/surfaces.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "rw/render/scene/scene.hpp"

namespace rw_render::walk {
namespace {

using math::Vec3;

constexpr float kCell = camera::kCellSize;
constexpr std::int64_t kMaxSpan = 64;

// Whether a part's surface can be walked on: a valid material drawn without
// blending and with depth writes, over an opaque texture (or none). Texture
// verdicts are decided once per texture.
bool walkable_material(const scene::Scene& scene, std::size_t material,
                       std::vector<std::optional<bool>>& opaque_cache) {
  if (material >= scene.materials.size()) return false;
  const scene::Material& m = scene.materials[material];
  if (m.blend.value != 0 || !m.depth_write) return false;
  if (!m.texture || *m.texture >= scene.textures.size()) return true;
  std::optional<bool>& verdict = opaque_cache[*m.texture];
  if (!verdict) {
    const scene::TextureData& t = scene.textures[*m.texture];
    verdict = t.verdicts ? t.verdicts->opaque : scene::TexelVerdicts::from_texels(t).opaque;
  }
  return *verdict;
}

float edge_side(float ax, float az, float bx, float bz, float px, float pz) {
  return (bx - ax) * (pz - az) - (bz - az) * (px - ax);
}

}  // namespace

std::vector<WorldVertex> collect_node(const scene::Scene& scene, const scene::Node& node,
                                      const math::Mat4& transform) {
  std::vector<WorldVertex> out;
  if (node.mesh >= scene.meshes.size() || !scene.meshes[node.mesh]) return out;
  const scene::Mesh& mesh = *scene.meshes[node.mesh];
  out.reserve(mesh.vertices.size());
  for (const scene::Vertex& v : mesh.vertices) {
    const Vec3 p = transform.transform_point({v.position[0], v.position[1], v.position[2]});
    const Vec3 n = transform.transform_vector({v.normal[0], v.normal[1], v.normal[2]});
    out.push_back({p, n.y / std::max(n.length(), 1e-9f)});
  }
  return out;
}

std::size_t apply_walk_surfaces(const scene::Scene& scene, std::span<const math::Mat4> transforms,
                                camera::HeightGrid& grid) {
  const std::int64_t e = grid.edge;
  std::vector<std::optional<bool>> opaque_cache(scene.textures.size());
  std::vector<std::pair<std::size_t, float>> found;  // grid index, height above the ground
  for (std::size_t n = 0; n < scene.nodes.size() && n < transforms.size(); ++n) {
    const scene::Node& node = scene.nodes[n];
    if (node.kind != scene::NodeKind::Object || node.mesh >= scene.meshes.size() || !scene.meshes[node.mesh]) {
      continue;
    }
    const scene::Mesh& mesh = *scene.meshes[node.mesh];
    const std::vector<WorldVertex> verts = collect_node(scene, node, transforms[n]);
    for (const scene::SubMeshRange& range : mesh.ranges) {
      if (!walkable_material(scene, range.material, opaque_cache) || range.count < 3) continue;
      if (range.first > mesh.indices.size() || range.count > mesh.indices.size() - range.first) continue;
      for (std::size_t t = range.first; t + 3 <= range.first + range.count; t += 3) {
        const std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= verts.size() || i1 >= verts.size() || i2 >= verts.size()) continue;
        const WorldVertex &a = verts[i0], &b = verts[i1], &c = verts[i2];
        if (!(a.up + b.up + c.up >= 2.1f)) continue;
        const Vec3 normal = (b.position - a.position).cross(c.position - a.position);
        const float len = normal.length();
        if (!(len >= 1e-9f) || !(normal.y >= 0.7f * len)) continue;

        const float min_x = std::min({a.position.x, b.position.x, c.position.x});
        const float max_x = std::max({a.position.x, b.position.x, c.position.x});
        const float min_z = std::min({a.position.z, b.position.z, c.position.z});
        const float max_z = std::max({a.position.z, b.position.z, c.position.z});
        const float l0f = std::ceil(min_x / kCell), l1f = std::floor(max_x / kCell);
        const float k0f = std::ceil(min_z / kCell), k1f = std::floor(max_z / kCell);
        if (!std::isfinite(l0f) || !std::isfinite(l1f) || !std::isfinite(k0f) || !std::isfinite(k1f)) continue;
        if (l1f - l0f > kMaxSpan || k1f - k0f > kMaxSpan) continue;
        const std::int64_t l0 = std::max<std::int64_t>(static_cast<std::int64_t>(l0f), 0);
        const std::int64_t l1 = std::min<std::int64_t>(static_cast<std::int64_t>(l1f), e - 1);
        const std::int64_t k0 = std::max<std::int64_t>(static_cast<std::int64_t>(k0f), 0);
        const std::int64_t k1 = std::min<std::int64_t>(static_cast<std::int64_t>(k1f), e - 1);
        const float area = edge_side(a.position.x, a.position.z, b.position.x, b.position.z, c.position.x,
                                     c.position.z);
        if (area == 0.0f) continue;
        for (std::int64_t k = k0; k <= k1; ++k) {
          for (std::int64_t l = l0; l <= l1; ++l) {
            const float px = static_cast<float>(l) * kCell, pz = static_cast<float>(k) * kCell;
            const float w0 = edge_side(b.position.x, b.position.z, c.position.x, c.position.z, px, pz);
            const float w1 = edge_side(c.position.x, c.position.z, a.position.x, a.position.z, px, pz);
            const float w2 = edge_side(a.position.x, a.position.z, b.position.x, b.position.z, px, pz);
            constexpr float kTol = 0.00001f;
            const bool inside = (w0 >= -kTol && w1 >= -kTol && w2 >= -kTol) || (w0 <= kTol && w1 <= kTol && w2 <= kTol);
            if (!inside) continue;
            const float y = (w0 * a.position.y + w1 * b.position.y + w2 * c.position.y) / area;
            const float h = y - grid.raw(l, k) * camera::kHeightUnit;
            if (h >= 0.04f && h <= 0.75f) found.emplace_back(static_cast<std::size_t>(k * e + l), h);
          }
        }
      }
    }
  }

  std::size_t fresh = 0;
  for (const auto& [index, h] : found) {
    const auto t = static_cast<std::uint16_t>(std::clamp(std::round(h / camera::kHeightUnit), 0.0f, 65535.0f));
    if (grid.walk.empty()) grid.walk.assign(static_cast<std::size_t>(e * e), 0);
    if (index >= grid.walk.size()) continue;
    std::uint16_t& stored = grid.walk[index];
    if (stored == 0 && t != 0) ++fresh;
    stored = std::max(stored, t);
  }
  return fresh;
}

}  // namespace rw_render::walk
