// The renderer's CPU-side model of everything drawn: nodes that place shared
// meshes, the materials and textures their ranges use, the camera, the sky
// and water textures, the terrain surface, the map's climate facts and the
// per-node side lists. Mesh, material, texture and node lists only grow, so
// every index once handed out stays valid. A scene has one owner at a time
// and is moved whole between threads; only mesh handles and texture pixels
// are shared between copies. No GPU type appears here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rw/render/environment/lighting.hpp"
#include "rw/render/environment/weather.hpp"
#include "rw/render/scene/camera_spec.hpp"
#include "rw/render/scene/material.hpp"
#include "rw/render/scene/math.hpp"
#include "rw/render/scene/mesh.hpp"
#include "rw/render/scene/stats.hpp"
#include "rw/render/scene/terrain_surface.hpp"
#include "rw/render/scene/texture.hpp"

namespace rw_render::scene {

using math::Mat4;
using math::Vec3;

enum class NodeKind : std::uint8_t {
  Terrain = 0,  // ground, water and lava surfaces
  Object = 1,   // placed map objects and buildings
  Figure = 2,
};

// One drawn instance; named by its position in the scene's node list.
struct Node {
  std::string name;           // the builder's label ("terrain", "figure 12", ...)
  std::size_t mesh = 0;       // may lie past the meshes: such a node is skipped
  Mat4 transform;             // local to world
  bool skinned = false;       // a figure posed by its skeleton
  NodeKind kind = NodeKind::Object;

  bool operator==(const Node&) const = default;
};

// A ground decal whose mesh was laid onto the terrain.
struct DrapedDecal {
  Mat4 transform;               // orthonormal rotation part
  std::size_t first_vertex = 0;  // re-draping moves the vertices from here on
};

// The sky and water textures of a map; each absent when its file is missing.
struct Environment {
  std::array<std::optional<TextureData>, 2> water_normals;
  std::optional<TextureData> cloud_layers;
  std::optional<TextureData> sky_layer;
  std::optional<TextureData> stars;
  std::optional<TextureData> classic_sky;
  std::optional<TextureData> glare;
  std::optional<TextureData> lake_frames;
};

// The terrain's height grid: grid points along an edge and one height word
// (hundredths of a world unit) per point, row by row.
struct HeightGrid {
  std::uint32_t side = 0;
  std::vector<std::uint16_t> heights;
};

// A picking volume: twelve stacked height bands, each a vertical cylinder
// around one axis.
struct Solid {
  std::array<float, 12> radii{};  // bottom band first; each at least 0.02
  float centre_x = 0;
  float centre_z = 0;
  float bottom = 0;  // lowest y
  float height = 0;  // at least 0.1

  bool operator==(const Solid&) const = default;
};

struct Scene {
  // In a growth record only: the mesh and texture counts of the scene it extends.
  std::optional<std::pair<std::size_t, std::size_t>> growth_base;
  std::vector<MeshHandle> meshes;
  std::vector<Material> materials;
  std::vector<TextureData> textures;
  std::vector<Node> nodes;  // draw-list order
  camera::CameraSpec camera{"auto", {0, 0, -1}, {0, 0, 0}, {0, 1, 0}, 45.0f, 0.05f, 10000.0f};
  SceneStats stats;
  std::vector<std::string> notes;  // how the scene was made
  std::optional<live::TerrainSurface> terrain;
  std::optional<Environment> environment;
  std::optional<HeightGrid> height_grid;  // absent until the terrain is built
  std::vector<std::uint8_t> tile_classes;  // per cell: a TileClass value, or 0xFF for none
  std::vector<std::optional<std::array<float, 2>>> adorn;  // per node: adornment anchor (x, z)
  std::map<std::size_t, std::size_t> lod_meshes;          // mesh → its lower-detail mesh
  std::map<std::size_t, DrapedDecal> draped_decals;       // by draped mesh
  std::vector<bool> hidden;                                // per node; past the end: shown
  float snow_cover = 0;
  weather::ClimateClass climate = weather::ClimateClass::Temperate;
  std::array<float, 3> tile_shares{0, 0, 1};  // lava, snow and classed cells over all cells
  std::uint32_t weather_seed = 0;
  std::optional<lighting::SceneLight> light;
  bool fresh_start = false;  // the render host starts over with this scene

  Scene() = default;
  Scene(Scene&&) = default;
  Scene& operator=(Scene&&) = default;

  static Scene empty() { return Scene(); }

  // Appends a node; its index is the former node count.
  void push_node(Node node) { nodes.push_back(std::move(node)); }

  // Appends a model whose ranges index `materials` and whose materials index
  // `textures`, shifting every reference into the scene's lists, and gives the
  // index of its mesh. A mode-0 material over a purely translucent texture is
  // promoted to mode 2 without depth writes.
  std::size_t add_model(Mesh mesh, std::vector<Material> materials, std::vector<TextureData> textures);

  // The world box (min, max) of every drawable node; none when no node has
  // a mesh with a finite position.
  std::optional<std::pair<Vec3, Vec3>> bounds() const;

  // Sets a node's adornment anchor, growing the list with absent entries.
  void mark_adorn(std::size_t node, std::array<float, 2> anchor);

  // A full copy: meshes shared, textures sharing their pixels, all else copied.
  Scene clone() const { return Scene(*this); }

  // A growth record for a receiver that holds this scene's first `mesh_mark`
  // meshes and `texture_mark` textures: the meshes and textures from the
  // marks on (handles and pixels shared; empty past the counts), complete
  // copies of everything else, and the marks as its growth base.
  Scene growth_since(std::size_t mesh_mark, std::size_t texture_mark) const;
  // Joins a growth whose base matches this scene's mesh and texture counts:
  // the growth's mesh and texture tails are appended to this scene's own and
  // its other fields replace this scene's. False, with this scene unchanged,
  // for a growth that does not fit or is a whole scene; the growth is
  // consumed either way.
  bool join_growth(Scene growth);
  // Drops the CPU pixels of the first `count` textures and gives the bytes
  // released (saturating).
  std::uint64_t release_texture_pixels_upto(std::size_t count);

 private:
  Scene(const Scene&) = default;
  Scene& operator=(const Scene&) = default;
};

std::optional<Solid> solid_of_points(std::span<const Vec3> points);
// The mesh's vertex positions as they are.
std::optional<Solid> solid_of_mesh(const Mesh& mesh);
// The node's mesh positions placed by its transform; none when the node or
// its mesh index lies past the scene's lists.
std::optional<Solid> solid_of_node(const Scene& scene, std::size_t node);

}  // namespace rw_render::scene
