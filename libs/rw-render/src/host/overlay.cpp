#include "rw/render/host/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "rw/render/host/font.hpp"
#include "rw/render/host/hud.hpp"
#include "rw/render/host/layers.hpp"
#include "util/boxes.hpp"
#include "util/math.hpp"

namespace rw_render::marks {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::vector<Spare>& pool() {
  thread_local std::vector<Spare> spares;
  return spares;
}

bool& counted_lines() {
  thread_local bool on = true;
  return on;
}

std::vector<std::uint16_t>& counts() {
  thread_local std::vector<std::uint16_t> c;
  return c;
}

// ⌊x·y/255⌋ for 8-bit values.
inline std::uint32_t mul8(std::uint32_t x, std::uint32_t y) { return (x * y * 257 + 257) >> 16; }

// Source over of a straight colour at opacity s onto a premultiplied pixel.
inline void source_over(std::uint8_t* p, std::uint32_t rgb, std::uint32_t s) {
  const std::uint32_t i = 255 - s;
  for (int c = 0; c < 3; ++c)
    p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, mul8((rgb >> (8 * c)) & 0xFF, s) + mul8(p[c], i)));
  p[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, s + mul8(p[3], i)));
}

// Tables of k blends of one colour at one opacity, per channel, built up to
// the largest k asked for (at most kMaxPower; beyond it single blends follow
// until the pixel stops changing).
class BlendPowers {
 public:
  static constexpr std::size_t kMaxPower = 64;
  using Table = std::array<std::array<std::uint8_t, 256>, 4>;

  BlendPowers(std::uint32_t rgb, std::uint32_t s) {
    Table one;
    for (int c = 0; c < 4; ++c)
      for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t src = c < 3 ? mul8((rgb >> (8 * c)) & 0xFF, s) : s;
        one[c][v] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, src + mul8(v, 255 - s)));
      }
    powers_.push_back(one);
  }

  void apply(std::uint8_t* p, std::size_t k) {
    const Table& t = power(std::min(k, kMaxPower));
    for (int c = 0; c < 4; ++c) p[c] = t[c][p[c]];
    const Table& one = powers_.front();
    for (std::size_t n = kMaxPower; n < k; ++n) {
      bool changed = false;
      for (int c = 0; c < 4; ++c) {
        changed |= one[c][p[c]] != p[c];
        p[c] = one[c][p[c]];
      }
      if (!changed) break;
    }
  }

 private:
  const Table& power(std::size_t k) {
    while (powers_.size() < k) {
      const Table& last = powers_.back();
      Table next;
      for (int c = 0; c < 4; ++c)
        for (std::size_t v = 0; v < 256; ++v) next[c][v] = powers_.front()[c][last[c][v]];
      powers_.push_back(next);
    }
    return powers_[k - 1];
  }

  std::vector<Table> powers_;
};

std::int64_t sat_i32(std::int64_t v) { return std::clamp(v, kI32Min, kI32Max); }

// Nearest integer, halves away from zero, saturating; NaN gives 0.
std::int32_t round_i32(double v) { return util::saturate_cast<std::int32_t>(std::round(v)); }

constexpr double kMaxStamps = 1 << 26;

std::size_t buffer_bytes(std::uint32_t w, std::uint32_t h) { return std::size_t(w) * h * 4; }

}  // namespace

std::size_t spare_count() { return pool().size(); }

void set_counted_lines(bool on) { counted_lines() = on; }

Overlay::Overlay(std::uint32_t width, std::uint32_t height)
    : width_(std::max<std::uint32_t>(width, 1)), height_(std::max<std::uint32_t>(height, 1)) {
  auto& spares = pool();
  const auto it = std::find_if(spares.begin(), spares.end(),
                               [&](const Spare& s) { return s.width == width_ && s.height == height_; });
  if (it == spares.end()) {
    spares.clear();
    pixels_.assign(buffer_bytes(width_, height_), 0);
    return;
  }
  Spare spare = std::move(*it);
  spares.erase(it);
  if (spare.pixels.size() != buffer_bytes(width_, height_)) {
    pixels_.assign(buffer_bytes(width_, height_), 0);
    return;
  }
  pixels_ = std::move(spare.pixels);
  for (const Box& b : spare.dirty) {
    const std::uint32_t x1 = std::min(b.x1, width_);
    const std::uint32_t y1 = std::min(b.y1, height_);
    if (b.x0 > x1) continue;
    for (std::uint32_t y = b.y0; y < y1; ++y)
      std::memset(&pixels_[(std::size_t(y) * width_ + b.x0) * 4], 0, std::size_t(x1 - b.x0) * 4);
  }
}

void Overlay::release() {
  if (pixels_.size() == buffer_bytes(width_, height_) && !dirty_.empty()) {
    auto& spares = pool();
    if (spares.size() < kMaxSpares) spares.push_back(Spare{std::move(pixels_), merged_dirty(dirty_), width_, height_});
  }
  pixels_ = {};
  dirty_ = {};
}

Overlay::~Overlay() { release(); }

Overlay::Overlay(Overlay&& other) noexcept
    : pixels_(std::move(other.pixels_)), dirty_(std::move(other.dirty_)), width_(other.width_), height_(other.height_) {
  other.pixels_.clear();
  other.dirty_.clear();
}

Overlay& Overlay::operator=(Overlay&& other) noexcept {
  if (this != &other) {
    release();
    pixels_ = std::move(other.pixels_);
    dirty_ = std::move(other.dirty_);
    width_ = other.width_;
    height_ = other.height_;
    other.pixels_.clear();
    other.dirty_.clear();
  }
  return *this;
}

void recycle_layer(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                   std::vector<Box> dirty) {
  auto& spares = pool();
  if (!dirty.empty() && spares.size() < kMaxSpares)
    spares.push_back(Spare{std::move(pixels), std::move(dirty), width, height});
}

std::vector<Box> merged_dirty(const std::vector<Box>& rects) {
  std::vector<Box> out;
  out.reserve(std::min(rects.size(), kMaxMergedBoxes));
  for (const Box& r : rects)
    if (r.x0 < r.x1 && r.y0 < r.y1) util::add_merged(out, r);
  util::collapse_over(out, kMaxMergedBoxes);
  return out;
}

void Overlay::record(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (x0 < x1 && y0 < y1)
    dirty_.push_back(Box{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                         static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1)});
}

void Overlay::paint(std::size_t offset, std::uint32_t rgb, std::uint8_t alpha) {
  std::uint8_t* p = &pixels_[offset];
  if (alpha == 255) {
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
    p[3] = 255;
  } else {
    source_over(p, rgb, alpha);
  }
}

void Overlay::fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rgb,
                        std::uint8_t alpha) {
  const std::int64_t xe = sat_i32(std::int64_t{x} + w), ye = sat_i32(std::int64_t{y} + h);
  const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::max<std::int64_t>(xe, 0), width_);
  const std::int64_t y1 = std::min<std::int64_t>(std::max<std::int64_t>(ye, 0), height_);
  record(x0, y0, x1, y1);
  if (alpha == 0 || h <= 0) return;
  const std::int64_t last_col = std::min<std::int64_t>(xe - 1, std::int64_t{width_} - 1);
  for (std::int64_t row = y0; row < y1; ++row)
    for (std::int64_t col = x0; col <= last_col; ++col) paint((std::size_t(row) * width_ + col) * 4, rgb, alpha);
}

void Overlay::fill_quad(const std::array<Point, 4>& corners, std::uint32_t rgb, std::uint8_t alpha) {
  float ymin = corners[0].second, ymax = corners[0].second;
  for (const auto& c : corners) {
    ymin = std::fmin(ymin, c.second);
    ymax = std::fmax(ymax, c.second);
  }
  // Rows outside the picture neither draw nor record.
  const std::int64_t first = std::max<std::int64_t>(util::saturate_cast<std::int64_t>(std::ceil(ymin)), 0);
  const std::int64_t last =
      std::min<std::int64_t>(util::saturate_cast<std::int64_t>(std::floor(ymax)), std::int64_t{height_} - 1);
  for (std::int64_t i = first; i <= last; ++i) {
    const float v = static_cast<float>(i) + 0.5f;
    float xmin = std::numeric_limits<float>::infinity(), xmax = -std::numeric_limits<float>::infinity();
    for (int e = 0; e < 4; ++e) {
      const auto [xa, ya] = corners[e];
      const auto [xb, yb] = corners[(e + 1) % 4];
      if (!(std::fmin(ya, yb) <= v && v <= std::fmax(ya, yb))) continue;
      const float t = std::fabs(yb - ya) < 1e-6f ? 0.0f : (v - ya) / (yb - ya);
      const float xv = xa + (xb - xa) * t;
      xmin = std::fmin(xmin, xv);
      xmax = std::fmax(xmax, xv);
    }
    if (std::isfinite(xmin) && std::isfinite(xmax) && xmax > xmin)
      fill_rect(round_i32(xmin), static_cast<std::int32_t>(i), std::max(round_i32(xmax - xmin), 1), 1, rgb, alpha);
  }
}

namespace {

// One stamp row: the columns [x0, x1] of a picture row.
struct StampRow {
  std::uint32_t y;
  std::uint32_t x0;
  std::uint32_t x1;
};

}  // namespace

void Overlay::line(std::uint32_t rgb, std::uint8_t alpha, float x0, float y0, float x1, float y1, float width) {
  const float hw = std::fmax(width / 2.0f, 0.5f);
  {
    const auto lo = [](float v) -> std::int64_t { return util::saturate_cast<std::int32_t>(std::floor(v)); };
    const auto hi = [](float v) -> std::int64_t { return util::saturate_cast<std::int32_t>(std::ceil(v)); };
    const std::int64_t bx0 = std::max<std::int64_t>(lo(std::fmin(x0, x1) - hw), 0);
    const std::int64_t bx1 = std::min<std::int64_t>(hi(std::fmax(x0, x1) + hw) + 1, width_);
    const std::int64_t by0 = std::max<std::int64_t>(lo(std::fmin(y0, y1) - hw), 0);
    const std::int64_t by1 = std::min<std::int64_t>(hi(std::fmax(y0, y1) + hw) + 1, height_);
    record(bx0, by0, bx1, by1);
  }
  if (alpha == 0) return;
  // A brush that is not finite has no disc rows worth stamping.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(hw))
    return;

  // Clip the segment to the picture grown by the brush.
  const double m = double{hw} + 2.0;
  const double dx = double{x1} - x0, dy = double{y1} - y0;
  double t0 = 0.0, t1 = 1.0;
  const auto clip = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double r = q / p;
    if (p < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!clip(-dx, double{x0} + m) || !clip(dx, static_cast<double>(width_) + m - x0) || !clip(-dy, double{y0} + m) ||
      !clip(dy, static_cast<double>(height_) + m - y0) || t1 < t0)
    return;

  const float length = std::hypot(x1 - x0, y1 - y0);
  const double n = std::max(std::ceil(double{length}), 1.0);
  const double first = std::max(std::floor(t0 * n) - 2.0, 0.0);
  const double last = std::min(std::ceil(t1 * n) + 2.0, n);
  const float nf = static_cast<float>(n);

  // Stamp centres, and the range of disc rows any of them can put inside
  // the picture.
  std::vector<std::pair<std::int64_t, std::int64_t>> centres;
  std::int64_t cy_min = std::numeric_limits<std::int64_t>::max(), cy_max = std::numeric_limits<std::int64_t>::min();
  // Stamps are counted rather than stepped in double, which stops moving
  // past 2^53; a brush so wide that it needs more stamps than any picture
  // has pixels draws nothing.
  if (last < first || last - first > kMaxStamps) return;
  const auto stamp_count = static_cast<std::uint64_t>(last - first) + 1;
  for (std::uint64_t k = 0; k < stamp_count; ++k) {
    const float f = static_cast<float>(first + static_cast<double>(k)) / nf;
    const std::int64_t cx = round_i32(x0 + (x1 - x0) * f);
    const std::int64_t cy = round_i32(y0 + (y1 - y0) * f);
    centres.emplace_back(cx, cy);
    cy_min = std::min(cy_min, cy);
    cy_max = std::max(cy_max, cy);
  }
  if (centres.empty()) return;
  const std::int64_t dy_first = std::max(util::saturate_cast<std::int64_t>(std::floor(-hw)), -cy_max);
  const std::int64_t dy_last =
      std::min(util::saturate_cast<std::int64_t>(std::ceil(hw)), std::int64_t{height_} - 1 - cy_min);
  std::vector<std::pair<std::int64_t, std::int64_t>> disc;  // (dy, half span)
  for (std::int64_t d = dy_first; d <= dy_last; ++d) {
    const float q = hw * hw + 0.5f - static_cast<float>(d) * static_cast<float>(d);
    if (q >= 0.0f) disc.emplace_back(d, util::saturate_cast<std::int64_t>(std::floor(std::sqrt(q))));
  }

  const auto for_each_row = [&](auto&& f) {
    for (const auto& [cx, cy] : centres)
      for (const auto& [d, s] : disc) {
        const std::int64_t row = cy + d;
        if (row < 0 || row >= height_) continue;
        const std::int64_t a = std::max<std::int64_t>(cx - s, 0);
        const std::int64_t b = std::min<std::int64_t>(cx + s, std::int64_t{width_} - 1);
        if (a > b) continue;
        f(StampRow{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
      }
  };

  if (alpha == 255) {
    for_each_row([&](const StampRow& r) {
      for (std::uint32_t x = r.x0; x <= r.x1; ++x) paint((std::size_t(r.y) * width_ + x) * 4, rgb, 255);
    });
    return;
  }

  // The box of all stamp rows, clamped to the picture.
  std::uint32_t bx0 = width_, bx1 = 0, by0 = height_, by1 = 0;
  bool any = false;
  for_each_row([&](const StampRow& r) {
    bx0 = std::min(bx0, r.x0);
    bx1 = std::max(bx1, r.x1);
    by0 = std::min(by0, r.y);
    by1 = std::max(by1, r.y);
    any = true;
  });
  if (!any) return;
  const std::size_t cols = std::size_t(bx1 - bx0) + 1;
  const std::size_t rows = std::size_t(by1 - by0) + 1;
  if ((cols + 1) * rows > kMaxCounters || !counted_lines()) {
    for_each_row([&](const StampRow& r) {
      for (std::uint32_t x = r.x0; x <= r.x1; ++x) source_over(&pixels_[(std::size_t(r.y) * width_ + x) * 4], rgb, alpha);
    });
    return;
  }
  // A difference buffer: +1 at each stamp row's first column, −1 one past
  // its last; a running sum then gives how many stamps cover each pixel.
  // Each row is scanned only between its first and last marked counter.
  auto& c = counts();
  if (c.size() < (cols + 1) * rows) c.resize((cols + 1) * rows, 0);
  std::vector<std::pair<std::size_t, std::size_t>> span(rows, {cols + 1, 0});
  for_each_row([&](const StampRow& r) {
    const std::size_t j = r.y - by0, base = j * (cols + 1);
    const std::size_t a = r.x0 - bx0, b = std::size_t(r.x1 - bx0) + 1;
    c[base + a] = static_cast<std::uint16_t>(c[base + a] + 1);
    c[base + b] = static_cast<std::uint16_t>(c[base + b] - 1);
    span[j] = {std::min(span[j].first, a), std::max(span[j].second, b)};
  });
  // A pixel covered k times takes k blends of one colour; each channel's
  // blend depends on that channel alone, so k blends are one lookup in the
  // k-th power of the one-blend table (a fixed point stays put, which is the
  // early stop of blending one at a time).
  BlendPowers powers(rgb, alpha);
  for (std::size_t j = 0; j < rows; ++j) {
    std::uint16_t k = 0;
    const std::size_t base = j * (cols + 1);
    for (std::size_t i = span[j].first; i <= span[j].second && i <= cols; ++i) {
      k = static_cast<std::uint16_t>(k + c[base + i]);
      c[base + i] = 0;
      if (i == cols || k == 0) continue;
      powers.apply(&pixels_[((by0 + j) * width_ + bx0 + i) * 4], k);
    }
  }
}

void Overlay::draw_face_text(const font::FontAtlas& font, std::string_view text, std::uint32_t rgb,
                             std::uint8_t alpha, float cx, float cy) {
  const std::uint32_t tw = font.table.measure_str(text).width;
  const std::uint32_t th = font.table.ink_height;
  const std::int64_t left = round_i32(cx - static_cast<float>(tw) * 0.5f);
  const std::int64_t top = round_i32(cy - static_cast<float>(th) * 0.5f);
  record(std::max<std::int64_t>(left - 2, 0), std::max<std::int64_t>(top - 2, 0),
         std::min<std::int64_t>(std::max<std::int64_t>(left + tw + 3, 0), width_),
         std::min<std::int64_t>(std::max<std::int64_t>(top + th + 3, 0), height_));
  const std::uint64_t sw = std::uint64_t{tw} + 4, sh = std::uint64_t{th} + 4;
  if (sw > std::numeric_limits<std::uint32_t>::max()) return;
  auto made = hud::Surface::make(static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh));
  if (!made) return;
  hud::Surface scratch = std::move(made).value();
  if (font.under) font.draw_pass(scratch, 2, 2, text, *font.under, std::nullopt);
  font.draw_pass(scratch, 2, 2, text, font.sheet, 0xFFFFFFu);

  const auto pass = [&](std::int64_t shift, std::uint32_t colour, std::uint32_t divisor) {
    for (std::uint32_t j = 0; j < scratch.height; ++j) {
      const std::int64_t oy = top + shift + j;
      if (oy < 0 || oy >= height_) continue;
      for (std::uint32_t i = 0; i < scratch.width; ++i) {
        const std::int64_t ox = left + shift + i;
        if (ox < 0 || ox >= width_) continue;
        const std::uint32_t coverage = scratch.pixels[(std::size_t(j) * scratch.width + i) * 4];
        const std::uint32_t s = alpha * coverage / divisor;
        if (s >= 1) source_over(&pixels_[(std::size_t(oy) * width_ + std::size_t(ox)) * 4], colour, s);
      }
    }
  };
  pass(-1, 0, 510);
  pass(-2, rgb, 255);
}

void Overlay::text_left(const font::FontAtlas& font, std::string_view text, std::int32_t x, std::int32_t y,
                        std::uint32_t rgb) {
  const std::uint32_t tw = font.table.measure_str(text).width;
  const float cx = static_cast<float>(std::int64_t{x} + tw / 2);
  draw_face_text(font, text, rgb, 255, cx, static_cast<float>(y));
}

void Overlay::over(Frame& frame) const {
  if (frame.width != width_ || frame.height != height_) return;
  const std::size_t n = std::min(frame.pixels.size(), pixels_.size()) / 4;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint8_t* o = &pixels_[k * 4];
    std::uint8_t* t = &frame.pixels[k * 4];
    const std::uint32_t inv = 255 - o[3];
    for (int c = 0; c < 3; ++c) t[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, mul8(t[c], inv) + o[c]));
  }
}

Frame Overlay::into_frame() && {
  Frame f{std::move(pixels_), width_, height_};
  pixels_.clear();
  dirty_.clear();
  return f;
}

std::optional<ui_window::MarksLayer> Overlay::into_layer() && {
  if (dirty_.empty()) return std::nullopt;
  std::optional<Box> area;
  for (const Box& b : dirty_)
    if (b.x0 < b.x1 && b.y0 < b.y1) area = area ? util::box_union(*area, b) : b;
  const Box a = area.value_or(Box{0, 0, width_, height_});
  auto picture = std::make_shared<Frame>(Frame{std::move(pixels_), width_, height_});
  std::vector<Box> merged = merged_dirty(dirty_);
  pixels_.clear();
  dirty_.clear();
  return ui_window::MarksLayer(std::move(merged), std::move(picture),
                               hud::Rect{static_cast<std::int32_t>(a.x0), static_cast<std::int32_t>(a.y0),
                                         a.x1 - a.x0, a.y1 - a.y0},
                               width_, height_, false);
}

}  // namespace rw_render::marks
