// What a frame can see and where the sun's shadow map lies: frustum planes
// of a view-projection matrix, box and sphere tests against them, the box of
// a transformed box, and the sun's shadow matrix (an orthographic box 1200
// units deep around a focus, moved only in whole steps so that shadow edges
// do not shimmer as the camera moves).
#pragma once

#include <array>
#include <utility>

#include "rw/render/scene/math.hpp"

namespace rw_render::gpu {

// (a, b, c, d): p is inside when a·x + b·y + c·z + d ≥ 0.
using Plane = std::array<float, 4>;
// Left, right, bottom, top, near, far (clip depth 0..1).
using Frustum = std::array<Plane, 6>;

// Normalised planes; one whose normal has no usable length is (0, 0, 0, 1).
Frustum frustum_planes(const math::Mat4& view_projection);
// The box is not wholly behind any plane (a NaN distance counts as behind).
bool box_inside(const Frustum& planes, const math::Vec3& min, const math::Vec3& max);
bool sphere_inside(const Frustum& planes, const math::Vec3& centre, float radius);
// The axis-aligned box of the eight transformed corners; NaNs are ignored.
std::pair<math::Vec3, math::Vec3> transform_box(const math::Mat4& m, const math::Vec3& min, const math::Vec3& max);

// The shadow direction: with `snap`, each component rounded to a multiple
// of 1/24 first; normalised ((0, 1, 0) for no length); with the shadow floor
// switch, kept at least 0.2618 above the horizon.
math::Vec3 shadow_direction(const math::Vec3& sun_direction, bool snap);
// The shadow map's view-projection for the sun direction around the focus
// with half-size `extent`: sun_view_projection_snapped with depth step 8.
math::Mat4 sun_box_matrix(const math::Vec3& sun_direction, bool snap, const math::Vec3& focus, float extent);
// The same for a unit direction, the focus snapped to its 64-unit cell and
// the light-space position to whole steps of `depth_step` (whole texels).
math::Mat4 sun_view_projection_snapped(const math::Vec3& direction, const math::Vec3& focus, float extent,
                                       float depth_step);
// The texel and step sizes that matrix uses.
struct ShadowGrid {
  float texel = 0;
  float step = 0;
};
ShadowGrid shadow_grid(float extent, float depth_step);

// The sun elevations (degrees, before and after the floor) the renderer
// noted last, and the classic shadow look's texel size of the last frame.
void note_shadow_elevations(float before, float after);
std::pair<float, float> last_shadow_elevations();
void note_original_shadow_texel(float texel);
float last_original_shadow_texel();

}  // namespace rw_render::gpu
