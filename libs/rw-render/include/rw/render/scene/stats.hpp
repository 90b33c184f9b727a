// What a built scene counts about itself. Scene building fills it; its JSON
// forms are in stats_json.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rw_render::scene {

struct SceneStats {
  std::uint64_t entities = 0;
  std::uint64_t nodes = 0;
  std::uint64_t terrain_nodes = 0;
  std::uint64_t object_nodes = 0;
  std::uint64_t figure_nodes = 0;
  std::uint64_t entities_without_mesh = 0;
  std::uint64_t figures_without_mesh = 0;
  std::uint64_t meshes = 0;
  std::uint64_t submeshes = 0;
  std::uint64_t materials = 0;
  std::uint64_t materials_textured = 0;
  std::uint64_t materials_tiled = 0;
  std::uint64_t materials_second_textured = 0;
  std::uint64_t materials_specular = 0;
  std::uint64_t materials_normal_mapped = 0;
  std::uint64_t textures = 0;
  std::uint64_t unique_vertices = 0;
  std::uint64_t drawn_vertices = 0;
  std::uint64_t drawn_triangles = 0;
  std::uint64_t skinned_figures = 0;
  std::uint64_t skinned_vertices = 0;
  std::uint64_t unskinned_figures = 0;
  std::vector<std::string> unskinned_reasons;  // distinct, ascending
  std::uint64_t terrain_cells = 0;

  bool operator==(const SceneStats&) const = default;
};

struct Scene;

// Sets the counts taken from the finished lists of a scene: nodes, meshes,
// submeshes, materials and their five kinds, textures, unique vertices and
// the vertices and triangles drawn (saturating). The other members are left
// as they are.
void count_scene_lists(SceneStats& stats, const Scene& scene);

}  // namespace rw_render::scene
