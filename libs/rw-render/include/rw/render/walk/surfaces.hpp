// Walk surfaces: the tops of walkable objects (bridges, platforms, steps)
// recorded in the height grid's `walk` layer, from which figures are stood on
// them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "rw/render/camera/view.hpp"
#include "rw/render/scene/math.hpp"

namespace rw_render::scene {
struct Scene;
struct Node;
}  // namespace rw_render::scene

namespace rw_render::walk {

// A node's vertex in world space with the up (second render-frame) component
// of its transformed, normalised normal.
struct WorldVertex {
  math::Vec3 position;
  float up = 0;
};

// Every vertex of the node's mesh in world space; empty when the node's mesh
// index is not valid.
std::vector<WorldVertex> collect_node(const scene::Scene& scene, const scene::Node& node,
                                      const math::Mat4& transform);

// Records the opaque, upward-facing object surfaces between 0.04 and 0.75
// units above the ground in `grid.walk` (made, all zero, on first need; a
// point keeps its higher value) and returns the number of grid points that
// received a surface for the first time. `transforms` holds one matrix per
// scene node; nodes past its end are skipped.
std::size_t apply_walk_surfaces(const scene::Scene& scene, std::span<const math::Mat4> transforms,
                                camera::HeightGrid& grid);

}  // namespace rw_render::walk
