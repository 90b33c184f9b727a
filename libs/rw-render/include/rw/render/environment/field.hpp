// The CPU picture of where water stands on one map: per grid point the
// ground height and whether it is the void past the coast; per cell the
// water level, lake cover and distance from the shore; the centres of the
// wet cells, boxes around the water, and the few water levels a reflection
// plane can take. Built once per scene and read-only afterwards, so any
// thread may read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rw/render/environment/water.hpp"

namespace rw_render::scene {
struct Scene;
}

namespace rw_render::water {

// Grid point (x, z) lies at world (1.4 x, 1.4 z); cell (x, z) spans grid
// points (x, z) to (x + 1, z + 1); every list is row-major.
class WaterField {
 public:
  using Point = std::array<float, 3>;
  using Box = std::array<float, 6>;  // min x, y, z, max x, y, z

  // None without a terrain height grid, with a side below 2 or a height list
  // of another size than side × side.
  static std::optional<WaterField> from_scene(const scene::Scene& scene, float sea_level);
  static WaterField make(std::uint32_t side, std::span<const std::uint16_t> heights,
                         std::span<const WaterCell> lake_cells, float sea_level);

  std::uint32_t side() const { return side_; }
  const std::vector<float>& ground() const { return ground_; }
  const std::vector<std::uint8_t>& voids() const { return void_; }
  const std::vector<std::uint8_t>& lake() const { return lake_; }
  const std::vector<float>& level() const { return level_; }
  const std::vector<float>& shore() const { return shore_; }
  const std::vector<Point>& wet_cells() const { return wet_cells_; }
  const std::vector<Box>& water_boxes() const { return water_boxes_; }
  const std::vector<float>& plane_levels() const { return plane_levels_; }

  // The cell's bottom: the mean corner ground, sunk by up to 1000 as the
  // mean corner void passes one half.
  float bottom(std::uint32_t x, std::uint32_t z) const;

  // (ground, level, void, lake) per grid point.
  std::vector<float> level_texels() const;
  // (shore, shore gradient x, shore gradient z, 0) per cell as half floats.
  std::vector<std::uint16_t> shore_texels() const;

  // The water depth at a world point; 1000 off the grid's inner cells.
  float depth_at(float x, float z) const;
  // The water height to mirror about for a point.
  float reflection_plane(Point p) const;
  // Per plane level, how many of 35 rays of the camera land on water of it.
  std::vector<std::pair<float, std::uint32_t>> reflection_plane_hits(Point forward, Point right, float horizontal,
                                                                     Point up, float vertical, Point eye) const;
  // Whether the terrain hides the whole top of the box from the eye.
  bool box_hidden_from(Point eye, const Box& box) const;

 private:
  float ground_at(std::size_t i) const;
  float level_at(std::int64_t x, std::int64_t z) const;

  std::uint32_t side_ = 0;
  std::vector<float> ground_;
  std::vector<std::uint8_t> void_;
  std::vector<std::uint8_t> lake_;
  std::vector<float> level_;
  std::vector<float> shore_;
  std::vector<Point> wet_cells_;
  std::vector<Box> water_boxes_;
  std::vector<float> plane_levels_;
};

}  // namespace rw_render::water
