#include "rw/render/camera/view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"

namespace rw_render::camera {
namespace {

constexpr float kEps = 1.19e-7f;

// Tangents of the horizontal and vertical half angles and the viewport size
// with a zero side counted as 1.
struct Frustum {
  float wf;
  float hf;
  float th;
  float tv;
};

Frustum frustum(std::uint32_t w, std::uint32_t h) {
  Frustum f{};
  f.wf = static_cast<float>(std::max<std::uint32_t>(w, 1));
  f.hf = static_cast<float>(std::max<std::uint32_t>(h, 1));
  f.th = std::tan(horizontal_half_fov(w, h));
  f.tv = f.th / (f.wf / f.hf);
  return f;
}

// x clamped to [0, hi], NaN counting as 0.
float clamp_coord(float x, float hi) {
  if (std::isnan(x)) return 0.0f;
  return std::clamp(x, 0.0f, hi);
}

// The grid point index clamped to [0, edge - 1].
std::int64_t clamp_index(std::int64_t i, std::uint16_t edge) {
  if (edge == 0) return 0;
  return std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(edge) - 1);
}

struct Corners {
  float h00, h10, h01, h11;
  float fx, fy;
  std::int64_t ix, iy;
};

// The four raw corner heights of the cell holding (x, y) in cell units,
// after clamping the point onto the grid.
Corners corners(const HeightGrid& g, float x, float y) {
  const float e = static_cast<float>(std::max<int>(g.edge - 1, 0));
  const float cx = clamp_coord(x, e);
  const float cy = clamp_coord(y, e);
  Corners c{};
  const float flx = std::floor(cx);
  const float fly = std::floor(cy);
  c.ix = static_cast<std::int64_t>(flx);
  c.iy = static_cast<std::int64_t>(fly);
  c.fx = cx - flx;
  c.fy = cy - fly;
  const auto at = [&](std::int64_t i, std::int64_t j) {
    return static_cast<float>(g.raw(clamp_index(i, g.edge), clamp_index(j, g.edge)));
  };
  c.h00 = at(c.ix, c.iy);
  c.h10 = at(c.ix + 1, c.iy);
  c.h01 = at(c.ix, c.iy + 1);
  c.h11 = at(c.ix + 1, c.iy + 1);
  return c;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Möller–Trumbore: the ray parameter of the hit, or nothing.
std::optional<float> triangle_hit(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 e1 = b - a;
  const Vec3 e2 = c - a;
  const Vec3 p = d.cross(e2);
  const float det = e1.dot(p);
  if (std::fabs(det) < 1e-9f) return std::nullopt;
  const float inv = 1.0f / det;
  const Vec3 s = o - a;
  const float u = s.dot(p) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) return std::nullopt;
  const Vec3 q = s.cross(e1);
  const float v = d.dot(q) * inv;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float t = e2.dot(q) * inv;
  if (!(t > kEps)) return std::nullopt;
  return t;
}

// Whether a floating cell coordinate lies in [0, edge), giving the index.
std::optional<std::int32_t> grid_index(float v, std::uint16_t edge) {
  if (!(v >= 0.0f && v < static_cast<float>(edge))) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

float horizontal_half_fov(std::uint32_t w, std::uint32_t h) {
  if (h == 0) return 0.4f;
  const float theta = std::atan(0.5f * static_cast<float>(w) / static_cast<float>(h) / 0.647464f);
  const float f = (theta - 0.8f) * 1.6f + 0.8f;
  return f / 2.0f;
}

std::optional<std::pair<float, float>> View::project(const Vec3& point, std::uint32_t width,
                                                     std::uint32_t height) const {
  const Vec3 d = point - eye;
  const float depth = forward.dot(d);
  if (!(depth > 0.0001f)) return std::nullopt;
  const Frustum f = frustum(width, height);
  const float nx = right.dot(d) / (f.th * depth);
  const float ny = up.dot(d) / (f.tv * depth);
  return std::pair{f.wf * (nx + 1.0f) / 2.0f, f.hf * (1.0f - ny) / 2.0f};
}

Ray View::pick_ray(std::uint32_t width, std::uint32_t height, float x, float y) const {
  const Frustum f = frustum(width, height);
  const float nx = 2.0f * x / f.wf - 1.0f;
  const float ny = 1.0f - 2.0f * y / f.hf;
  Vec3 dir = forward + right * (nx * f.th) + up * (ny * f.tv);
  const float len = dir.length();
  if (len > 1e-12f && std::isfinite(len)) {
    dir = dir / len;
  } else {
    dir = forward;
  }
  return {eye, dir};
}

Camera View::render_camera(std::uint32_t width, std::uint32_t height) const {
  float aspect = 4.0f / 3.0f;
  if (height != 0) aspect = std::max(static_cast<float>(width) / static_cast<float>(height), 0.001f);
  const float fov_y = 2.0f * std::atan(std::tan(horizontal_half_fov(width, height)) / aspect) * 57.29578f;
  const auto swap = [](const Vec3& v) { return Vec3{v.x, v.z, v.y}; };
  Camera cam;
  cam.eye = swap(eye);
  cam.target = swap(eye + forward);
  cam.up = swap(up);
  cam.fov_y_degrees = fov_y;
  cam.near = rw_config::f32(rw_config::keys::camera::near);
  cam.far = rw_config::f32(rw_config::keys::camera::far);
  return cam;
}

std::uint16_t HeightGrid::raw(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= edge || y >= edge) return 0;
  const auto i = static_cast<std::size_t>(y) * edge + static_cast<std::size_t>(x);
  return i < heights.size() ? heights[i] : 0;
}

float HeightGrid::world_height(float x, float y) const {
  const Corners c = corners(*this, x / kCellSize, y / kCellSize);
  const float h = (1.0f - c.fy) * ((1.0f - c.fx) * c.h00 + c.fx * c.h10) +
                  c.fy * ((1.0f - c.fx) * c.h01 + c.fx * c.h11);
  return h * kHeightUnit;
}

float HeightGrid::surface_raw(float x, float y) const {
  const Corners c = corners(*this, x, y);
  if (((c.ix + c.iy) & 1) == 0) {
    if (c.fy < c.fx) return c.h00 + c.fx * (c.h10 - c.h00) + c.fy * (c.h11 - c.h10);
    return c.h00 + c.fx * (c.h11 - c.h01) + c.fy * (c.h01 - c.h00);
  }
  if (c.fx + c.fy < 1.0f) return c.h00 + c.fx * (c.h10 - c.h00) + c.fy * (c.h01 - c.h00);
  return c.h11 + (1.0f - c.fx) * (c.h01 - c.h11) + (1.0f - c.fy) * (c.h10 - c.h11);
}

std::optional<float> cell_hit(const HeightGrid& grid, std::int32_t x, std::int32_t y, const Vec3& origin,
                              const Vec3& dir) {
  // Corners past the last grid point fold onto it, so a border cell has no
  // area and is never hit.
  const auto p = [&](std::int64_t i, std::int64_t j) {
    i = clamp_index(i, grid.edge);
    j = clamp_index(j, grid.edge);
    const float h = static_cast<float>(grid.raw(i, j));
    return Vec3{static_cast<float>(i) * kCellSize, static_cast<float>(j) * kCellSize, h * kHeightUnit};
  };
  const std::int64_t i = x;
  const std::int64_t j = y;
  std::optional<float> a;
  std::optional<float> b;
  if (((i + j) & 1) == 0) {
    a = triangle_hit(origin, dir, p(i, j), p(i + 1, j), p(i + 1, j + 1));
    b = triangle_hit(origin, dir, p(i, j), p(i + 1, j + 1), p(i, j + 1));
  } else {
    a = triangle_hit(origin, dir, p(i, j), p(i + 1, j), p(i, j + 1));
    b = triangle_hit(origin, dir, p(i + 1, j), p(i + 1, j + 1), p(i, j + 1));
  }
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

std::optional<Vec3> terrain_ray_hit(const HeightGrid& grid, const Vec3& origin, const Vec3& dir,
                                    float max_distance) {
  if (grid.edge < 2) return std::nullopt;
  const float len = dir.length();
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  const Vec3 u = dir / len;
  float ox = origin.x / kCellSize;
  float oy = origin.y / kCellSize;
  const float cx = u.x / kCellSize;
  const float cy = u.y / kCellSize;
  const float e = static_cast<float>(grid.edge - 1);

  // Slide the start onto the grid along the ray's ground line.
  if (std::fabs(cx) > kEps) {
    if (ox < 0.0f) {
      oy -= (cy / cx) * ox;
      ox = 0.0f;
    } else if (ox >= e) {
      oy -= (ox - (e - 1.0f)) * (cy / cx);
      ox = e - 1.0f;
    }
  }
  if (std::fabs(cy) > kEps) {
    if (oy < 0.0f) {
      ox -= (cx / cy) * oy;
      oy = 0.0f;
    } else if (oy >= e) {
      ox -= (oy - (e - 1.0f)) * (cx / cy);
      oy = e - 1.0f;
    }
  }
  const auto sx0 = grid_index(std::floor(ox), grid.edge);
  const auto sy0 = grid_index(std::floor(oy), grid.edge);
  if (!sx0 || !sy0) return std::nullopt;

  const float limit = std::fabs(max_distance) > kEps ? max_distance / kCellSize + 1.4f : 5001.4f;
  const auto hit_point = [&](float t) { return origin + u * t; };

  std::int32_t x = *sx0;
  std::int32_t y = *sy0;
  if (auto t = cell_hit(grid, x, y, origin, u)) return hit_point(*t);

  const std::int32_t sx = cx >= 0.0f ? 1 : -1;
  const std::int32_t sy = cy >= 0.0f ? 1 : -1;
  const float clen = std::sqrt(cx * cx + cy * cy);
  const bool on_line = clen > 0.0f;
  // Distance of a cell's centre from the ground line (or from o when the ray
  // has no ground component).
  const auto distance = [&](std::int32_t i, std::int32_t j) {
    const float px = static_cast<float>(i) + 0.5f - ox;
    const float py = static_cast<float>(j) + 0.5f - oy;
    if (on_line) return (px * cy - py * cx) / clen;
    return std::sqrt(px * px + py * py);
  };
  const std::int64_t edge = grid.edge;
  for (;;) {
    const float da = std::fabs(distance(x + sx, y));
    const bool a_ok = kCellSize - da > kEps;
    const float da_eff = a_ok ? da : kCellSize;
    const float db = std::fabs(distance(x, y + sy));
    if (da_eff - db > kEps) {
      y += sy;
    } else if (a_ok) {
      x += sx;
    } else {
      return std::nullopt;
    }
    if (x < 0 || y < 0 || x >= edge || y >= edge) return std::nullopt;
    if (auto t = cell_hit(grid, x, y, origin, u)) return hit_point(*t);
    const float dx = static_cast<float>(x) - ox;
    const float dy = static_cast<float>(y) - oy;
    if (!(std::sqrt(dx * dx + dy * dy) < limit)) return std::nullopt;
  }
}

std::optional<Cell> pick_terrain(const View& view, const HeightGrid& grid, std::uint32_t width,
                                 std::uint32_t height, float x, float y) {
  const Ray r = view.pick_ray(width, height, x, y);
  const auto to_grid = [](const Vec3& v) { return Vec3{v.x / kCellSize, v.y / kCellSize, v.z / kHeightUnit}; };
  return ray_vs_heightfield(grid, to_grid(r.origin), to_grid(r.dir), 0.0f);
}

std::optional<Cell> ray_vs_heightfield(const HeightGrid& grid, const Vec3& origin, const Vec3& dir,
                                       float max_range) {
  if (grid.edge == 0 || !finite(origin) || !finite(dir)) return std::nullopt;
  const auto cell_at = [&](float px, float py) -> std::optional<Cell> {
    const auto ix = grid_index(std::round(px), grid.edge);
    const auto iy = grid_index(std::round(py), grid.edge);
    if (!ix || !iy) return std::nullopt;
    return Cell{static_cast<std::uint16_t>(*ix), static_cast<std::uint16_t>(*iy)};
  };
  const float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
  if (m < 1e-9f) return cell_at(origin.x, origin.y);

  const Vec3 d = dir / m;
  const float e = static_cast<float>(grid.edge - 1);
  float t0 = 0.0f;
  float t1 = std::numeric_limits<float>::infinity();
  const auto clip = [&](float o, float c) {
    if (std::fabs(c) >= 1e-9f) {
      const float ta = (0.0f - o) / c;
      const float tb = (e - o) / c;
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
      return true;
    }
    return o >= 0.0f && o <= e;
  };
  if (!clip(origin.x, d.x) || !clip(origin.y, d.y)) return std::nullopt;
  if (t0 > t1) return std::nullopt;

  const float range2 = max_range > 0.0f ? max_range * max_range : 1e16f;
  float t = std::max(std::ceil(t0), 0.0f);
  const std::uint32_t steps = 4u * grid.edge + 8u;
  for (std::uint32_t k = 0; k < steps; ++k, t += 1.0f) {
    if (t > t1) return std::nullopt;
    const float px = origin.x + d.x * t;
    const float py = origin.y + d.y * t;
    const float gx = px - origin.x;
    const float gy = py - origin.y;
    if (gx * gx + gy * gy > range2) return std::nullopt;
    if (auto c = cell_at(px, py)) {
      const float h = static_cast<float>(grid.raw(c->x, c->y));
      const float z = std::round(origin.z + (t + 0.5f) * d.z);
      if (h > z) return c;
    }
  }
  return std::nullopt;
}

}  // namespace rw_render::camera
