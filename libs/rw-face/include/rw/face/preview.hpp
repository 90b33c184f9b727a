// The rasteriser of head previews and the landmark finder's front view.
#pragma once

#include "rw/face/rig.hpp"

namespace rw_face::preview {

struct Projected {
  float x = 0;
  float y = 0;  // grows downwards
  float depth = 0;
};

// A mesh point seen from the yaw angle (degrees) around `centre`, radius r
// filling a picture of `side` pixels; the mesh's third axis points up.
Projected project(const Vec3& p, float yaw_degrees, const Vec3& centre, float radius, float side);

}  // namespace rw_face::preview
