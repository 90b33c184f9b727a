#include "rw/face/preview.hpp"

#include <cmath>
#include <numbers>

namespace rw_face::preview {

Projected project(const Vec3& p, float yaw_degrees, const Vec3& centre, float radius, float side) {
  const float theta = yaw_degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float m = side / 2.0f;
  const float dx = p[0] - centre[0];
  const float dy = p[1] - centre[1];
  const float dz = p[2] - centre[2];
  return Projected{(c * dx - s * dy) * m / radius + m, m - m / radius * dz, -(dy * c + dx * s)};
}

}  // namespace rw_face::preview
