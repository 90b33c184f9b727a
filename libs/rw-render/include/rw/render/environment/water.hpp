// A map's standing water: the region seeds flooded over the terrain into
// lakes, the lake surfaces and the open sea around the map as one mesh, the
// lava lakes as another, their materials and scene nodes, the lakes'
// bump-animation offsets, and the reverse step that recovers the water cells
// and levels from a finished scene.
//
// Heights are terrain height words (hundredths of a world unit); a map cell
// is 1.4 world units on a side and the map's y is the renderer's z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "rw/render/scene/math.hpp"
#include "rw/render/scene/mesh.hpp"
#include "rw/view/vocab.hpp"

namespace rw_view::traits {
class TerrainView;
}

namespace rw_render::art {
class Art;
}
namespace rw_render::scene {
struct Scene;
}

namespace rw_render::water {

using rw_view::vocab::Cell;

// The flag bit of a cell that water may cover.
inline constexpr std::uint16_t kWaterFlag = 0x40;
// The sea's height in world units, all around the map.
inline constexpr float kSeaLevel = 2.58f;
// A map cell's side in world units.
inline constexpr float kCellSize = 1.4f;

// One water body of the map's region-seed list.
struct RegionSeed {
  Cell cell;                // the map's y is the renderer's z
  std::uint16_t depth = 0;  // surface above the seed cell's height word
  std::uint8_t kind = 0;    // 0, 1 and 3 water, 2 lava; above 3 ignored

  bool operator==(const RegionSeed&) const = default;
};

// One flooded body.
struct Lake {
  std::set<Cell> cells;     // by x, then y
  std::uint32_t level = 0;  // seed height word + depth
  std::uint8_t kind = 0;

  bool operator==(const Lake&) const = default;
};

// The two offsets (seconds, 0..10) of a lake's bump-map animation.
struct LakeAnim {
  float start = 0;  // where the first animation window starts
  float pause = 0;  // the pause after each window

  static LakeAnim of(const Lake& lake);

  bool operator==(const LakeAnim&) const = default;
};

// The map as the water builder reads it: the terrain view and the number of
// cells along an edge.
struct WaterWorld {
  const rw_view::traits::TerrainView& view;
  std::uint16_t side = 0;
};

// The flood: seeds in list order, each skipped when its kind is above 3, its
// cell lies outside the view, lacks the water flag or was claimed by an
// earlier lake; otherwise an eight-way flood over water-flagged cells whose
// height word lies strictly below the level.
std::vector<Lake> lakes(const rw_view::traits::TerrainView& view, std::span<const RegionSeed> seeds);

// Appends one lake's flat surface: every cell within two of a lake cell
// (clipped to 0..side - 2), each a 4 × 4 grid of quarter-cell squares with
// 25 vertices of its own.
void push_lake_surface(const Lake& lake, std::uint16_t side, std::vector<scene::Vertex>& vertices,
                       std::vector<std::uint32_t>& indices);

// The mesh "water": the surfaces of the lakes that are not lava, the sea quad
// two map widths beyond every edge, then the lake surfaces again for the
// second pass. Ranges: lake i → material i, sea → n, second pass i → n + 1 + i.
scene::Mesh water_mesh(std::span<const Lake> lakes, std::uint16_t side);

// The mesh "lava" over every lava lake (one range, material 0); none when no
// lava lake gave triangles.
std::optional<scene::Mesh> lava_mesh(std::span<const Lake> lakes, std::uint16_t side);

// Adds the water and lava meshes, their materials, the textures they need
// and the nodes "water" (and "lava") to the scene, one identity matrix per
// node to `node_transforms`; with an art store also replaces the scene's
// environment textures. Gives the number of cells of all lakes.
std::size_t add_water(const WaterWorld& world, std::span<const RegionSeed> seeds, const art::Art* art,
                      scene::Scene& scene, std::vector<math::Mat4>& node_transforms);

// One lake cell of a finished scene with its world water height.
struct WaterCell {
  std::size_t x = 0;
  std::size_t z = 0;
  float level = 0;

  bool operator==(const WaterCell&) const = default;
};

// The cells under every lake range (or range with its own water level) of
// the scene's meshes, each once per range, in mesh, range, triangle order.
std::vector<WaterCell> water_cells(const scene::Scene& scene);

}  // namespace rw_render::water
