#include "rw/render/scene/scene.hpp"

#include <cmath>
#include <limits>

#include "util/math.hpp"

namespace rw_render::scene {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Minimum and maximum that pass over NaN (the running value is never NaN).
void widen(Vec3& lo, Vec3& hi, const Vec3& p) {
  lo.x = p.x < lo.x ? p.x : lo.x;
  lo.y = p.y < lo.y ? p.y : lo.y;
  lo.z = p.z < lo.z ? p.z : lo.z;
  hi.x = p.x > hi.x ? p.x : hi.x;
  hi.y = p.y > hi.y ? p.y : hi.y;
  hi.z = p.z > hi.z ? p.z : hi.z;
}

void shift(std::optional<std::size_t>& index, std::size_t base) {
  if (index) index = util::saturating_add(*index, base);
}

Vec3 position_of(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

}  // namespace

std::size_t Scene::add_model(Mesh mesh, std::vector<Material> model_materials,
                             std::vector<TextureData> model_textures) {
  const std::size_t mesh_base = meshes.size();
  const std::size_t material_base = materials.size();
  const std::size_t texture_base = textures.size();
  for (Material& m : model_materials) {
    if (m.blend.value == 0 && m.texture && *m.texture < model_textures.size() &&
        model_textures[*m.texture].blended()) {
      m.blend = Blend{2};
      m.depth_write = false;
    }
    shift(m.texture, texture_base);
    shift(m.second_texture, texture_base);
    shift(m.normal_map, texture_base);
    if (m.specular) shift(m.specular->map, texture_base);
    materials.push_back(std::move(m));
  }
  for (SubMeshRange& r : mesh.ranges) r.material = util::saturating_add(r.material, material_base);
  for (TextureData& t : model_textures) textures.push_back(std::move(t));
  meshes.push_back(std::make_shared<Mesh>(std::move(mesh)));
  return mesh_base;
}

std::optional<std::pair<Vec3, Vec3>> Scene::bounds() const {
  Vec3 lo{kInf, kInf, kInf};
  Vec3 hi{-kInf, -kInf, -kInf};
  for (const Node& node : nodes) {
    if (node.mesh >= meshes.size() || !meshes[node.mesh]) continue;
    Vec3 mesh_lo{kInf, kInf, kInf};
    Vec3 mesh_hi{-kInf, -kInf, -kInf};
    for (const Vertex& v : meshes[node.mesh]->vertices) widen(mesh_lo, mesh_hi, position_of(v));
    if (!std::isfinite(mesh_lo.x) || !std::isfinite(mesh_hi.x)) continue;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 c{(corner & 1) ? mesh_hi.x : mesh_lo.x, (corner & 2) ? mesh_hi.y : mesh_lo.y,
                   (corner & 4) ? mesh_hi.z : mesh_lo.z};
      widen(lo, hi, node.transform.transform_point(c));
    }
  }
  if (!std::isfinite(lo.x) || !std::isfinite(hi.x)) return std::nullopt;
  return std::make_pair(lo, hi);
}

void Scene::mark_adorn(std::size_t node, std::array<float, 2> anchor) {
  if (adorn.size() <= node) adorn.resize(node + 1);
  adorn[node] = anchor;
}

std::optional<Solid> solid_of_points(std::span<const Vec3> points) {
  float bottom = kInf;
  float top = -kInf;
  for (const Vec3& p : points) {
    bottom = p.y < bottom ? p.y : bottom;
    top = p.y > top ? p.y : top;
  }
  const float height = top - bottom;
  if (!std::isfinite(height) || height < 0.1f) return std::nullopt;

  // The base outline: the points near the bottom, with a looser tolerance
  // until some have a usable x.
  Vec3 lo;
  Vec3 hi;
  bool outline = false;
  for (float tolerance : {0.05f, 0.1f, 0.25f, 1.0f}) {
    const float limit = bottom + tolerance * height;
    lo = {kInf, kInf, kInf};
    hi = {-kInf, -kInf, -kInf};
    for (const Vec3& p : points)
      if (p.y <= limit) widen(lo, hi, {p.x, 0, p.z});
    if (std::isfinite(lo.x)) {
      outline = true;
      break;
    }
  }
  if (!outline) return std::nullopt;

  Solid solid;
  solid.centre_x = (lo.x + hi.x) / 2;
  solid.centre_z = (lo.z + hi.z) / 2;
  solid.bottom = bottom;
  solid.height = height;
  std::array<bool, 12> present{};
  for (const Vec3& p : points) {
    const float s = util::clamp01((p.y - bottom) / height);
    const std::size_t band = std::min<std::size_t>(util::saturate_cast<std::size_t>(12.0f * std::sqrt(s)), 11);
    const float radius = std::hypot(p.x - solid.centre_x, p.z - solid.centre_z);
    solid.radii[band] = std::fmax(solid.radii[band], radius);
    present[band] = true;
  }
  std::size_t lowest = 0;
  while (lowest < 12 && !present[lowest]) ++lowest;
  for (std::size_t b = 0; b < 12; ++b) {
    if (present[b]) continue;
    solid.radii[b] = b < lowest ? solid.radii[lowest] : solid.radii[b - 1];
  }
  for (float& r : solid.radii) r = std::fmax(r, 0.02f);
  return solid;
}

std::optional<Solid> solid_of_mesh(const Mesh& mesh) {
  std::vector<Vec3> points;
  points.reserve(mesh.vertices.size());
  for (const Vertex& v : mesh.vertices) points.push_back(position_of(v));
  return solid_of_points(points);
}

std::optional<Solid> solid_of_node(const Scene& scene, std::size_t node) {
  if (node >= scene.nodes.size()) return std::nullopt;
  const Node& n = scene.nodes[node];
  if (n.mesh >= scene.meshes.size() || !scene.meshes[n.mesh]) return std::nullopt;
  std::vector<Vec3> points;
  points.reserve(scene.meshes[n.mesh]->vertices.size());
  for (const Vertex& v : scene.meshes[n.mesh]->vertices) points.push_back(n.transform.transform_point(position_of(v)));
  return solid_of_points(points);
}

}  // namespace rw_render::scene
