#include "rw/render/host/culling.hpp"

#include <atomic>
#include <cmath>
#include <limits>

#include "rw/render/host/switches.hpp"

namespace rw_render::gpu {

namespace {
using math::Mat4;
using math::Vec3;

std::array<float, 4> row(const Mat4& m, int k) { return {m.m[k], m.m[4 + k], m.m[8 + k], m.m[12 + k]}; }

Plane add(const std::array<float, 4>& a, const std::array<float, 4>& b, float sign) {
  return {a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
}

float distance(const Plane& p, const Vec3& v) { return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]; }

// v / |v|, or `fallback` when the length is not finite or not above 1e-12.
Vec3 normalized_or(const Vec3& v, const Vec3& fallback) {
  const float len = v.length();
  if (!std::isfinite(len) || len <= 1e-12f) return fallback;
  return v / len;
}

// Rounded to the nearest whole number, halves away from zero.
float round_half_away(float x) { return std::round(x); }

float dot_row(const Mat4& m, int k, const Vec3& p) {
  const auto r = row(m, k);
  return r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3];
}

std::atomic<float> g_elevation_before{0.0f};
std::atomic<float> g_elevation_after{0.0f};
std::atomic<float> g_original_texel{0.0f};
}  // namespace

Frustum frustum_planes(const Mat4& m) {
  const auto r0 = row(m, 0), r1 = row(m, 1), r2 = row(m, 2), r3 = row(m, 3);
  Frustum f{add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), r2, add(r3, r2, -1)};
  for (Plane& p : f) {
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!std::isfinite(len) || len <= 1e-12f) {
      p = {0, 0, 0, 1};
    } else {
      for (float& c : p) c /= len;
    }
  }
  return f;
}

bool box_inside(const Frustum& planes, const Vec3& min, const Vec3& max) {
  for (const Plane& p : planes) {
    const Vec3 far{p[0] >= 0 ? max.x : min.x, p[1] >= 0 ? max.y : min.y, p[2] >= 0 ? max.z : min.z};
    const float d = distance(p, far);
    if (!(d >= 0.0f)) return false;
  }
  return true;
}

bool sphere_inside(const Frustum& planes, const Vec3& centre, float radius) {
  for (const Plane& p : planes)
    if (!(distance(p, centre) >= -radius)) return false;
  return true;
}

std::pair<Vec3, Vec3> transform_box(const Mat4& m, const Vec3& min, const Vec3& max) {
  constexpr float kBig = std::numeric_limits<float>::max();
  Vec3 lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
  for (int i = 0; i < 8; ++i) {
    const Vec3 c = m.transform_point({i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z});
    // fmin and fmax ignore a NaN operand.
    lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
    hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
  }
  return {lo, hi};
}

Vec3 shadow_direction(const Vec3& sun_direction, bool snap) {
  Vec3 d = sun_direction;
  if (snap) d = {round_half_away(d.x * 24.0f) / 24.0f, round_half_away(d.y * 24.0f) / 24.0f,
                 round_half_away(d.z * 24.0f) / 24.0f};
  d = normalized_or(normalized_or(d, {0, 1, 0}), {0, 1, 0});
  return shadow_light_direction(d);
}

Mat4 sun_box_matrix(const Vec3& sun_direction, bool snap, const Vec3& focus, float extent) {
  return sun_view_projection_snapped(shadow_direction(sun_direction, snap), focus, extent, 8.0f);
}

ShadowGrid shadow_grid(float extent, float depth_step) {
  const float texel = std::fmax(2.0f * extent / static_cast<float>(shadow_map_size()), 1e-6f);
  return {texel, std::fmax(std::floor(depth_step / texel), 1.0f) * texel};
}

Mat4 sun_view_projection_snapped(const Vec3& d, const Vec3& f, float extent, float depth_step) {
  const Vec3 up = std::fabs(d.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  const Mat4 view = Mat4::look_at(d, {0, 0, 0}, up);
  const float step = shadow_grid(extent, depth_step).step;
  const auto cell = [](float v) { return (std::floor(v / 64.0f) + 0.5f) * 64.0f; };
  const Vec3 g{cell(f.x), cell(f.y), cell(f.z)};
  const float gz = dot_row(view, 2, g);
  const float z0 = round_half_away((dot_row(view, 2, f) - gz) / step) * step + gz - 600.0f;
  const float gx = dot_row(view, 0, g), gy = dot_row(view, 1, g);
  const float sx = round_half_away((dot_row(view, 0, f) - gx) / step) * step + gx;
  const float sy = round_half_away((dot_row(view, 1, f) - gy) / step) * step + gy;
  const float e = std::fmax(extent, 0.001f);
  const Mat4 projection{{1 / e, 0, 0, 0, 0, 1 / e, 0, 0, 0, 0, 1.0f / 1200.0f, 0, -sx / e, -sy / e, -z0 / 1200.0f, 1}};
  return projection * view;
}

void note_shadow_elevations(float before, float after) {
  g_elevation_before.store(before, std::memory_order_release);
  g_elevation_after.store(after, std::memory_order_release);
}
std::pair<float, float> last_shadow_elevations() {
  return {g_elevation_before.load(std::memory_order_acquire), g_elevation_after.load(std::memory_order_acquire)};
}
void note_original_shadow_texel(float texel) { g_original_texel.store(texel, std::memory_order_release); }
float last_original_shadow_texel() { return g_original_texel.load(std::memory_order_acquire); }

}  // namespace rw_render::gpu
