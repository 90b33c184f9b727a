// The screen overlay: a window-sized premultiplied RGBA picture into which a
// frame's world marks, order trails and the developer menu are drawn. Every
// operation records the rectangle it may change; buffers are recycled per
// thread so that a new overlay of the same size clears only those
// rectangles. No GPU header here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rw_render::font {
struct FontAtlas;
}
namespace rw_render::ui_window {
class MarksLayer;
}

namespace rw_render::marks {

// A finished RGBA picture: 4 bytes per pixel, rows top first.
struct Frame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Frame&) const = default;
};

// x0, y0 inclusive; x1, y1 exclusive.
struct Box {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  bool operator==(const Box&) const = default;
};

// One recycled buffer of the per-thread pool.
struct Spare {
  std::vector<std::uint8_t> pixels;
  std::vector<Box> dirty;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::size_t kMaxSpares = 4;
inline constexpr std::size_t kMaxMergedBoxes = 64;
// Largest counter box (columns + 1 times rows) of a counted line.
inline constexpr std::size_t kMaxCounters = 0x40000;

using Point = std::pair<float, float>;

class Overlay {
 public:
  // A transparent picture; a zero side counts as 1. Takes a buffer of the
  // same size from this thread's pool when there is one.
  Overlay(std::uint32_t width, std::uint32_t height);
  ~Overlay();
  Overlay(Overlay&& other) noexcept;
  Overlay& operator=(Overlay&& other) noexcept;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const std::vector<Box>& dirty() const { return dirty_; }

  // Colours are 0xBBGGRR (top byte ignored) with an opacity; 0 draws nothing.
  void fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rgb,
                 std::uint8_t alpha);
  void fill_quad(const std::array<Point, 4>& corners, std::uint32_t rgb, std::uint8_t alpha);
  // A thick line with round ends.
  void line(std::uint32_t rgb, std::uint8_t alpha, float x0, float y0, float x1, float y1, float width);
  // Text with its left edge at x, centred on row y, opaque.
  void text_left(const font::FontAtlas& font, std::string_view text, std::int32_t x, std::int32_t y,
                 std::uint32_t rgb);
  // Text centred on (cx, cy) with a one-pixel drop shadow at half strength.
  void draw_face_text(const font::FontAtlas& font, std::string_view text, std::uint32_t rgb, std::uint8_t alpha,
                      float cx, float cy);
  // Composites the picture onto a frame of the same size (its alpha kept).
  void over(Frame& frame) const;
  // The premultiplied pixels as a frame; the buffer leaves the pool's reach.
  Frame into_frame() &&;
  // The picture as a marks layer with the merged rectangles; none when
  // nothing was recorded.
  std::optional<ui_window::MarksLayer> into_layer() &&;

 private:
  void record(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
  void paint(std::size_t offset, std::uint32_t rgb, std::uint8_t alpha);
  void release();

  std::vector<std::uint8_t> pixels_;
  std::vector<Box> dirty_;
  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
};

// Returns a layer's buffer to this thread's pool (when it has rectangles and
// the pool has room); frees it otherwise.
void recycle_layer(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                   std::vector<Box> dirty);

// Overlapping or touching rectangles joined, empty ones dropped; more than
// 64 results collapse to their bounding box.
std::vector<Box> merged_dirty(const std::vector<Box>& rects);

// The spares of this thread's pool (for tests and diagnostics).
std::size_t spare_count();
// Whether translucent lines of this thread may go through the counter
// buffer (on by default); off stamps every disc directly. Both give the same
// picture; tests and benchmarks compare them.
void set_counted_lines(bool on);

}  // namespace rw_render::marks
