// The landmark finder's pictures and measuring steps: the front view of a
// head, the mouth grid, and the small per-row, per-column steps the finder
// is built from; and the finder itself with its refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/face/rig.hpp"

namespace rw_image {
struct DecodedImage;
}

namespace rw_face {

struct HeadMesh;

// The head rendered from the front: per pixel the covering triangle (-1 for
// none), a depth (larger is nearer) and a colour (0 to 1 per channel).
struct FrontView {
  static constexpr int kSide = 384;

  std::vector<std::int32_t> triangle;  // kSide * kSide, rows from the top
  std::vector<float> depth;
  std::vector<Vec3> colour;

  // An empty raster of kSide * kSide pixels.
  static FrontView blank();

  // The pixel's index into the lists when it lies inside the raster and is
  // covered, else nothing.
  std::optional<std::size_t> present(std::int64_t x, std::int64_t y) const;
  // Mean luminance (0.3 r + 0.59 g + 0.11 b) of the present pixels of
  // columns x - rx to x + rx and rows y - ry to y + ry, or nothing.
  std::optional<float> box_lum(std::int64_t x, std::int64_t y, std::int64_t rx, std::int64_t ry) const;
};

// Why the finder gives a head no rig.
struct NoRig {
  enum class Kind : std::uint8_t { NoHead, TooFewVertices, NoFace };
  Kind kind = Kind::NoFace;
  std::size_t count = 0;  // vertices found, for TooFewVertices

  // "NoHead", "TooFewVertices(12)", "NoFace".
  std::string debug_text() const;

  bool operator==(const NoRig&) const = default;
};

namespace landmarks {

// Cells of the mouth region, each a colour or nothing, rows from the top.
struct MouthGrid {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::optional<Vec3>> cells;  // row-major

  // Cell (c, r) when it lies inside the grid and holds a colour.
  std::optional<Vec3> cell(std::size_t c, std::size_t r) const;
  // The present cells of one row from column c0 to c1 inclusive, in column order.
  std::vector<Vec3> band(std::size_t row, std::size_t c0, std::size_t c1) const;
};

// The finder: a rig for the head, or why there is none.
std::variant<FaceRig, NoRig> find_rig(std::string_view head, std::uint64_t source_hash, const HeadMesh& mesh,
                                      const rw_image::DecodedImage* texture);

// An inclusive range of rows or indices.
struct Span {
  std::int64_t first = 0;
  std::int64_t last = -1;
};

// Facing: |x - centre| of every vertex whose head weight is at least 0.5.
std::vector<float> head_spread(std::span<const Vec3> positions, std::span<const float> weights, float centre);
// Facing: per row, the largest depth among the present pixels x - 1, x, x + 1.
std::vector<std::optional<float>> nearest_depth_per_row(const FrontView& view, std::int64_t x, Span rows);
// Facing: (row, value) of the rows where `measure` gives a value.
std::vector<std::pair<std::int64_t, float>> row_measures(
    Span rows, const std::function<std::optional<float>(std::int64_t)>& measure);
// Facing: the entries not below any entry within two places either side.
std::vector<std::pair<std::int64_t, float>> local_peaks(std::span<const std::pair<std::int64_t, float>> list);
// Facing: 5 x 5 box luminances at (base + v * 0.25 * scale_a * scale_b, row).
std::vector<float> box_luminances(const FrontView& view, std::span<const float> values, std::int64_t base_column,
                                  float scale_a, float scale_b, std::int64_t row);
// Facing: colours at (base_column + c - shift, base_row + r), rows outer.
std::vector<std::optional<Vec3>> window_sample(const FrontView& view, Span row_offsets, Span columns,
                                               std::int64_t base_column, std::int64_t base_row, std::int64_t shift);
// Facing: per k, the mean colour of the present pixels (base_column - w,
// base_column, base_column + w) in row k * step + base_row.
std::vector<std::optional<Vec3>> three_point_row_means(const FrontView& view, Span ks, std::int64_t step,
                                                       std::int64_t base_row, std::int64_t base_column, std::int64_t w);
// Painted mouth: per k, the mean of the grid's present cells in row
// k * step + base_row, columns width / 2 - r (not below 0) to width / 2 + r.
std::vector<std::optional<Vec3>> band_row_means(const MouthGrid& grid, Span ks, std::int64_t step,
                                                std::int64_t base_row, std::int64_t r);
// Vermilion edges: the present samples whose index lies in the range.
std::vector<Vec3> present_in_range(std::span<const std::optional<Vec3>> samples, Span indices);
// Chin on profile: the pairs whose index is greater than `bound`.
std::vector<std::pair<std::int64_t, float>> samples_past(std::span<const std::pair<std::int64_t, float>> list,
                                                         std::int64_t bound);

}  // namespace landmarks
}  // namespace rw_face
