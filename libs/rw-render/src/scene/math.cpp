#include "rw/render/scene/math.hpp"

#include <cmath>
#include <ostream>

#include "rw/core/debug.hpp"

namespace rw_render::math {

float Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

void debug_fmt(std::string& out, const Vec3& v) {
  out += "Vec3 { x: ";
  rw_core::debug::write_f32(out, v.x);
  out += ", y: ";
  rw_core::debug::write_f32(out, v.y);
  out += ", z: ";
  rw_core::debug::write_f32(out, v.z);
  out += " }";
}

void PrintTo(const Vec3& v, std::ostream* os) {
  std::string s;
  debug_fmt(s, v);
  *os << s;
}

void PrintTo(const Mat4& m, std::ostream* os) {
  std::string s = "Mat4 [";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i > 0) s += i % 4 == 0 ? "; " : ", ";
    rw_core::debug::write_f32(s, m.m[i]);
  }
  *os << s << "]";
}

namespace {

// v / |v| when the length is finite and above 1e-12, else the fallback.
Vec3 normalized_or(const Vec3& v, const Vec3& fallback) {
  const float len = v.length();
  if (!std::isfinite(len) || len <= 1e-12f) return fallback;
  return v / len;
}

}  // namespace

Mat4 Mat4::look_at(const Vec3& eye, const Vec3& target, const Vec3& up) {
  const Vec3 f = normalized_or(target - eye, {0, 0, 1});
  const Vec3 s = normalized_or(up.cross(f), {1, 0, 0});
  const Vec3 u = f.cross(s);
  return {{s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, -s.dot(eye), -u.dot(eye), -f.dot(eye), 1}};
}

Mat4 Mat4::mul(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r)
      out.m[4 * c + r] = a.m[r] * b.m[4 * c] + a.m[4 + r] * b.m[4 * c + 1] + a.m[8 + r] * b.m[4 * c + 2] +
                         a.m[12 + r] * b.m[4 * c + 3];
  return out;
}

}  // namespace rw_render::math
