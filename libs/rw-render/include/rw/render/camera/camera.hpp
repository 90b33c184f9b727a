// The plain render-frame camera handed to the renderer (second axis up,
// world units). Its named twin is `CameraSpec`.
#pragma once

#include "rw/render/scene/math.hpp"

namespace rw_render::camera {

struct Camera {
  math::Vec3 eye;
  math::Vec3 target;
  math::Vec3 up;
  float fov_y_degrees = 0;
  float near = 0;
  float far = 0;

  bool operator==(const Camera&) const = default;
};

}  // namespace rw_render::camera
