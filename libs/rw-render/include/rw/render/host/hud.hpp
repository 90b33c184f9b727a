// The RGBA surface every 2-D element of the system draws into, and the
// integer rectangle used for clip, dirty and damage areas. Plain CPU pixels:
// this header includes nothing of the GPU layer, so the UI toolkit uses it
// without linking the presenter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_render::hud {

// An integer rectangle; its end column is x + min(w, 2^31 − 1), saturating
// at 2^31 − 1 (the same for rows), ends exclusive.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;

  std::int32_t end_x() const;
  std::int32_t end_y() const;
  bool operator==(const Rect&) const = default;
};

// The box of pixel positions touched while tracking; x1 and y1 exclusive.
struct DirtyBox {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  bool operator==(const DirtyBox&) const = default;
};

// One texel of blend_texels: position and straight colour.
struct Texel {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t colour = 0;
};

// Colours are one u32, R in the low byte and A in the top byte, which is the
// pixel's four bytes in memory order.
class Surface {
 public:
  static constexpr std::uint32_t kMaxPixels = 16'777'216;

  // A transparent black surface, no clip, no dirty box, tracking off.
  static rw_core::Result<Surface> make(std::uint32_t width, std::uint32_t height);

  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<Rect> clip;
  std::optional<DirtyBox> dirty;
  bool track_dirty = false;

  void fill(std::uint32_t colour);
  void fill_rect(const Rect& r, std::uint32_t colour);
  void clear_rect(const Rect& r);
  bool blend(std::uint32_t x, std::uint32_t y, std::uint32_t colour);
  bool blend_premultiplied(std::uint32_t x, std::uint32_t y, std::uint32_t colour);
  std::size_t blend_straight_span(std::uint32_t y, std::uint32_t x, std::span<const std::uint32_t> colours);
  std::size_t blend_premultiplied_span(std::uint32_t y, std::uint32_t x, std::span<const std::uint32_t> colours);
  std::size_t blend_texels(std::span<const Texel> texels);
  std::size_t blend_tile(std::int32_t x, std::int32_t y, std::uint32_t tile_w, std::uint32_t tile_h,
                         std::span<const std::uint32_t> colours);
  void copy_from(const Surface& other);
  std::optional<Surface> rect_surface(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) const;
  void brighten(std::uint32_t percent);
  std::optional<std::uint32_t> pixel(std::uint32_t x, std::uint32_t y) const;
  // (x0, y0, x1, y1) of the region fill_rect and friends work in.
  std::array<std::int32_t, 4> draw_bounds() const;

  // Grows the dirty box by columns [x0, x1) of rows [y0, y1) (all non-empty).
  void grow_dirty(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
  // Whether (x, y) passes the clip (always true without a clip).
  bool in_clip(std::int64_t x, std::int64_t y) const;

  bool operator==(const Surface&) const = default;

 private:
  template <bool Premultiplied>
  std::size_t span(std::uint32_t y, std::uint32_t x, std::span<const std::uint32_t> colours);
  template <bool Premultiplied>
  bool blend_one(std::uint32_t x, std::uint32_t y, std::uint32_t colour);
};

// The box of pixels where two surfaces of one size differ, or none.
std::optional<Rect> diff_bounds(const Surface& a, const Surface& b);

// The straight-alpha "over" of colour s onto the pixel at p (4 bytes); false
// when alpha is 0 (nothing written).
bool blend_straight_px(std::uint8_t* p, std::uint32_t s);
// The premultiplied "over"; false when alpha is 0.
bool blend_premultiplied_px(std::uint8_t* p, std::uint32_t s);

}  // namespace rw_render::hud
