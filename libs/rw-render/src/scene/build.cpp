#include "rw/render/scene/build.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "rw/core/text.hpp"
#include "rw/game/world.hpp"
#include "rw/map/document.hpp"
#include "rw/render/camera/camera.hpp"
#include "rw/render/camera/record.hpp"
#include "rw/render/scene/error.hpp"
#include "rw/render/terrain/mesh.hpp"
#include "util/math.hpp"

namespace rw_render::scene {

namespace {

using rw_core::ErrorKind;

constexpr std::array<float, 4> kTerrainColour{0.45f, 0.52f, 0.36f, 1.0f};
// tan 22.5°: half of the automatic camera's 45° field of view.
constexpr float kHalfFovTan = 0.41421357f;

// How this builder's scenes are made, carried in every scene it builds.
const char* const kNotes[] = {
    "object placement is exact by construction from the map cell; the cell and height scale are ours (no "
    "cell-world scale is established, docs/PARITY.md §3)",
    "no map placement word is an established mesh or figure id, so the drawn mesh is named by the caller",
    "the .bor bone hierarchy (F) is established as a parent index and applied: a skinned figure is deformed by its "
    "bones' world poses composed down that tree (evidence/wave-n-11-textures-skinning.md)",
    "a material block's texture stem is resolved by the engine's own order: the plain <stem>.dds/.tga first, then "
    "the highest shipped <stem>_l<level> mip level (a level is a resolution, 2^level pixels square), as the retail "
    "engine's texture page lookup does (evidence/wave-p-11-texture-pages.md)",
    "a material block's UV tiling factor (TilingU at +0x0E) is applied as uv * tiling on both the .msb and the .msh "
    "route (the .msh's own TilingU record is the same field); a zero tiling (the UI and font materials) is left "
    "unscaled because its meaning is not established (evidence/wave-p-11-texture-pages.md, "
    "evidence/wave-u-11-msh.md)",
    "a material block's second texture stage (name at 0x62, tiling at 0x5E; the .msh types the same map [Map_Bump]) "
    "is resolved and carried as Material::second_texture; this renderer's single Lambert pass does not shade with "
    "it, and effects are free to differ under D19 (evidence/wave-u-11-msh.md)",
};

struct Placement {
  std::uint16_t id = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// The height word of a cell of the world's height field; 0 outside it.
std::uint16_t height_at(const rw_game::world::World& world, std::uint16_t x, std::uint16_t y) {
  return world.grid.height(x, y);
}

Mat4 translation(float x, float y, float z) {
  Mat4 m;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

Mat4 placed_at(const rw_game::world::World& world, const Placement& p, const TerrainScale& scale) {
  const float h = static_cast<float>(height_at(world, p.x, p.y));
  return translation(static_cast<float>(p.x) * scale.cell, h * scale.height, static_cast<float>(p.y) * scale.cell);
}

std::size_t add(Scene& scene, Model model) {
  return scene.add_model(std::move(model.mesh), std::move(model.materials), std::move(model.textures));
}

rw_core::Status add_terrain(Scene& scene, SceneStats& stats, const rw_game::world::World& world,
                            const SceneBuildOptions& options) {
  const std::uint16_t side = world.grid.edge;
  if (side == 0) return {};
  std::vector<std::uint16_t> heights;
  heights.reserve(std::size_t{side} * side);
  for (std::uint16_t y = 0; y < side; ++y)
    for (std::uint16_t x = 0; x < side; ++x) heights.push_back(height_at(world, x, y));
  stats.terrain_cells = std::uint64_t{side} * side;
  RW_TRY_ASSIGN(Mesh mesh, terrain::terrain_mesh_from_height_field(side, heights, options.terrain_scale.cell,
                                                                   options.terrain_scale.height));
  std::vector<TextureData> textures;
  if (options.content.terrain_texture) {
    RW_TRY_ASSIGN(TextureData texture, TextureData::load(*options.content.terrain_texture));
    textures.push_back(std::move(texture));
  }
  Material material = Material::from_block("terrain", textures.empty() ? std::nullopt : std::optional<std::size_t>(0), {});
  material.color = kTerrainColour;
  const std::size_t index = scene.add_model(std::move(mesh), {std::move(material)}, std::move(textures));
  scene.push_node({"terrain", index, Mat4::identity(), false, NodeKind::Terrain});
  stats.terrain_nodes = 1;
  return {};
}

// The camera framed on the scene's box: from above and behind along −z.
camera::CameraSpec automatic_camera(const Scene& scene) {
  const auto box = scene.bounds();
  const Vec3 lo = box ? box->first : Vec3{-1, -1, -1};
  const Vec3 hi = box ? box->second : Vec3{1, 1, 1};
  const Vec3 c = (lo + hi) * 0.5f;
  float r = (hi - lo).length() * 0.5f;
  if (!(r >= 1.0f)) r = 1.0f;
  const float distance = r / kHalfFovTan * 1.2f;
  return camera::CameraSpec{"auto",         {c.x, c.y + 0.75f * r, c.z - distance}, c, {0, 1, 0}, 45.0f,
                            std::fmax(0.01f * r, 0.05f), 4.0f * r + distance};
}

}  // namespace

rw_core::Result<Scene> build_scene(const rw_game::world::World& world, const SceneBuildOptions& options) {
  const TerrainScale& scale = options.terrain_scale;
  if (!std::isfinite(scale.cell) || !std::isfinite(scale.height)) {
    return error::err(ErrorKind::Schema, "terrain scale has a non-finite field");
  }
  if (options.ticks_per_second == 0) return error::err(ErrorKind::Schema, "ticks_per_second must be at least 1");

  Scene scene = Scene::empty();
  SceneStats stats;
  std::set<std::string> reason_set;

  std::vector<Placement> placements;
  for (const auto& [id, figure] : world.figures)
    if (figure.owner != rw_game::figure::kOwnerNone) placements.push_back({id, figure.cell.x, figure.cell.y});
  stats.entities = placements.size();
  scene.nodes.reserve(1 + 2 * placements.size());

  RW_TRY(add_terrain(scene, stats, world, options));

  std::optional<Model> object;
  if (options.content.object) {
    RW_TRY_ASSIGN(object, object_model(*options.content.object, options.content.texture_root));
  } else if (options.placeholder) {
    object = placeholder_model();
  }
  if (object) {
    const std::size_t index = add(scene, std::move(*object));
    for (const Placement& p : placements) {
      scene.push_node({rw_core::cat("object ", p.id), index, placed_at(world, p, scale), false, NodeKind::Object});
      ++stats.object_nodes;
    }
  } else {
    stats.entities_without_mesh = placements.size();
  }

  if (!options.content.figure) {
    stats.figures_without_mesh = placements.size();
  } else if (!placements.empty()) {
    // One build names one figure: it is loaded on the first placement and
    // every figure node shares it.
    RW_TRY_ASSIGN(FigureModel figure, figure_model(*options.content.figure, options.content.texture_root,
                                                   options.tick, options.ticks_per_second));
    const std::size_t index = add(scene, std::move(figure.model));
    for (const Placement& p : placements) {
      scene.push_node(
          {rw_core::cat("figure ", p.id), index, placed_at(world, p, scale), figure.skinned, NodeKind::Figure});
      ++stats.figure_nodes;
      stats.skinned_vertices = util::saturating_add(stats.skinned_vertices, figure.skinned_vertices);
      if (figure.skinned) {
        ++stats.skinned_figures;
      } else {
        ++stats.unskinned_figures;
        reason_set.insert(figure.reason ? *figure.reason : std::string(reasons::kNoAssets));
      }
    }
  }

  count_scene_lists(stats, scene);
  stats.unskinned_reasons.assign(reason_set.begin(), reason_set.end());

  if (options.camera) {
    RW_TRY(camera::camera_of(*options.camera).validate());
    scene.camera = *options.camera;
  } else {
    scene.camera = automatic_camera(scene);
  }
  scene.stats = std::move(stats);
  for (const char* note : kNotes) scene.notes.emplace_back(note);
  return scene;
}

rw_core::Result<rw_game::world::World> world_from_map_file(const std::filesystem::path& path) {
  RW_TRY_ASSIGN(auto document, rw_map::MapDocument::load(path));
  auto grid = rw_game::map::MapGrid::from_map(document);
  if (!grid) return error::path_err(ErrorKind::Parse, path, grid.error());
  return rw_game::world::World(std::move(grid).value(), rw_game::job::JobTable{});
}

}  // namespace rw_render::scene
