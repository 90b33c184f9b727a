// The two value types of every transform in the renderer: a point or
// direction of three floats, and a 4 × 4 matrix in column-major order whose
// column 3 holds the translation. Scene space is y-up; view matrices are
// left-handed (the camera looks along its own +z).
#pragma once

#include <array>
#include <iosfwd>
#include <string>

namespace rw_render::math {

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float length() const;

  bool operator==(const Vec3&) const = default;
};

// Vec3 { x: 1.0, y: 2.0, z: 3.0 }
void debug_fmt(std::string& out, const Vec3& v);
void PrintTo(const Vec3& v, std::ostream* os);

struct Mat4 {
  // Element k of column c at 4·c + k.
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return {}; }

  // The view matrix of a camera at `eye` looking at `target`: rows are the
  // side, the up and the forward axis, so the camera looks along +z. A
  // forward of no length looks along +z; an up parallel to the forward
  // direction gives the side (1, 0, 0).
  static Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up);

  // a · b: applies b first.
  static Mat4 mul(const Mat4& a, const Mat4& b);
  Mat4 operator*(const Mat4& b) const { return mul(*this, b); }

  // The affine part applied to the point (p, 1); the fourth row is ignored
  // and nothing is divided by w.
  Vec3 transform_point(const Vec3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // The upper 3 × 3 applied to a direction.
  Vec3 transform_vector(const Vec3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }

  bool operator==(const Mat4&) const = default;
};

void PrintTo(const Mat4& m, std::ostream* os);

}  // namespace rw_render::math
