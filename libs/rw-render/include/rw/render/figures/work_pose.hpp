// Where a working figure stands: a spot beside its target, a work bone of a
// building, or a path through the building's work bones; and the walk along
// such a path as the job progresses.
#pragma once

#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace rw_render::work_pose {

// One point of a work path: x, y in cells, height in world units.
struct PathPoint {
  float x = 0;
  float y = 0;
  float height = 0;

  bool operator==(const PathPoint&) const = default;
};

// Stand at (x, y) facing the heading. The settle speed is the approach speed
// the figure's motion uses once it is within about a cell of the spot.
struct Stand {
  float heading = 0;
  float settle_speed = 0;
  float x = 0;
  float y = 0;

  bool operator==(const Stand&) const = default;
};

// Stand on a building's work bone at (x, y), facing the heading, at height z.
// Without work bones (found false) (x, y) is the building's anchor cell, the
// heading 0 and z unused.
struct Bone {
  float x = 0;
  float y = 0;
  float heading = 0;
  bool found = false;
  float z = 0;

  bool operator==(const Bone&) const = default;
};

// Walk along the points, in order, as the job progresses.
struct Path {
  std::vector<PathPoint> points;

  bool operator==(const Path&) const = default;
};

using WorkPlace = std::variant<Stand, Bone, Path>;

// A point reached along a path, with the heading of its segment (radians).
struct PathSpot {
  float x = 0;
  float y = 0;
  float height = 0;
  float heading = 0;

  bool operator==(const PathSpot&) const = default;
};

// The point at `fraction` (clamped to 0..1; NaN counts as 0) of the path's
// ground length, its height interpolated on the segment reached. A path of one
// point, or whose length is not above 1e-6 or not finite, gives its first
// point with heading 0; an empty path gives none.
std::optional<PathSpot> along(std::span<const PathPoint> points, float fraction);

}  // namespace rw_render::work_pose
