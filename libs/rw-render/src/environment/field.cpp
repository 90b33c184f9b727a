#include "rw/render/environment/field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "rw/render/environment/half.hpp"
#include "rw/render/scene/scene.hpp"

namespace rw_render::water {

namespace {

constexpr float kShoreCap = 60.0f;
constexpr float kEdgeStep = 1.4f;
constexpr float kCornerStep = 1.9798989f;
constexpr float kPlaneTolerance = 0.05f;
constexpr std::size_t kMaxPlaneLevels = 8;
constexpr float kTileSide = 22.4f;  // 16 cells
constexpr float kSeaSquare = 256.0f;

// The sinking of a cell's bottom by its mean void v.
float sunk(float ground, float v) {
  const float s = std::clamp((v - 0.5f) * 2.0f, 0.0f, 1.0f);
  return ground - 1000.0f * s * s * (3.0f - 2.0f * s);
}

// The grid coordinate of a world coordinate, floored; none when it is not
// finite or lies outside 0..limit - 1.
std::optional<std::int64_t> cell_of(float world, std::int64_t limit) {
  const float g = std::floor(world / kCellSize);
  if (!std::isfinite(g) || g < 0 || g >= static_cast<float>(limit)) return std::nullopt;
  return static_cast<std::int64_t>(g);
}

}  // namespace

std::optional<WaterField> WaterField::from_scene(const scene::Scene& scene, float sea_level) {
  if (!scene.height_grid) return std::nullopt;
  const scene::HeightGrid& grid = *scene.height_grid;
  if (grid.side < 2 || grid.heights.size() != std::uint64_t{grid.side} * grid.side) return std::nullopt;
  const std::vector<WaterCell> cells = water_cells(scene);
  return make(grid.side, grid.heights, cells, sea_level);
}

float WaterField::ground_at(std::size_t i) const { return i < ground_.size() ? ground_[i] : 0.0f; }

float WaterField::level_at(std::int64_t x, std::int64_t z) const {
  const auto i = static_cast<std::size_t>(z * side_ + x);
  return i < level_.size() ? level_[i] : 0.0f;
}

float WaterField::bottom(std::uint32_t x, std::uint32_t z) const {
  float g = 0;
  float v = 0;
  for (const auto& [dx, dz] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{0u, 1u}, std::pair{1u, 1u}}) {
    const std::uint64_t cx = std::uint64_t{x} + dx;
    const std::uint64_t cz = std::uint64_t{z} + dz;
    if (cx < side_ && cz < side_) {
      const std::size_t i = cz * side_ + cx;
      g += ground_[i];
      v += void_[i];
    } else {
      v += 1;
    }
  }
  return sunk(g * 0.25f, v * 0.25f);
}

WaterField WaterField::make(std::uint32_t side, std::span<const std::uint16_t> heights,
                            std::span<const WaterCell> lake_cells, float sea_level) {
  WaterField f;
  f.side_ = side;
  const std::size_t n = std::size_t{side} * side;
  for (const std::uint16_t word : heights) {
    f.ground_.push_back(word == 0 ? -4.0f : static_cast<float>(word) * 0.01f);
    f.void_.push_back(word == 0 ? 1 : 0);
  }
  f.level_.assign(n, sea_level);
  f.lake_.assign(n, 0);
  for (const WaterCell& cell : lake_cells) {
    if (cell.x >= side || cell.z >= side) continue;
    f.level_[cell.z * side + cell.x] = cell.level;
    f.lake_[cell.z * side + cell.x] = 1;
  }

  // Dry cells, then the shore distances by a two-pass chamfer transform.
  std::vector<std::uint8_t> wet(n, 1);
  f.shore_.assign(n, kShoreCap);
  for (std::uint32_t r = 0; r + 1 < side; ++r) {
    for (std::uint32_t c = 0; c + 1 < side; ++c) {
      const std::size_t i = std::size_t{r} * side + c;
      if (f.level_[i] <= f.bottom(c, r)) {
        wet[i] = 0;
        f.shore_[i] = 0;
      }
    }
  }
  const auto relax = [&](std::int64_t r, std::int64_t c, std::int64_t dr, std::int64_t dc, float step) {
    const std::int64_t nr = r + dr;
    const std::int64_t nc = c + dc;
    if (nr < 0 || nc < 0 || nr >= side || nc >= side) return;
    float& here = f.shore_[static_cast<std::size_t>(r * side + c)];
    here = std::min(here, f.shore_[static_cast<std::size_t>(nr * side + nc)] + step);
  };
  for (std::int64_t r = 0; r < side; ++r) {
    for (std::int64_t c = 0; c < side; ++c) {
      relax(r, c, 0, -1, kEdgeStep);
      relax(r, c, -1, 0, kEdgeStep);
      relax(r, c, -1, -1, kCornerStep);
      relax(r, c, -1, 1, kCornerStep);
    }
  }
  for (std::int64_t r = std::int64_t{side} - 1; r >= 0; --r) {
    for (std::int64_t c = std::int64_t{side} - 1; c >= 0; --c) {
      relax(r, c, 0, 1, kEdgeStep);
      relax(r, c, 1, 0, kEdgeStep);
      relax(r, c, 1, 1, kCornerStep);
      relax(r, c, 1, -1, kCornerStep);
    }
  }

  // Wet cell centres and the distinct plane levels, in row order.
  f.plane_levels_.push_back(sea_level);
  std::map<std::pair<std::int64_t, std::int64_t>, Box> tiles;
  for (std::uint32_t r = 0; r < side; ++r) {
    for (std::uint32_t c = 0; c < side; ++c) {
      const std::size_t i = std::size_t{r} * side + c;
      if (!wet[i]) continue;
      const float level = f.level_[i];
      const Point centre{(static_cast<float>(c) + 0.5f) * kCellSize, level, (static_cast<float>(r) + 0.5f) * kCellSize};
      f.wet_cells_.push_back(centre);
      const bool apart = std::all_of(f.plane_levels_.begin(), f.plane_levels_.end(),
                                     [&](float l) { return std::fabs(level - l) > kPlaneTolerance; });
      if (apart && f.plane_levels_.size() < kMaxPlaneLevels) f.plane_levels_.push_back(level);

      const auto tile = std::pair{static_cast<std::int64_t>(std::floor(centre[0] / kTileSide)),
                                  static_cast<std::int64_t>(std::floor(centre[2] / kTileSide))};
      const Box cell{centre[0] - 0.7f, level, centre[2] - 0.7f, centre[0] + 0.7f, level, centre[2] + 0.7f};
      auto [at, fresh] = tiles.try_emplace(tile, cell);
      if (!fresh) {
        for (std::size_t k = 0; k < 3; ++k) {
          at->second[k] = std::min(at->second[k], cell[k]);
          at->second[k + 3] = std::max(at->second[k + 3], cell[k + 3]);
        }
      }
    }
  }
  for (const auto& [tile, box] : tiles) f.water_boxes_.push_back(box);

  // The open sea around the map in 256-unit squares.
  const float extent = static_cast<float>(side) * kCellSize;
  const auto k = static_cast<std::int64_t>(std::ceil(extent / kSeaSquare));
  for (std::int64_t i = -10; i <= k + 9; ++i) {
    for (std::int64_t j = -10; j <= k + 9; ++j) {
      const float x0 = kSeaSquare * static_cast<float>(i);
      const float z0 = kSeaSquare * static_cast<float>(j);
      const float x1 = x0 + kSeaSquare;
      const float z1 = z0 + kSeaSquare;
      const bool inside = x0 >= 0 && z0 >= 0 && x1 <= extent && z1 <= extent;
      if (!inside) f.water_boxes_.push_back({x0, sea_level, z0, x1, sea_level, z1});
    }
  }
  return f;
}

std::vector<float> WaterField::level_texels() const {
  std::vector<float> out;
  out.reserve(ground_.size() * 4);
  for (std::size_t i = 0; i < ground_.size(); ++i) {
    out.insert(out.end(), {ground_[i], i < level_.size() ? level_[i] : 0.0f, static_cast<float>(void_[i]),
                           i < lake_.size() ? static_cast<float>(lake_[i]) : 0.0f});
  }
  return out;
}

std::vector<std::uint16_t> WaterField::shore_texels() const {
  std::vector<std::uint16_t> out;
  out.reserve(shore_.size() * 4);
  const auto at = [&](std::uint32_t r, std::uint32_t c) { return shore_[std::size_t{r} * side_ + c]; };
  for (std::uint32_t r = 0; r < side_; ++r) {
    for (std::uint32_t c = 0; c < side_; ++c) {
      const float gx = (at(r, std::min(c + 1, side_ - 1)) - at(r, c == 0 ? 0 : c - 1)) / 2.8f;
      const float gz = (at(std::min(r + 1, side_ - 1), c) - at(r == 0 ? 0 : r - 1, c)) / 2.8f;
      out.insert(out.end(), {half::nearest_saturating(at(r, c)), half::nearest_saturating(gx),
                             half::nearest_saturating(gz), 0});
    }
  }
  return out;
}

float WaterField::depth_at(float x, float z) const {
  const float gx = x / kCellSize;
  const float gz = z / kCellSize;
  const auto limit = static_cast<float>(side_) - 1.0f;
  // A point that is not finite lies nowhere on the grid.
  if (!(gx >= 0 && gz >= 0 && gx < limit && gz < limit)) return 1000.0f;
  const float fcx = std::floor(gx);
  const float fcz = std::floor(gz);
  const float fx = gx - fcx;
  const float fz = gz - fcz;
  const auto cx = static_cast<std::size_t>(fcx);
  const auto cz = static_cast<std::size_t>(fcz);
  float g = 0;
  float v = 0;
  const std::array<std::pair<std::size_t, float>, 4> corners{
      std::pair{cz * side_ + cx, (1 - fx) * (1 - fz)}, std::pair{cz * side_ + cx + 1, fx * (1 - fz)},
      std::pair{(cz + 1) * side_ + cx, (1 - fx) * fz}, std::pair{(cz + 1) * side_ + cx + 1, fx * fz}};
  for (const auto& [i, w] : corners) {
    g += ground_at(i) * w;
    v += (i < void_.size() ? static_cast<float>(void_[i]) : 1.0f) * w;
  }
  return level_at(static_cast<std::int64_t>(cx), static_cast<std::int64_t>(cz)) - sunk(g, v);
}

float WaterField::reflection_plane(Point p) const {
  const std::int64_t inner = std::int64_t{side_} - 1;
  if (depth_at(p[0], p[2]) > kPlaneTolerance) {
    const auto cx = cell_of(p[0], inner);
    const auto cz = cell_of(p[2], inner);
    if (cx && cz) return level_at(*cx, *cz);
  }
  const Point* best = nullptr;
  float best_d = 0;
  for (const Point& w : wet_cells_) {
    const float dx = w[0] - p[0];
    const float dy = w[1] - p[1];
    const float dz = w[2] - p[2];
    const float d = dx * dx + dy * dy + dz * dz;
    if (best == nullptr || d < best_d) {
      best = &w;
      best_d = d;
    }
  }
  return best != nullptr ? (*best)[1] : 0.0f;
}

std::vector<std::pair<float, std::uint32_t>> WaterField::reflection_plane_hits(Point forward, Point right,
                                                                               float horizontal, Point up,
                                                                               float vertical, Point eye) const {
  const std::int64_t inner = std::int64_t{side_} - 1;
  std::vector<std::pair<float, std::uint32_t>> out;
  for (const float plane : plane_levels_) {
    std::uint32_t hits = 0;
    for (int k = 0; k < 5; ++k) {
      const float v = (-0.25f * 0.9f * static_cast<float>(k) - 0.05f) * vertical;
      for (int l = 0; l < 7; ++l) {
        const float h = (static_cast<float>(l) / 6.0f * 1.7f - 0.85f) * horizontal;
        Point d{};
        for (std::size_t a = 0; a < 3; ++a) d[a] = forward[a] + right[a] * h + up[a] * v;
        if (!(d[1] < -0.02f)) continue;
        const float t = (plane - eye[1]) / d[1];
        if (!(t >= 0 && t <= 6000)) continue;
        const float qx = eye[0] + t * d[0];
        const float qz = eye[2] + t * d[2];
        if (!(depth_at(qx, qz) > kPlaneTolerance)) continue;
        const auto cx = cell_of(qx, inner);
        const auto cz = cell_of(qz, inner);
        if (cx && cz && std::fabs(level_at(*cx, *cz) - plane) < kPlaneTolerance) ++hits;
      }
    }
    out.emplace_back(plane, hits);
  }
  return out;
}

bool WaterField::box_hidden_from(Point eye, const Box& box) const {
  const std::int64_t inner = std::int64_t{side_} - 1;
  const auto lowest_corner = [&](std::int64_t cx, std::int64_t cz) {
    float low = std::numeric_limits<float>::infinity();
    for (const auto& [dx, dz] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
      const auto i = static_cast<std::size_t>((cz + dz) * side_ + cx + dx);
      low = std::min(low, i < ground_.size() ? ground_[i] : -std::numeric_limits<float>::infinity());
    }
    return low;
  };
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const Point target{box[0] + static_cast<float>(j) * (box[3] - box[0]) / 4.0f, box[4] + 3.0f,
                         box[2] + static_cast<float>(i) * (box[5] - box[2]) / 4.0f};
      const float ex = target[0] - eye[0];
      const float ey = target[1] - eye[1];
      const float ez = target[2] - eye[2];
      double steps = std::ceil(std::sqrt(ex * ex + ey * ey + ez * ez) / 0.7f);
      if (!(steps >= 3)) steps = 2;  // also a length that is not a number
      steps = std::min(steps, 4000.0);
      const auto n = static_cast<int>(steps);
      bool blocked = false;
      for (int k = 1; k < n && !blocked; ++k) {
        const float s = static_cast<float>(k) / static_cast<float>(n);
        const auto cx = cell_of(eye[0] + s * ex, inner);
        const auto cz = cell_of(eye[2] + s * ez, inner);
        if (!cx || !cz) continue;
        blocked = lowest_corner(*cx, *cz) > eye[1] + s * ey + 3.0f;
      }
      if (!blocked) return false;
    }
  }
  return true;
}

}  // namespace rw_render::water
