// How the game looks at its terrain.
//
// Map frame: x and y span the ground, z points up; a cell is 1.4 world units
// on a side and one raw height unit is 0.01 world units. The render frame has
// its second axis up: the map point (x, y, z) is the render point (x, z, y).
// Everything here works in the map frame except `View::render_camera`.
// Screen pixel (0, 0) is the viewport's top-left corner, y grows downward.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rw/render/camera/camera.hpp"
#include "rw/render/scene/math.hpp"

namespace rw_render::camera {

using math::Vec3;

inline constexpr float kCellSize = 1.4f;
inline constexpr float kHeightUnit = 0.01f;

// A map cell.
struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const Cell&) const = default;
};

struct Ray {
  Vec3 origin;
  Vec3 dir;
};

// Half the horizontal field of view (radians) of a viewport of w × h pixels:
// 0.4 for a 4:3 viewport, widened on wider ones so that the vertical field
// stays about 35.2 degrees; 0.4 when h is 0.
float horizontal_half_fov(std::uint32_t w, std::uint32_t h);

struct View {
  Vec3 eye;
  Vec3 forward;  // unit viewing direction
  Vec3 right;    // unit, to the right of the view
  Vec3 up;       // unit, right × forward

  // The pixel a point lands on, or nothing when it is not in front of the
  // eye. Points outside the viewport are returned too.
  std::optional<std::pair<float, float>> project(const Vec3& point, std::uint32_t width,
                                                 std::uint32_t height) const;
  // The ray from the eye through pixel (x, y); its direction has unit length.
  Ray pick_ray(std::uint32_t width, std::uint32_t height, float x, float y) const;
  // The render-frame camera for the viewport; near and far come from the
  // tuning.
  Camera render_camera(std::uint32_t width, std::uint32_t height) const;
};

// The terrain height field, a plain value owned by its caller. Every read
// beyond the vectors gives 0.
struct HeightGrid {
  std::vector<std::uint16_t> heights;  // raw units, index y × edge + x
  std::vector<std::uint8_t> tiles;     // tile index per grid point, 0 when 256 or more
  std::vector<std::uint16_t> walk;     // raised walk surfaces, raw units; empty until first stored
  std::uint16_t edge = 0;              // grid points along each side

  // The raw height at grid point (x, y), 0 outside the grid or the vector.
  std::uint16_t raw(std::int64_t x, std::int64_t y) const;
  // Terrain height in world units at a map point, bilinear, clamped to the
  // grid's border; 0 on an empty grid.
  float world_height(float x, float y) const;
  // Raw height at a point in cell units, on the terrain mesh's triangles.
  float surface_raw(float x, float y) const;
};

// The ray parameter of the nearer hit on cell (x, y)'s two triangles; `dir`
// has unit length.
std::optional<float> cell_hit(const HeightGrid& grid, std::int32_t x, std::int32_t y, const Vec3& origin,
                              const Vec3& dir);
// The first point where the ray meets the terrain, walking only the cells on
// the ray's ground line.
std::optional<Vec3> terrain_ray_hit(const HeightGrid& grid, const Vec3& origin, const Vec3& dir,
                                    float max_distance);
// The ground cell under a screen pixel.
std::optional<Cell> pick_terrain(const View& view, const HeightGrid& grid, std::uint32_t width,
                                 std::uint32_t height, float x, float y);
// Marches a ray in grid units (x and y in cells, z in raw units) and returns
// the first cell whose height rises above it.
std::optional<Cell> ray_vs_heightfield(const HeightGrid& grid, const Vec3& origin, const Vec3& dir,
                                       float max_range);

}  // namespace rw_render::camera
