#include "rw/render/camera/std_camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"

namespace rw_render::camera {
namespace {

namespace keys = rw_config::keys::camera;

constexpr float kTiny = 1.19e-7f;
constexpr float kDegree = 0.017453292f;
constexpr float kPi = std::numbers::pi_v<float>;

// A list key of the wrong length reads as zeros.
template <std::size_t N>
std::array<float, N> list(const rw_config::keys::Key& key) {
  std::array<float, N> out{};
  const std::vector<float> values = rw_config::f32_list(key);
  if (values.size() == N) std::copy(values.begin(), values.end(), out.begin());
  return out;
}

float zoom_distance(unsigned step) { return list<4>(keys::zoom_distance)[std::min(step, 3u)]; }
float zoom_pitch(unsigned step) { return list<4>(keys::zoom_pitch_degrees)[std::min(step, 3u)] * kDegree; }

// Clamps into the third-person pitch range; a reversed pair of bounds is put
// in order first.
float clamp_third_pitch(float v) {
  const float a = rw_config::f32(keys::third_pitch_low);
  const float b = rw_config::f32(keys::third_pitch_high);
  return std::clamp(v, std::min(a, b), std::max(a, b));
}

// The raw height at the grid point holding a map point, wrapped into the
// grid with the edge mask; 0 beyond the vector.
float ground_at(const HeightGrid& grid, float x, float y) {
  if (grid.edge == 0) return 0.0f;
  const auto mask = static_cast<std::int64_t>(grid.edge) - 1;
  const auto ix = static_cast<std::int64_t>(std::trunc(x / kCellSize)) & mask;
  const auto iy = static_cast<std::int64_t>(std::trunc(y / kCellSize)) & mask;
  const auto index = static_cast<std::size_t>(ix + iy * grid.edge);
  return index < grid.heights.size() ? grid.heights[index] * kHeightUnit : 0.0f;
}

}  // namespace

float wrap(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  float a = std::fmod(angle, 2.0f * kPi);
  if (a > kPi) {
    a -= 2.0f * kPi;
  } else if (a <= -kPi) {
    a += 2.0f * kPi;
  }
  return a;
}

StdCamera StdCamera::at_cell(std::uint16_t x, std::uint16_t y) {
  StdCamera c;
  c.target = {x * kCellSize, y * kCellSize};
  const std::int64_t step = rw_config::integer(keys::default_zoom_step);
  c.step = static_cast<unsigned>(std::clamp<std::int64_t>(step, 0, 3));
  c.pitch = zoom_pitch(c.step);
  c.distance = zoom_distance(c.step);
  c.look_pitch = rw_config::f32(keys::third_pitch_degrees) * kDegree;
  c.pivot_height = rw_config::f32(keys::third_pivot_height);
  c.scroll_speeds = list<2>(keys::scroll_speeds);
  return c;
}

void StdCamera::set_viewport(std::uint32_t width, std::uint32_t height) {
  const float t = std::tan(horizontal_half_fov(width, height));
  if (std::isfinite(t) && t > kTiny) tan_half_fov = t;
}

ZoomOutcome StdCamera::zoom_with_hero(const std::optional<HeroPlace>& hero, float delta) {
  if (invert_zoom) delta = -delta;
  if (third_person) {
    if (!(delta > kTiny)) return ZoomOutcome::Unchanged;
    if (hero) target = hero->position;
    third_person = false;
    step = 0;
    distance = rw_config::f32(keys::return_distance);
    rotating = false;
    return ZoomOutcome::LeftThirdPerson;
  }
  if (delta < -kTiny) {
    if (step > 0) {
      --step;
      return ZoomOutcome::Unchanged;
    }
    if (!hero) return ZoomOutcome::Unchanged;
    const float gx = hero->position[0] - target[0];
    const float gy = hero->position[1] - target[1];
    if (!(std::hypot(gx, gy) < rw_config::f32(keys::handover_range))) return ZoomOutcome::Unchanged;
    if (std::hypot(hero->facing[0], hero->facing[1]) > 1e-6f) {
      yaw = wrap(std::atan2(-hero->facing[0], hero->facing[1]));
    }
    third_person = true;
    target = hero->position;
    distance = rw_config::f32(keys::third_distance);
    look_pitch = rw_config::f32(keys::third_pitch_degrees) * kDegree;
    pitch = look_pitch;
    rotating = false;
    return ZoomOutcome::EnteredThirdPerson;
  }
  if (delta > kTiny) step = std::min(step + 1, 3u);
  return ZoomOutcome::Unchanged;
}

void StdCamera::restore_standard(std::array<float, 2> at, std::uint8_t zoom_step, float yaw_angle) {
  third_person = false;
  target = at;
  yaw = wrap(yaw_angle);
  step = std::min<unsigned>(zoom_step, 3u);
  distance = zoom_distance(step);
  pitch = zoom_pitch(step);
  rotating = false;
}

void StdCamera::restore_third_person(float yaw_angle, float look) {
  third_person = true;
  step = 0;
  distance = rw_config::f32(keys::third_distance);
  yaw = wrap(yaw_angle);
  look_pitch = clamp_third_pitch(look);
  pitch = rw_config::f32(keys::third_pitch_degrees) * kDegree;
  rotating = false;
}

void StdCamera::leave_third_person(const std::optional<std::array<float, 2>>& hero) {
  third_person = false;
  step = 0;
  if (hero) target = *hero;
  distance = rw_config::f32(keys::return_distance);
  rotating = false;
}

void StdCamera::pan(const HeightGrid& grid, float dx, float dy, float dt) {
  const auto zd = list<4>(keys::zoom_distance);
  const float near_speed = scroll_speeds[0];
  const float far_speed = scroll_speeds[1];
  // Equal first and last distances (or a span that is not finite) would
  // divide by zero: the near speed is used then.
  const float span = zd[3] - zd[0];
  float speed = near_speed;
  if (span != 0.0f && std::isfinite(span)) speed = near_speed + (far_speed - near_speed) * (distance - zd[0]) / span;

  const float mx = dx * dt * speed;
  const float my = dy * dt * speed;
  const float rx = std::cos(yaw), ry = std::sin(yaw);
  const float fx = -std::sin(yaw), fy = std::cos(yaw);
  const std::array<float, 2> old = target;
  target[0] += rx * mx + fx * my;
  target[1] += ry * mx + fy * my;

  if (step != 1 && step != 2) return;
  const Vec3 down{0.0f, 0.0f, -1.0f};
  const auto old_hit = terrain_ray_hit(grid, {old[0], old[1], 500.0f}, down, 500.0f);
  const auto new_hit = terrain_ray_hit(grid, {target[0], target[1], 500.0f}, down, 500.0f);
  if (!old_hit || !new_hit) return;
  const float dh = new_hit->z - old_hit->z;
  const float l = (*new_hit - *old_hit).length();
  const float a = l == 0.0f ? 0.0f : std::fabs(mx) / l;
  const float b = l == 0.0f ? 0.0f : std::fabs(my) / l;
  const float k = dh > 0.3f ? 0.5f : dh;
  target[0] -= fx * k * a;
  target[1] -= fy * k * a;
  if (my > 0.0f && dh < -0.3f) {
    target[0] += fx * 1.5f * b;
    target[1] += fy * 1.5f * b;
  }
}

void StdCamera::rotate(float dx, float dy, float scale) {
  const float yaw_rate = rw_config::f32(keys::look_yaw_per_pixel);
  yaw = wrap(yaw + yaw_rate * dx * scale);
  if (third_person) {
    if (invert_look) dy = -dy;
    look_pitch = clamp_third_pitch(look_pitch - scale * dy * rw_config::f32(keys::third_look_pitch_per_pixel));
  } else {
    pitch = wrap(pitch + yaw_rate * dy * scale);
  }
}

void StdCamera::follow(std::array<float, 2> hero, const std::optional<std::array<float, 2>>& facing, float ground) {
  target = hero;
  if (facing) {
    const float len = std::hypot((*facing)[0], (*facing)[1]);
    if (std::isfinite(len) && len > 1e-6f) {
      target[0] -= (*facing)[0] / len * 0.22f;
      target[1] -= (*facing)[1] / len * 0.22f;
    }
  }
  pivot_height = ground + rw_config::f32(keys::third_pivot_height);
}

void StdCamera::update(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  const float a = dt / (dt + rw_config::f32(keys::ease_seconds));
  if (third_person) {
    distance = (1.0f - a) * distance + a * rw_config::f32(keys::third_distance);
    const float b = dt / (dt + rw_config::f32(keys::third_pitch_ease_seconds));
    pitch = wrap((1.0f - b) * pitch + b * look_pitch);
    return;
  }
  distance = (1.0f - a) * distance + a * zoom_distance(step);
  pitch = wrap((1.0f - a) * pitch + a * zoom_pitch(step));
  if (!auto_north || rotating) return;
  // A negative rate counts as no turn at all.
  const float max_rate = std::max(rw_config::f32(keys::auto_north_max_rate), 0.0f);
  const float rate = std::min(max_rate, 2.0f * std::fabs(yaw));
  const float s = dt * rate;
  if (yaw + s < 0.0f) {
    yaw += s;
  } else {
    yaw = std::max(yaw - s, 0.0f);
  }
}

View StdCamera::view(const HeightGrid& grid) const {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  View v;
  v.forward = {-sy * cp, cy * cp, sp};
  v.right = {cy, sy, 0.0f};
  v.up = {sy * sp, -cy * sp, cp};

  if (third_person) {
    const Vec3 pivot{target[0], target[1], pivot_height};
    float eye_distance = distance;
    if (std::fabs(distance) > 0.5f) {
      float d = distance;
      for (const float side : {-1.0f, 1.0f}) {
        const Vec3 dir = v.forward * -(distance - 0.5f) + v.right * (side * 0.28166f) - v.up * 0.15843f;
        const float len = dir.length();
        if (!(len > 0.0f)) continue;
        if (const auto hit = terrain_ray_hit(grid, pivot, dir / len, distance)) {
          const float h = (*hit - pivot).length();
          if (!std::isnan(h)) d = std::min(d, h);
        }
      }
      eye_distance = std::max(d, 0.5f);
    }
    v.eye = pivot - v.forward * eye_distance;
    return v;
  }

  const float f2x = v.forward.x, f2y = v.forward.y;
  const float k = 0.5f * distance - 7.5f;
  const float qx = (target[0] - f2x * k) / kCellSize;
  const float qy = (target[1] - f2y * k) / kCellSize;
  float base = 0.0f;
  const float edge = grid.edge;
  if (grid.edge > 0 && qx >= 0.0f && qx < edge && qy >= 0.0f && qy < edge) {
    const auto mask = static_cast<std::int64_t>(grid.edge) - 1;
    const auto ix = static_cast<std::int64_t>(std::trunc(qx));
    const auto iy = static_cast<std::int64_t>(std::trunc(qy));
    const auto raw_at = [&](std::int64_t index) -> float {
      return index >= 0 && static_cast<std::size_t>(index) < grid.heights.size()
                 ? grid.heights[static_cast<std::size_t>(index)]
                 : 0.0f;
    };
    double h0 = raw_at((ix & mask) + (iy & mask) * grid.edge);
    const float r = tan_half_fov * distance / kCellSize;
    if (std::isfinite(r) && r > kTiny) {
      const float slope = rw_config::f32(keys::terrain_k_slope);
      const float offset = rw_config::f32(keys::terrain_k_offset);
      double s = 0.0, w_sum = 0.0;
      const std::int64_t last = grid.edge - 1;
      for (std::int64_t y = std::max<std::int64_t>(iy - 30, 0); y <= std::min(iy + 30, last); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(ix - 30, 0); x <= std::min(ix + 30, last); ++x) {
          const auto index = static_cast<std::size_t>(x + y * grid.edge);
          if (index < grid.tiles.size() && grid.tiles[index] == 0) continue;
          const float d = std::max(std::fabs(x - qx), std::fabs(y - qy));
          const float w = std::clamp(d / r * slope + offset, 0.0f, 1.0f);
          s += w * (raw_at(static_cast<std::int64_t>(index)) - h0);
          w_sum += w;
        }
      }
      if (std::fabs(w_sum) > kTiny) h0 += s / w_sum;
    }
    base = static_cast<float>(std::nearbyint(h0)) * kHeightUnit;
  }
  v.eye = {target[0] - f2x * distance, target[1] - f2y * distance, base - sp * distance};
  const float clearance = rw_config::f32(keys::min_clearance);
  const float c = v.eye.z - ground_at(grid, v.eye.x, v.eye.y);
  if (clearance > c) v.eye = v.eye - v.forward * ((clearance - c) * -sp);
  v.eye.z = std::max(v.eye.z, clearance + ground_at(grid, v.eye.x, v.eye.y));
  return v;
}

}  // namespace rw_render::camera
