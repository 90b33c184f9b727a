#include "rw/render/host/marks.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "rw/config/schema.hpp"
#include "rw/config/resolve.hpp"
#include "rw/render/camera/view.hpp"
#include "rw/render/host/font.hpp"
#include "rw/render/host/overlay.hpp"
#include "util/math.hpp"

namespace rw_render::marks {

using math::Vec3;

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

constexpr std::array<std::uint32_t, 7> kRing{rgb(30, 255, 29),  rgb(32, 198, 32),  rgb(255, 43, 43),
                                             rgb(196, 33, 33),  rgb(40, 131, 255), rgb(33, 103, 198),
                                             rgb(206, 190, 122)};
constexpr std::array<std::uint32_t, 7> kCell{rgb(120, 196, 140), rgb(120, 196, 140), rgb(212, 112, 104),
                                             rgb(212, 112, 104), rgb(99, 198, 255),  rgb(99, 198, 255),
                                             rgb(206, 190, 122)};
constexpr std::uint32_t kTintAlpha = 179u << 24;

std::size_t index_of(Side s) { return std::min<std::size_t>(static_cast<std::size_t>(s), 6); }

// Nearest integer, halves away from zero, saturating; NaN gives 0.
std::int32_t round_i32(float v) { return util::saturate_cast<std::int32_t>(std::round(v)); }
std::int32_t trunc_i32(float v) { return util::saturate_cast<std::int32_t>(v); }
std::uint32_t channel(float v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

using ScreenPoint = std::pair<float, float>;

// What one draw works with: the view, the picture size and the derived
// focal length and scale.
struct DrawCtx {
  const camera::View& view;
  const camera::HeightGrid& heights;
  Overlay& overlay;
  std::uint32_t w;
  std::uint32_t h;
  float near;
  float focal;
  float scale;

  float depth(const Vec3& p) const { return (p - view.eye).dot(view.forward); }
  float ground(float x, float y) const { return heights.world_height(x, y) + 0.05f; }
  std::optional<ScreenPoint> project(const Vec3& p) const { return view.project(p, w, h); }
};

// One ring's place on screen for the occluder test.
struct RingEntry {
  float sx;
  float screen_radius;
  float depth;
  float r;
};

struct Ring {
  float x, y, r;
  Side side;
  bool hover;
};

std::optional<ScreenOccluder> to_screen(const DrawCtx& f, const Occluder& o) {
  if (!(o.height > 0.0f) || !std::isfinite(o.height)) return std::nullopt;
  const auto base = f.project(o.base);
  if (!base) return std::nullopt;
  ScreenOccluder s;
  s.cx = base->first;
  s.ymax = base->second;
  s.depth = f.depth(o.base);
  s.ymin = base->second;
  for (std::size_t k = 0; k < 12; ++k) {
    const float lo = static_cast<float>(k) / 12.0f, hi = static_cast<float>(k + 1) / 12.0f;
    const Vec3 a = o.base + Vec3{0, 0, o.height * (hi * hi)};
    const Vec3 b = o.base + Vec3{0, 0, o.height * (lo * lo)};
    const Vec3 m = o.base + Vec3{0, 0, o.height * ((lo * lo + hi * hi) / 2.0f)};
    const auto pa = f.project(a), pb = f.project(b), pm = f.project(m);
    const auto pr = f.project(m + f.view.right * o.radii[k]);
    if (!pa || !pb || !pm || !pr) return std::nullopt;
    s.bands[k] = {std::min(pa->second, pb->second), std::max(pa->second, pb->second),
                  std::fabs(pr->first - pm->first)};
    s.ymin = std::min(s.ymin, s.bands[k].y_top);
  }
  return s;
}

Occluder chest_occluder(const DrawCtx& f, const ChestMark& c) {
  Occluder o;
  o.radii.fill(std::max(c.size, 0.02f));
  o.base = Vec3{c.x, c.y, f.ground(c.x, c.y)};
  o.height = c.height;
  return o;
}

std::vector<ScreenOccluder> screen_occluders(const Marks& m, const DrawCtx& f) {
  std::vector<RingEntry> rings;
  const auto add = [&](float x, float y, float r) {
    const Vec3 p{x, y, f.ground(x, y)};
    const auto s = f.project(p);
    if (!s) return;
    const float d = f.depth(p);
    rings.push_back({s->first, f.focal * r / d, d, r});
  };
  for (const Circle& c : m.circles) add(c.x, c.y, c.radius);
  for (const ChestMark& c : m.chests) add(c.x, c.y, c.size * 1.6f);

  std::vector<ScreenOccluder> out;
  if (m.circles.empty() && m.chests.empty()) return out;
  for (const Occluder& o : m.occluders) {
    const auto b = f.project(o.base);
    if (!b) continue;
    const float db = f.depth(o.base);
    float widest = 0.0f;
    for (const float r : o.radii) widest = std::fmax(widest, r);
    const float big_r = widest * f.focal / std::fmax(db - o.height, 0.1f);
    const bool near_ring = std::any_of(rings.begin(), rings.end(), [&](const RingEntry& e) {
      return db + 0.05f < e.depth + e.r + 2.5f && e.screen_radius + big_r + 3.0f >= std::fabs(b->first - e.sx);
    });
    if (!near_ring) continue;
    if (auto s = to_screen(f, o)) out.push_back(*s);
  }
  for (const ChestMark& c : m.chests)
    if (auto s = to_screen(f, chest_occluder(f, c))) out.push_back(*s);
  return out;
}

void draw_cells(const Marks& m, const DrawCtx& f) {
  for (const CellMark& c : m.cells) {
    const std::array<std::pair<float, float>, 4> corners{
        {{c.x - c.half, c.y - c.half}, {c.x + c.half, c.y - c.half}, {c.x + c.half, c.y + c.half},
         {c.x - c.half, c.y + c.half}}};
    std::array<Point, 4> screen{};
    bool all = true;
    for (std::size_t i = 0; i < 4 && all; ++i) {
      const auto [x, y] = corners[i];
      const auto s = f.project(Vec3{x, y, f.ground(x, y)});
      if (s) screen[i] = *s;
      all = s.has_value();
    }
    if (all) f.overlay.fill_quad(screen, cell_colour(c.side), 96);
  }
}

void draw_ring(const Ring& ring, const DrawCtx& f, const std::vector<ScreenOccluder>& occluders) {
  struct P {
    Vec3 world;
    float d;
    std::optional<ScreenPoint> s;
  };
  std::array<P, 41> pts;
  float bx0 = std::numeric_limits<float>::infinity(), bx1 = -bx0, by0 = bx0, by1 = -bx0;
  for (std::size_t i = 0; i <= 40; ++i) {
    const float a = static_cast<float>(i) / 40.0f * util::kTwoPi;
    const float x = ring.x + ring.r * std::cos(a), y = ring.y + ring.r * std::sin(a);
    const Vec3 p{x, y, f.ground(x, y)};
    const float d = f.depth(p);
    pts[i] = {p, d, d >= f.near ? f.project(p) : std::nullopt};
    if (!pts[i].s) continue;
    const auto [sx, sy] = *pts[i].s;
    if (!std::isnan(sx)) bx0 = std::fmin(bx0, sx), bx1 = std::fmax(bx1, sx);
    if (!std::isnan(sy)) by0 = std::fmin(by0, sy), by1 = std::fmax(by1, sy);
  }
  std::vector<ScreenOccluder> near_ones;
  for (const ScreenOccluder& o : occluders) {
    float widest = 0.0f;
    for (const auto& b : o.bands) widest = std::fmax(widest, b.half_width);
    const float w = widest + 1.0f;
    if (bx0 <= o.cx + w && bx1 >= o.cx - w && by0 <= o.ymax + 1.0f && by1 >= o.ymin - 1.0f) near_ones.push_back(o);
  }
  if (!near_ones.empty())
    for (P& p : pts)
      if (p.s && hidden_by(near_ones, p.d, p.s->first, p.s->second)) p.s.reset();

  const std::uint32_t colour = ring_colour(ring.side);
  const std::uint8_t alpha = ring.hover ? 150 : 235;
  const float width = (ring.hover ? 1.2f : 1.8f) * f.scale;
  const auto cut = [&](const P& from, const P& to) -> std::optional<ScreenPoint> {
    const float s = (from.d - f.near) / (from.d - to.d);
    return f.project(from.world + (to.world - from.world) * s);
  };
  for (std::size_t i = 1; i <= 40; ++i) {
    const P& a = pts[i - 1];
    const P& b = pts[i];
    if (a.s && b.s) {
      f.overlay.line(colour, alpha, a.s->first, a.s->second, b.s->first, b.s->second, width);
    } else if (a.s && !b.s && b.d < f.near && a.d - b.d > 0.0f) {
      if (const auto c = cut(a, b)) f.overlay.line(colour, alpha, a.s->first, a.s->second, c->first, c->second, width);
    } else if (b.s && !a.s && a.d < f.near && b.d - a.d > 0.0f) {
      if (const auto c = cut(b, a)) f.overlay.line(colour, alpha, c->first, c->second, b.s->first, b.s->second, width);
    }
  }
}

void draw_bar(const Bar& bar, const DrawCtx& f) {
  const Vec3 p{bar.x, bar.y, bar.z};
  const auto s = f.project(p);
  if (!s) return;
  const auto [sx, sy] = *s;
  const auto side = f.project(p + f.view.right * bar.half_width);
  float hw = side ? std::fabs(side->first - sx) : 20.0f;
  hw = util::clampf(hw, 6.0f * f.scale, 60.0f * f.scale);
  const float th = util::clampf(0.2f * hw, 3.0f, 12.0f * f.scale);
  const std::int32_t x0 = round_i32(sx - hw), y0 = round_i32(sy - th - 2.0f);
  const std::int32_t w = round_i32(2.0f * hw), t = round_i32(th);
  const float frac = util::clamp01(bar.fraction);
  const std::int32_t filled = std::clamp(round_i32(frac * static_cast<float>(w)), 0, std::max(w, 0));
  std::uint32_t fill;
  if (frac < 0.5f) {
    const float u = 2.0f * frac;
    fill = rgb(channel(212.0f - 6.0f * u), channel(112.0f + 78.0f * u), channel(104.0f + 18.0f * u));
  } else {
    const float u = 2.0f * (frac - 0.5f);
    fill = rgb(channel(206.0f - 76.0f * u), channel(190.0f + 2.0f * u), channel(122.0f + 6.0f * u));
  }
  const auto add = [](std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
  };
  const std::uint32_t frame = rgb(10, 10, 10);
  Overlay& o = f.overlay;
  o.fill_rect(add(x0, -1), add(y0, -1), add(w, 2), 1, frame, 200);
  o.fill_rect(add(x0, -1), add(y0, t), add(w, 2), 1, frame, 200);
  o.fill_rect(add(x0, -1), y0, 1, t, frame, 200);
  o.fill_rect(add(x0, filled), y0, add(w, std::int64_t{1} - filled), t, frame, 200);
  o.fill_rect(add(x0, filled), y0, add(w, -std::int64_t{filled}), t, rgb(48, 48, 48), 180);
  o.fill_rect(x0, y0, filled, t, fill, 255);
}

void draw_texts(const Marks& m, const DrawCtx& f, const font::FontAtlas* font) {
  if (font != nullptr)
    for (const FaceText& t : m.face_texts) {
      const float a = util::clamp01(t.age);
      const auto s = f.project(Vec3{t.x, t.y, t.z + 1.6f * a});
      if (!s) continue;
      const float u = util::clamp01(2.0f * (a - 0.5f));
      const float opacity = util::clampf(200.0f * (1.0f - u * u * (3.0f - 2.0f * u)), 0.0f, 255.0f);
      f.overlay.draw_face_text(*font, t.text, rgb(t.colour[0], t.colour[1], t.colour[2]),
                               static_cast<std::uint8_t>(opacity), s->first, s->second);
    }
  if (!m.drag_box) return;
  const DragBox& d = *m.drag_box;
  const float xmin = std::fmin(d.x0, d.x1), xmax = std::fmax(d.x0, d.x1);
  const float ymin = std::fmin(d.y0, d.y1), ymax = std::fmax(d.y0, d.y1);
  f.overlay.fill_rect(trunc_i32(xmin), trunc_i32(ymin), trunc_i32(xmax - xmin), trunc_i32(ymax - ymin),
                      rgb(120, 230, 140), 36);
  const std::uint32_t edge = rgb(150, 255, 170);
  f.overlay.line(edge, 230, xmin, ymin, xmax, ymin, f.scale);
  f.overlay.line(edge, 230, xmax, ymin, xmax, ymax, f.scale);
  f.overlay.line(edge, 230, xmax, ymax, xmin, ymax, f.scale);
  f.overlay.line(edge, 230, xmin, ymax, xmin, ymin, f.scale);
}

}  // namespace

std::uint32_t ring_colour(Side side) { return kRing[index_of(side)]; }
std::uint32_t cell_colour(Side side) { return kCell[index_of(side)]; }
std::vector<TintStop> ground_tint(Side side) { return {{kRing[index_of(side)] | kTintAlpha, 0.0f}}; }

std::uint32_t sample_tint(const std::vector<TintStop>& stops, float x) {
  if (stops.empty()) return 0;
  if (stops.size() == 1 || x <= stops.front().second) return stops.front().first;
  if (x >= stops.back().second) return stops.back().first;
  std::size_t k = 1;
  while (k < stops.size() && !(stops[k].second > x)) ++k;
  if (k == stops.size()) return stops.back().first;
  const auto [c0, p0] = stops[k - 1];
  const auto [c1, p1] = stops[k];
  const float t = p1 - p0 <= 0.0f ? 1.0f : (x - p0) / (p1 - p0);
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const float a = static_cast<float>((c0 >> (8 * c)) & 0xFF), b = static_cast<float>((c1 >> (8 * c)) & 0xFF);
    out |= channel(a + (b - a) * t) << (8 * c);
  }
  return out;
}

bool hidden_by(const std::vector<ScreenOccluder>& occluders, float depth, float x, float y) {
  for (const ScreenOccluder& o : occluders) {
    if (!(depth > o.depth + 0.05f) || y < o.ymin - 1.0f || y > o.ymax + 1.0f) continue;
    for (const ScreenBand& b : o.bands)
      if (y >= b.y_top - 1.0f && y <= b.y_bottom + 1.0f && std::fabs(x - o.cx) <= b.half_width + 1.0f) return true;
  }
  return false;
}

bool Marks::shows(const Bar& bar) const {
  switch (bar_mode) {
    case 0: return true;
    case 1: return bar.fraction < 1.0f;
    case 2: return bars_revealed;
    default: return false;
  }
}

bool Marks::is_empty() const {
  return circles.empty() && cells.empty() && face_texts.empty() && chests.empty() && trails.empty() && !drag_box &&
         std::none_of(bars.begin(), bars.end(), [&](const Bar& b) { return shows(b); });
}

std::vector<trails::GroundRing> Marks::ground_rings() const {
  std::vector<trails::GroundRing> out;
  out.reserve(scene_rings.size());
  for (const SceneRing& r : scene_rings) {
    const std::uint32_t c = sample_tint(ground_tint(r.side), 0.0f);
    out.push_back({r.x, r.y, r.z, r.radius,
                   {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
                    static_cast<std::uint8_t>(c >> 24)},
                   r.lift});
  }
  return out;
}

void Marks::draw(const camera::View& view, const camera::HeightGrid& heights, Overlay& overlay,
                 const font::FontAtlas* font) const {
  (void)draw_timed(view, heights, overlay, font);
}

PhaseTimes Marks::draw_timed(const camera::View& view, const camera::HeightGrid& heights, Overlay& overlay,
                             const font::FontAtlas* font) const {
  const std::uint32_t w = overlay.width(), h = overlay.height();
  const float near = std::fmax(rw_config::f32(rw_config::keys::camera::near), 0.001f);
  const float focal = static_cast<float>(w) / (2.0f * std::tan(camera::horizontal_half_fov(w, h)));
  const float scale = std::fmax(static_cast<float>(h) / 540.0f, 1.0f);
  const DrawCtx f{view, heights, overlay, w, h, near, focal, scale};

  PhaseTimes times{};
  auto mark = std::chrono::steady_clock::now();
  const auto lap = [&](std::size_t phase) {
    const auto now = std::chrono::steady_clock::now();
    times[phase] = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
  };

  const std::vector<ScreenOccluder> occluders = screen_occluders(*this, f);
  lap(0);
  draw_cells(*this, f);
  lap(1);
  trails::draw(trails, view, heights, overlay, font);
  lap(2);
  for (const Circle& c : circles) draw_ring({c.x, c.y, c.radius, c.side, c.hover}, f, occluders);
  for (const ChestMark& c : chests)
    draw_ring({c.x, c.y, c.size * 1.6f, c.openable ? Side::Own : Side::Hostile, true}, f, occluders);
  lap(3);
  for (const Bar& b : bars)
    if (shows(b)) draw_bar(b, f);
  lap(4);
  draw_texts(*this, f, font);
  lap(5);
  return times;
}

}  // namespace rw_render::marks
