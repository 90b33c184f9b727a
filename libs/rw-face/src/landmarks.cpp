#include "rw/face/landmarks.hpp"

#include <cmath>

#include "rw/core/text.hpp"
#include "util/numeric.hpp"

namespace rw_face {
namespace {

// The mean of the colours, or nothing for none.
std::optional<Vec3> mean_of(std::span<const Vec3> colours) {
  if (colours.empty()) return std::nullopt;
  Vec3 sum{0, 0, 0};
  for (const Vec3& c : colours) {
    for (std::size_t k = 0; k < 3; ++k) sum[k] += c[k];
  }
  const float n = static_cast<float>(colours.size());
  return Vec3{sum[0] / n, sum[1] / n, sum[2] / n};
}

}  // namespace

FrontView FrontView::blank() {
  FrontView v;
  const std::size_t n = static_cast<std::size_t>(kSide) * kSide;
  v.triangle.assign(n, -1);
  v.depth.assign(n, 0.0f);
  v.colour.assign(n, Vec3{0, 0, 0});
  return v;
}

std::optional<std::size_t> FrontView::present(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= kSide || y >= kSide) return std::nullopt;
  const auto i = static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
  if (i >= triangle.size() || i >= depth.size() || i >= colour.size() || triangle[i] == -1) return std::nullopt;
  return i;
}

std::optional<float> FrontView::box_lum(std::int64_t x, std::int64_t y, std::int64_t rx, std::int64_t ry) const {
  float sum = 0;
  std::size_t n = 0;
  for (std::int64_t yy = y - ry; yy <= y + ry; ++yy) {
    for (std::int64_t xx = x - rx; xx <= x + rx; ++xx) {
      const auto i = present(xx, yy);
      if (!i) continue;
      const Vec3& c = colour[*i];
      sum += 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return sum / static_cast<float>(n);
}

std::string NoRig::debug_text() const {
  switch (kind) {
    case Kind::NoHead:
      return "NoHead";
    case Kind::TooFewVertices:
      return rw_core::cat("TooFewVertices(", count, ")");
    case Kind::NoFace:
      break;
  }
  return "NoFace";
}

namespace landmarks {

std::optional<Vec3> MouthGrid::cell(std::size_t c, std::size_t r) const {
  if (c >= width || r >= height) return std::nullopt;
  const std::size_t i = r * width + c;
  if (i >= cells.size()) return std::nullopt;
  return cells[i];
}

std::vector<Vec3> MouthGrid::band(std::size_t row, std::size_t c0, std::size_t c1) const {
  std::vector<Vec3> out;
  for (std::size_t c = c0; c <= c1 && c < width; ++c) {
    if (auto v = cell(c, row)) out.push_back(*v);
  }
  return out;
}

std::vector<float> head_spread(std::span<const Vec3> positions, std::span<const float> weights, float centre) {
  std::vector<float> out;
  for (std::size_t i = 0; i < positions.size() && i < weights.size(); ++i) {
    if (weights[i] >= 0.5f) out.push_back(std::fabs(positions[i][0] - centre));
  }
  return out;
}

std::vector<std::optional<float>> nearest_depth_per_row(const FrontView& view, std::int64_t x, Span rows) {
  std::vector<std::optional<float>> out;
  for (std::int64_t y = rows.first; y <= rows.last; ++y) {
    std::optional<float> best;
    for (std::int64_t xx = x - 1; xx <= x + 1; ++xx) {
      const auto i = view.present(xx, y);
      if (!i) continue;
      const float d = view.depth[*i];
      if (!best || std::isnan(*best) || d > *best) best = d;
    }
    out.push_back(best);
  }
  return out;
}

std::vector<std::pair<std::int64_t, float>> row_measures(
    Span rows, const std::function<std::optional<float>(std::int64_t)>& measure) {
  std::vector<std::pair<std::int64_t, float>> out;
  for (std::int64_t y = rows.first; y <= rows.last; ++y) {
    if (auto v = measure(y)) out.emplace_back(y, *v);
  }
  return out;
}

std::vector<std::pair<std::int64_t, float>> local_peaks(std::span<const std::pair<std::int64_t, float>> list) {
  std::vector<std::pair<std::int64_t, float>> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t lo = i >= 2 ? i - 2 : 0;
    const std::size_t hi = std::min(list.size() - 1, i + 2);
    bool peak = true;
    for (std::size_t j = lo; j <= hi && peak; ++j) {
      if (j != i && !(list[i].second >= list[j].second)) peak = false;
    }
    if (peak) out.push_back(list[i]);
  }
  return out;
}

std::vector<float> box_luminances(const FrontView& view, std::span<const float> values, std::int64_t base_column,
                                  float scale_a, float scale_b, std::int64_t row) {
  std::vector<float> out;
  for (float v : values) {
    const std::int64_t column = util::trunc_i32(static_cast<float>(base_column) + v * 0.25f * scale_a * scale_b);
    if (auto lum = view.box_lum(column, row, 2, 2)) out.push_back(*lum);
  }
  return out;
}

std::vector<std::optional<Vec3>> window_sample(const FrontView& view, Span row_offsets, Span columns,
                                               std::int64_t base_column, std::int64_t base_row, std::int64_t shift) {
  std::vector<std::optional<Vec3>> out;
  for (std::int64_t r = row_offsets.first; r <= row_offsets.last; ++r) {
    for (std::int64_t c = columns.first; c <= columns.last; ++c) {
      const auto i = view.present(base_column + c - shift, base_row + r);
      out.push_back(i ? std::optional<Vec3>(view.colour[*i]) : std::nullopt);
    }
  }
  return out;
}

std::vector<std::optional<Vec3>> three_point_row_means(const FrontView& view, Span ks, std::int64_t step,
                                                       std::int64_t base_row, std::int64_t base_column,
                                                       std::int64_t w) {
  std::vector<std::optional<Vec3>> out;
  for (std::int64_t k = ks.first; k <= ks.last; ++k) {
    const std::int64_t y = k * step + base_row;
    std::vector<Vec3> found;
    for (std::int64_t x : {base_column - w, base_column, base_column + w}) {
      if (const auto i = view.present(x, y)) found.push_back(view.colour[*i]);
    }
    out.push_back(mean_of(found));
  }
  return out;
}

std::vector<std::optional<Vec3>> band_row_means(const MouthGrid& grid, Span ks, std::int64_t step,
                                                std::int64_t base_row, std::int64_t r) {
  std::vector<std::optional<Vec3>> out;
  const auto half = static_cast<std::int64_t>(grid.width / 2);
  for (std::int64_t k = ks.first; k <= ks.last; ++k) {
    const std::int64_t row = k * step + base_row;
    const std::int64_t c1 = half + r;
    if (row < 0 || c1 < 0) {
      out.emplace_back();
      continue;
    }
    const std::int64_t c0 = std::max<std::int64_t>(half - r, 0);
    const auto cells =
        grid.band(static_cast<std::size_t>(row), static_cast<std::size_t>(c0), static_cast<std::size_t>(c1));
    out.push_back(mean_of(cells));
  }
  return out;
}

std::vector<Vec3> present_in_range(std::span<const std::optional<Vec3>> samples, Span indices) {
  std::vector<Vec3> out;
  for (std::int64_t i = std::max<std::int64_t>(indices.first, 0); i <= indices.last; ++i) {
    if (static_cast<std::uint64_t>(i) >= samples.size()) break;
    if (const auto& s = samples[static_cast<std::size_t>(i)]) out.push_back(*s);
  }
  return out;
}

std::vector<std::pair<std::int64_t, float>> samples_past(std::span<const std::pair<std::int64_t, float>> list,
                                                         std::int64_t bound) {
  std::vector<std::pair<std::int64_t, float>> out;
  for (const auto& e : list) {
    if (e.first > bound) out.push_back(e);
  }
  return out;
}

}  // namespace landmarks
}  // namespace rw_face
