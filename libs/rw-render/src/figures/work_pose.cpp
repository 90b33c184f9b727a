#include "rw/render/figures/work_pose.hpp"

#include <cmath>

#include "util/math.hpp"

namespace rw_render::work_pose {

std::optional<PathSpot> along(std::span<const PathPoint> points, float fraction) {
  if (points.empty()) return std::nullopt;
  const PathPoint& first = points.front();
  float total = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  if (points.size() == 1 || !std::isfinite(total) || !(total > 1e-6f)) return PathSpot{first.x, first.y, first.height, 0.0f};

  float d = util::clamp01(fraction) * total;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const PathPoint& a = points[i - 1];
    const PathPoint& b = points[i];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::hypot(dx, dy);
    if (length >= d || i + 1 == points.size()) {
      const float t = length > 1e-6f ? util::clamp01(d / length) : 1.0f;
      return PathSpot{util::lerp(a.x, b.x, t), util::lerp(a.y, b.y, t), util::lerp(a.height, b.height, t), std::atan2(dy, dx)};
    }
    d -= length;
  }
  return std::nullopt;  // not reached: the last segment always answers
}

}  // namespace rw_render::work_pose
