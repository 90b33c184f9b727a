#include "rw/render/host/hud.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rw/core/text.hpp"

namespace rw_render::hud {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t clamped_end(std::int32_t start, std::uint32_t extent) {
  const std::int64_t end = std::int64_t{start} + std::min<std::int64_t>(extent, kI32Max);
  return static_cast<std::int32_t>(std::min(end, kI32Max));
}

// x / 255 rounded to nearest, capped at 255.
inline std::uint32_t div255(std::uint32_t x) { return std::min<std::uint32_t>((x + 127) / 255, 255); }

}  // namespace

std::int32_t Rect::end_x() const { return clamped_end(x, w); }
std::int32_t Rect::end_y() const { return clamped_end(y, h); }

namespace {

// The shared ends of both blends: alpha 0 writes nothing, 255 replaces.
template <typename Mix>
bool blend_px(std::uint8_t* p, std::uint32_t s, Mix mix) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return false;
  if (a == 255)
    std::memcpy(p, &s, 4);
  else
    mix(p, s, a, 255 - a);
  return true;
}

}  // namespace

bool blend_straight_px(std::uint8_t* p, std::uint32_t s) {
  return blend_px(p, s, [](std::uint8_t* d, std::uint32_t c, std::uint32_t a, std::uint32_t i) {
    for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(div255(d[k] * i + ((c >> (8 * k)) & 0xFF) * a));
    d[3] = static_cast<std::uint8_t>(div255(d[3] * i + 255 * a));
  });
}

bool blend_premultiplied_px(std::uint8_t* p, std::uint32_t s) {
  return blend_px(p, s, [](std::uint8_t* d, std::uint32_t c, std::uint32_t, std::uint32_t i) {
    for (int k = 0; k < 4; ++k)
      d[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>(((c >> (8 * k)) & 0xFF) + (d[k] * i + 127) / 255, 255));
  });
}

rw_core::Result<Surface> Surface::make(std::uint32_t width, std::uint32_t height) {
  using rw_core::Error;
  using rw_core::ErrorKind;
  if (width == 0 || height == 0) return Error(ErrorKind::Schema, "a UI surface needs a non-zero width and height");
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxPixels)
    return Error(ErrorKind::Limit, rw_core::cat("a ", width, "x", height, " surface exceeds the ", kMaxPixels,
                                                "-pixel bound"));
  Surface s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<std::size_t>(count) * 4, 0);
  return s;
}

std::array<std::int32_t, 4> Surface::draw_bounds() const {
  std::array<std::int32_t, 4> r{0, 0, static_cast<std::int32_t>(std::min<std::int64_t>(width, kI32Max)),
                                static_cast<std::int32_t>(std::min<std::int64_t>(height, kI32Max))};
  if (clip && !track_dirty) {
    r[0] = std::max(clip->x, 0);
    r[1] = std::max(clip->y, 0);
    r[2] = std::min(r[2], clip->end_x());
    r[3] = std::min(r[3], clip->end_y());
  }
  return r;
}

void Surface::grow_dirty(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  if (!dirty) {
    dirty = DirtyBox{x0, y0, x1, y1};
    return;
  }
  dirty->x0 = std::min(dirty->x0, x0);
  dirty->y0 = std::min(dirty->y0, y0);
  dirty->x1 = std::max(dirty->x1, x1);
  dirty->y1 = std::max(dirty->y1, y1);
}

bool Surface::in_clip(std::int64_t x, std::int64_t y) const {
  if (!clip) return true;
  return x >= clip->x && y >= clip->y && x < clip->end_x() && y < clip->end_y();
}

void Surface::fill(std::uint32_t colour) {
  if (!clip && !track_dirty) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &colour, 4);
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::memcpy(&pixels[i], bytes, 4);
    return;
  }
  fill_rect(Rect{0, 0, width, height}, colour);
}

namespace {

// The draw region cut by a rectangle; empty when x1 ≤ x0 or y1 ≤ y0.
std::array<std::int32_t, 4> target_box(const std::array<std::int32_t, 4>& region, const Rect& r) {
  return {std::max(region[0], r.x), std::max(region[1], r.y), std::min(region[2], r.end_x()),
          std::min(region[3], r.end_y())};
}

bool box_empty(const std::array<std::int32_t, 4>& b) { return b[2] <= b[0] || b[3] <= b[1]; }

}  // namespace

void Surface::fill_rect(const Rect& r, std::uint32_t colour) {
  auto box = target_box(draw_bounds(), r);
  if (box_empty(box)) return;
  const std::uint32_t alpha = colour >> 24;
  if (track_dirty) {
    // Every position of the box lies inside the surface; it grows the box
    // whether or not the clip lets the pixel through.
    grow_dirty(static_cast<std::uint32_t>(box[0]), static_cast<std::uint32_t>(box[1]),
               static_cast<std::uint32_t>(box[2]), static_cast<std::uint32_t>(box[3]));
    if (clip) {
      box[0] = std::max(box[0], clip->x);
      box[1] = std::max(box[1], clip->y);
      box[2] = std::min(box[2], clip->end_x());
      box[3] = std::min(box[3], clip->end_y());
      if (box_empty(box)) return;
    }
  }
  if (alpha == 0) return;
  for (std::int32_t y = box[1]; y < box[3]; ++y) {
    const std::size_t row = (std::size_t(y) * width + std::size_t(box[0])) * 4;
    const std::size_t end = row + std::size_t(box[2] - box[0]) * 4;
    if (end > pixels.size()) continue;
    for (std::size_t o = row; o < end; o += 4) blend_straight_px(&pixels[o], colour);
  }
}

void Surface::clear_rect(const Rect& r) {
  const auto box = target_box(draw_bounds(), r);
  if (box_empty(box)) return;
  for (std::int32_t y = box[1]; y < box[3]; ++y) {
    const std::size_t row = (std::size_t(y) * width + std::size_t(box[0])) * 4;
    const std::size_t n = std::size_t(box[2] - box[0]) * 4;
    if (row + n > pixels.size()) continue;
    std::memset(&pixels[row], 0, n);
  }
}

template <bool Premultiplied>
bool Surface::blend_one(std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
  if (x >= width || y >= height) return false;
  if (track_dirty) grow_dirty(x, y, x + 1, y + 1);
  if (!in_clip(x, y)) return false;
  const std::size_t o = (std::size_t(y) * width + x) * 4;
  if (o + 4 > pixels.size()) return false;
  return Premultiplied ? blend_premultiplied_px(&pixels[o], colour) : blend_straight_px(&pixels[o], colour);
}

bool Surface::blend(std::uint32_t x, std::uint32_t y, std::uint32_t colour) { return blend_one<false>(x, y, colour); }
bool Surface::blend_premultiplied(std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
  return blend_one<true>(x, y, colour);
}

template <bool Premultiplied>
std::size_t Surface::span(std::uint32_t y, std::uint32_t x, std::span<const std::uint32_t> colours) {
  if (colours.empty() || y >= height || x >= width) return 0;
  const std::size_t n = std::min<std::size_t>(colours.size(), width - x);
  if (track_dirty) grow_dirty(x, y, static_cast<std::uint32_t>(x + n), y + 1);
  std::size_t skip = 0;
  std::size_t end = n;
  if (clip) {
    if (std::int64_t{y} < std::max(clip->y, 0) || std::int64_t{y} >= clip->end_y()) return 0;
    const std::int64_t left = std::int64_t{std::max(clip->x, 0)} - x;
    const std::int64_t right = std::int64_t{clip->end_x()} - x;
    skip = static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, std::int64_t(n)));
    end = static_cast<std::size_t>(std::clamp<std::int64_t>(right, 0, std::int64_t(n)));
    if (end <= skip) return 0;
  }
  const std::size_t first = (std::size_t(y) * width + x + skip) * 4;
  if (first + (end - skip) * 4 > pixels.size()) return 0;
  std::size_t written = 0;
  for (std::size_t k = skip; k < end; ++k) {
    std::uint8_t* p = &pixels[first + (k - skip) * 4];
    written += Premultiplied ? blend_premultiplied_px(p, colours[k]) : blend_straight_px(p, colours[k]);
  }
  return written;
}

std::size_t Surface::blend_straight_span(std::uint32_t y, std::uint32_t x, std::span<const std::uint32_t> colours) {
  return span<false>(y, x, colours);
}

std::size_t Surface::blend_premultiplied_span(std::uint32_t y, std::uint32_t x,
                                              std::span<const std::uint32_t> colours) {
  return span<true>(y, x, colours);
}

std::size_t Surface::blend_texels(std::span<const Texel> texels) {
  std::size_t total = 0;
  std::vector<std::uint32_t> run;
  std::size_t i = 0;
  while (i < texels.size()) {
    std::size_t j = i + 1;
    while (j < texels.size() && texels[j].y == texels[i].y &&
           std::uint64_t{texels[j].x} == std::uint64_t{texels[j - 1].x} + 1)
      ++j;
    run.clear();
    for (std::size_t k = i; k < j; ++k) run.push_back(texels[k].colour);
    total += span<false>(texels[i].y, texels[i].x, run);
    i = j;
  }
  return total;
}

std::size_t Surface::blend_tile(std::int32_t x, std::int32_t y, std::uint32_t tile_w, std::uint32_t tile_h,
                                std::span<const std::uint32_t> colours) {
  const std::uint64_t count = std::uint64_t{tile_w} * tile_h;
  if (count == 0 || count > colours.size()) return 0;
  const std::int64_t c0 = std::max<std::int64_t>(x, 0);
  const std::int64_t c1 = std::min<std::int64_t>(std::int64_t{x} + tile_w, width);
  if (c1 <= c0) return 0;
  std::int64_t k0 = c0, k1 = c1, r0 = 0, r1 = height;
  if (clip) {
    k0 = std::max<std::int64_t>(k0, std::max(clip->x, 0));
    k1 = std::min<std::int64_t>(k1, clip->end_x());
    r0 = std::max(clip->y, 0);
    r1 = clip->end_y();
  }
  std::size_t written = 0;
  for (std::uint32_t r = 0; r < tile_h; ++r) {
    const std::int64_t sy = std::int64_t{y} + r;
    if (sy < 0 || sy >= height) continue;
    if (track_dirty)
      grow_dirty(static_cast<std::uint32_t>(c0), static_cast<std::uint32_t>(sy), static_cast<std::uint32_t>(c1),
                 static_cast<std::uint32_t>(sy + 1));
    if (sy < r0 || sy >= r1 || k1 <= k0) continue;
    const std::size_t row = std::size_t(sy) * width;
    if ((row + std::size_t(k1)) * 4 > pixels.size()) continue;
    for (std::int64_t col = k0; col < k1; ++col) {
      const std::uint32_t c = colours[std::size_t(r) * tile_w + std::size_t(col - x)];
      written += blend_straight_px(&pixels[(row + std::size_t(col)) * 4], c);
    }
  }
  return written;
}

void Surface::copy_from(const Surface& other) {
  if (other.width != width || other.height != height) return;
  const auto box = draw_bounds();
  if (box_empty(box)) return;
  for (std::int32_t y = box[1]; y < box[3]; ++y) {
    const std::size_t row = (std::size_t(y) * width + std::size_t(box[0])) * 4;
    const std::size_t n = std::size_t(box[2] - box[0]) * 4;
    if (row + n > pixels.size() || row + n > other.pixels.size()) continue;
    std::memcpy(&pixels[row], &other.pixels[row], n);
  }
}

std::optional<Surface> Surface::rect_surface(std::int32_t x, std::int32_t y, std::uint32_t w,
                                             std::uint32_t h) const {
  if (w == 0 || h == 0) return std::nullopt;
  auto made = Surface::make(w, h);
  if (!made) return std::nullopt;
  Surface out = std::move(made).value();
  if (y < 0) return out;
  const std::size_t x0 = static_cast<std::size_t>(std::max(x, 0));
  for (std::uint32_t r = 0; r < h; ++r) {
    const std::uint64_t sy = std::uint64_t(y) + r;
    if (sy >= height) break;
    const std::size_t from = (std::size_t(sy) * width + x0) * 4;
    const std::size_t n = std::size_t(w) * 4;
    if (from + n > pixels.size()) continue;
    std::memcpy(&out.pixels[std::size_t(r) * n], &pixels[from], n);
  }
  return out;
}

void Surface::brighten(std::uint32_t percent) {
  const auto box = draw_bounds();
  if (box_empty(box)) return;
  const std::uint64_t factor = 100 + std::uint64_t{percent};
  for (std::int32_t y = box[1]; y < box[3]; ++y) {
    const std::size_t row = (std::size_t(y) * width + std::size_t(box[0])) * 4;
    const std::size_t end = row + std::size_t(box[2] - box[0]) * 4;
    if (end > pixels.size()) continue;
    for (std::size_t o = row; o < end; o += 4) {
      const std::uint8_t a = pixels[o + 3];
      for (int c = 0; c < 3; ++c) {
        const std::uint64_t product = pixels[o + c] * factor;
        pixels[o + c] = product >= 25'600 ? a : static_cast<std::uint8_t>(std::min<std::uint64_t>(product / 100, a));
      }
    }
  }
}

std::optional<std::uint32_t> Surface::pixel(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height) return std::nullopt;
  const std::size_t o = (std::size_t(y) * width + x) * 4;
  if (o + 4 > pixels.size()) return std::nullopt;
  std::uint32_t v;
  std::memcpy(&v, &pixels[o], 4);
  return v;
}

std::optional<Rect> diff_bounds(const Surface& a, const Surface& b) {
  if (a.width == 0 || a.width != b.width || a.height != b.height) return std::nullopt;
  const std::size_t stride = std::size_t(a.width) * 4;
  std::uint32_t x0 = a.width, x1 = 0, y0 = a.height, y1 = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    const std::size_t row = y * stride;
    if (row + stride > a.pixels.size() || row + stride > b.pixels.size()) break;
    if (std::memcmp(&a.pixels[row], &b.pixels[row], stride) == 0) continue;
    std::uint32_t first = 0;
    while (std::memcmp(&a.pixels[row + first * 4], &b.pixels[row + first * 4], 4) == 0) ++first;
    std::uint32_t last = a.width - 1;
    while (std::memcmp(&a.pixels[row + last * 4], &b.pixels[row + last * 4], 4) == 0) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    if (!any) y0 = y;
    y1 = y;
    any = true;
  }
  if (!any) return std::nullopt;
  return Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace rw_render::hud
