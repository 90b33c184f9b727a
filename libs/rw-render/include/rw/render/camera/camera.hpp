// The plain render-frame camera handed to the renderer (second axis up,
// world units). Its named twin is `CameraSpec`.
#pragma once

#include "rw/core/result.hpp"
#include "rw/render/scene/math.hpp"

namespace rw_render::camera {

struct Camera {
  math::Vec3 eye;
  math::Vec3 target;
  math::Vec3 up;
  float fov_y_degrees = 0;
  float near = 0;
  float far = 0;

  // Nothing, or a schema error naming the first broken rule: a non-finite
  // number, eye and target closer than 0.0001, a field of view outside
  // (0, 180), or not 0 < near < far.
  rw_core::Result<void> validate() const;
  // P × V for the aspect ratio: V looks from eye at target; P maps view
  // depth to 0 at near and 1 at far. A non-finite or tiny aspect counts as
  // 1, and clip distances breaking 0 < near < far as 0.1 and 1000.
  math::Mat4 view_projection(float aspect) const;

  bool operator==(const Camera&) const = default;
};

}  // namespace rw_render::camera
