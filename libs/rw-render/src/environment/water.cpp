#include "rw/render/environment/water.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "rw/render/environment/environment.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/scene.hpp"
#include "rw/view/traits.hpp"

namespace rw_render::water {

namespace {

constexpr std::uint8_t kLavaKind = 2;
constexpr std::uint8_t kHighestKind = 3;

scene::Vertex flat_vertex(float x, float y, float z) {
  return scene::Vertex{{x, y, z}, {0, 1, 0}, {x / kCellSize, z / kCellSize}};
}

std::uint32_t index_of(std::size_t n) { return static_cast<std::uint32_t>(n); }

scene::Material water_material(const char* name, std::array<float, 4> colour, scene::WaterBody body,
                               LakeAnim anim) {
  scene::Material m;
  m.name = name;
  m.color = colour;
  m.shading = scene::Shading::water(body, anim.start, anim.pause);
  m.blend = scene::Blend{2};
  m.depth_write = false;  // the first block flag: off for water
  return m;
}

constexpr std::array<float, 4> rgba_bytes(float r, float g, float b, float a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void add_node(scene::Scene& scene, const char* name, scene::Mesh mesh, std::vector<math::Mat4>& transforms) {
  scene.meshes.push_back(std::make_shared<const scene::Mesh>(std::move(mesh)));
  scene::Node node;
  node.name = name;
  node.mesh = scene.meshes.size() - 1;
  node.kind = scene::NodeKind::Terrain;
  scene.push_node(std::move(node));
  transforms.push_back(math::Mat4::identity());
}

}  // namespace

std::vector<Lake> lakes(const rw_view::traits::TerrainView& view, std::span<const RegionSeed> seeds) {
  std::vector<Lake> out;
  std::set<Cell> claimed;
  auto wet = [&](Cell c) { return view.contains(c.x, c.y) && (view.flags(c.x, c.y) & kWaterFlag) != 0; };
  for (const RegionSeed& seed : seeds) {
    if (seed.kind > kHighestKind || !wet(seed.cell) || claimed.contains(seed.cell)) continue;
    Lake lake;
    lake.kind = seed.kind;
    lake.level = std::uint32_t{view.height(seed.cell.x, seed.cell.y)} + seed.depth;
    lake.cells.insert(seed.cell);
    std::vector<Cell> stack{seed.cell};
    while (!stack.empty()) {
      const Cell cell = stack.back();
      stack.pop_back();
      for (rw_view::vocab::Direction d = 0; d < 8; ++d) {
        const std::optional<Cell> next = cell.step(d);
        if (!next || !wet(*next) || view.height(next->x, next->y) >= lake.level) continue;
        if (lake.cells.insert(*next).second) stack.push_back(*next);
      }
    }
    claimed.insert(lake.cells.begin(), lake.cells.end());
    out.push_back(std::move(lake));
  }
  return out;
}

LakeAnim LakeAnim::of(const Lake& lake) {
  const std::uint32_t a = lake.cells.empty() ? 0u : 31153u * std::uint32_t{lake.cells.begin()->y};
  const std::uint32_t s = (a + lake.level) & 0x7FFFu;
  const std::uint32_t r1 = ((s * 1103515245u + 12345678u) >> 16) & 0x7FFFu;
  const std::uint32_t r2 = ((r1 * 1103515245u + 12345678u) >> 16) & 0x7FFFu;
  return LakeAnim{static_cast<float>(r1) / 32767.0f * 10.0f, static_cast<float>(r2) / 32767.0f * 10.0f};
}

void push_lake_surface(const Lake& lake, std::uint16_t side, std::vector<scene::Vertex>& vertices,
                       std::vector<std::uint32_t>& indices) {
  if (side < 2) return;
  const std::int32_t last = std::int32_t{side} - 2;
  std::set<std::pair<std::int32_t, std::int32_t>> covered;  // (x, z)
  for (const Cell& cell : lake.cells) {
    for (std::int32_t dz = -2; dz <= 2; ++dz) {
      for (std::int32_t dx = -2; dx <= 2; ++dx) {
        const std::int32_t x = std::int32_t{cell.x} + dx;
        const std::int32_t z = std::int32_t{cell.y} + dz;
        if (x >= 0 && x <= last && z >= 0 && z <= last) covered.emplace(x, z);
      }
    }
  }
  const float h = static_cast<float>(lake.level) * 0.01f;
  for (const auto& [cx, cz] : covered) {
    const std::uint32_t b = index_of(vertices.size());
    for (int j = 0; j <= 4; ++j) {
      for (int i = 0; i <= 4; ++i) {
        const float u = static_cast<float>(cx) + static_cast<float>(i) / 4.0f;
        const float v = static_cast<float>(cz) + static_cast<float>(j) / 4.0f;
        vertices.push_back(scene::Vertex{{kCellSize * u, h, kCellSize * v}, {0, 1, 0}, {u, v}});
      }
    }
    for (std::uint32_t r = 0; r < 4; ++r) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint32_t v = b + 5 * r + c;
        indices.insert(indices.end(), {v, v + 5, v + 1, v + 1, v + 5, v + 6});
      }
    }
  }
}

scene::Mesh water_mesh(std::span<const Lake> lakes, std::uint16_t side) {
  scene::Mesh mesh;
  mesh.name = "water";
  std::vector<std::pair<std::size_t, std::size_t>> lake_ranges;
  for (const Lake& lake : lakes) {
    if (lake.kind == kLavaKind) continue;
    const std::size_t first = mesh.indices.size();
    push_lake_surface(lake, side, mesh.vertices, mesh.indices);
    if (mesh.indices.size() > first) lake_ranges.emplace_back(first, mesh.indices.size() - first);
  }
  const float s = kCellSize * static_cast<float>(side);
  const std::uint32_t b = index_of(mesh.vertices.size());
  const std::size_t sea_first = mesh.indices.size();
  for (const auto& [x, z] : {std::pair{-2 * s, -2 * s}, std::pair{3 * s, -2 * s}, std::pair{-2 * s, 3 * s},
                             std::pair{3 * s, 3 * s}}) {
    mesh.vertices.push_back(flat_vertex(x, kSeaLevel, z));
  }
  mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
  const std::size_t n = lake_ranges.size();
  for (std::size_t i = 0; i < n; ++i) mesh.ranges.push_back({lake_ranges[i].first, lake_ranges[i].second, i});
  mesh.ranges.push_back({sea_first, 6, n});
  for (std::size_t i = 0; i < n; ++i) {
    mesh.ranges.push_back({lake_ranges[i].first, lake_ranges[i].second, n + 1 + i});
  }
  return mesh;
}

std::optional<scene::Mesh> lava_mesh(std::span<const Lake> lakes, std::uint16_t side) {
  scene::Mesh mesh;
  mesh.name = "lava";
  for (const Lake& lake : lakes) {
    if (lake.kind == kLavaKind) push_lake_surface(lake, side, mesh.vertices, mesh.indices);
  }
  if (mesh.indices.empty()) return std::nullopt;
  mesh.ranges.push_back({0, mesh.indices.size(), 0});
  return mesh;
}

std::size_t add_water(const WaterWorld& world, std::span<const RegionSeed> seeds, const art::Art* art,
                      scene::Scene& scene, std::vector<math::Mat4>& node_transforms) {
  const std::vector<Lake> found = lakes(world.view, seeds);
  std::size_t cell_count = 0;
  for (const Lake& lake : found) cell_count += lake.cells.size();

  scene::Mesh water = water_mesh(found, world.side);
  if (art != nullptr) scene.environment = environment::environment(*art);

  std::vector<LakeAnim> anims;
  for (const Lake& lake : found) {
    if (lake.kind != kLavaKind) anims.push_back(LakeAnim::of(lake));
  }
  constexpr auto lake_colour = rgba_bytes(50, 60, 255, 200);
  const std::size_t base = scene.materials.size();
  for (const LakeAnim& anim : anims) {
    scene.materials.push_back(water_material("lake", lake_colour, scene::WaterBody::Lake, anim));
  }
  scene.materials.push_back(water_material("sea", rgba_bytes(70, 80, 80, 255), scene::WaterBody::Sea, LakeAnim{}));
  for (const LakeAnim& anim : anims) {
    scene.materials.push_back(water_material("lake_second", lake_colour, scene::WaterBody::LakeSecondPass, anim));
  }
  for (scene::SubMeshRange& range : water.ranges) range.material += base;
  add_node(scene, "water", std::move(water), node_transforms);

  if (std::optional<scene::Mesh> lava = lava_mesh(found, world.side)) {
    scene::Material material;
    material.name = "lava";
    material.uv_scale = {kCellSize / 12.1f, kCellSize / 12.1f};
    material.blend = scene::Blend{0};
    material.depth_write = true;  // the first block flag: on for lava
    if (art != nullptr) {
      if (std::optional<scene::TextureData> texture = art->decoded_texture("landscape_lake_lava1")) {
        if (!texture->verdicts && !texture->pixels.empty()) {
          texture->verdicts = scene::TexelVerdicts::from_texels(*texture);
        }
        scene.textures.push_back(std::move(*texture));
        material.texture = scene.textures.size() - 1;
      }
    }
    scene.materials.push_back(std::move(material));
    lava->ranges.front().material = scene.materials.size() - 1;
    add_node(scene, "lava", std::move(*lava), node_transforms);
  }
  return cell_count;
}

std::vector<WaterCell> water_cells(const scene::Scene& scene) {
  std::vector<WaterCell> out;
  for (const scene::MeshHandle& handle : scene.meshes) {
    if (!handle) continue;
    const scene::Mesh& mesh = *handle;
    for (const scene::SubMeshRange& range : mesh.ranges) {
      if (range.material >= scene.materials.size() || range.first > mesh.indices.size() ||
          range.count > mesh.indices.size() - range.first || range.count < 3) {
        continue;
      }
      const scene::Material& material = scene.materials[range.material];
      const bool lake = material.shading && material.shading->kind == scene::Shading::Kind::Water &&
                        material.shading->body == scene::WaterBody::Lake;
      if (!lake && !material.water_level) continue;
      std::set<std::pair<std::size_t, std::size_t>> seen;
      for (std::size_t t = 0; t < range.count / 3; ++t) {
        std::array<float, 3> centroid{0, 0, 0};
        bool whole = true;
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint32_t v = mesh.indices[range.first + 3 * t + k];
          if (v >= mesh.vertices.size()) {
            whole = false;
            break;
          }
          for (std::size_t a = 0; a < 3; ++a) centroid[a] += mesh.vertices[v].position[a] / 3.0f;
        }
        const float x = centroid[0];
        const float z = centroid[2];
        // A triangle with a corner past the vertices, or a centroid that is
        // not a finite point on the map's side of the origin, names no cell.
        if (!whole || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(centroid[1]) || x < 0 || z < 0) {
          continue;
        }
        const float cx = std::floor(x / kCellSize);
        const float cz = std::floor(z / kCellSize);
        if (cx >= 1e15f || cz >= 1e15f) continue;
        const auto cell = std::pair{static_cast<std::size_t>(cx), static_cast<std::size_t>(cz)};
        if (seen.insert(cell).second) out.push_back({cell.first, cell.second, centroid[1]});
      }
    }
  }
  return out;
}

}  // namespace rw_render::water
