// The named view a scene carries. Data only here: the camera module adds its
// reading, writing and checks.
#pragma once

#include <string>

#include "rw/render/scene/math.hpp"

namespace rw_render::camera {

struct CameraSpec {
  std::string name;
  math::Vec3 eye;
  math::Vec3 target;
  math::Vec3 up;
  float fov_y_degrees = 0;
  float near = 0;
  float far = 0;

  bool operator==(const CameraSpec&) const = default;
};

}  // namespace rw_render::camera
