#include "rw/render/host/layers.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <charconv>

#include "rw/core/text.hpp"
#include "util/boxes.hpp"
#include "util/env.hpp"

namespace rw_render::ui_window {

namespace {

using Box64 = util::BoxOf<std::int64_t>;

// The rectangle clamped to a W × H picture (64-bit), none when empty.
std::optional<Box64> clamp_rect(const Rect& r, std::uint32_t w, std::uint32_t h) {
  const std::int64_t x0 = std::clamp<std::int64_t>(r.x, 0, w);
  const std::int64_t y0 = std::clamp<std::int64_t>(r.y, 0, h);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{r.x} + r.w, w);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{r.y} + r.h, h);
  if (x1 < 0 || x1 <= x0 || y1 < 0 || y1 <= y0) return std::nullopt;
  return Box64{x0, y0, x1, y1};
}

Rect to_rect(const Box64& b) {
  return Rect{static_cast<std::int32_t>(b.x0), static_cast<std::int32_t>(b.y0),
              static_cast<std::uint32_t>(b.x1 - b.x0), static_cast<std::uint32_t>(b.y1 - b.y0)};
}

// The shortest text that reads back as the same double.
std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

Rect whole(const Frame& f) { return Rect{0, 0, f.width, f.height}; }

// Makes the store a unique picture of the layer's size and copies the
// rectangles' rows into it.
void copy_into_store(const Frame& from, SharedFrame& store, const std::vector<Rect>& rects) {
  if (!store || store->width != from.width || store->height != from.height ||
      store->pixels.size() != from.pixels.size())
    store = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(from.pixels.size(), 0), from.width, from.height});
  if (store.use_count() > 1) store = std::make_shared<Frame>(*store);
  for (const Rect& r : rects) {
    const auto b = clamp_rect(r, from.width, from.height);
    if (!b) continue;
    for (std::int64_t y = b->y0; y < b->y1; ++y) {
      const std::size_t o = (std::size_t(y) * from.width + std::size_t(b->x0)) * 4;
      const std::size_t n = std::size_t(b->x1 - b->x0) * 4;
      if (o + n > from.pixels.size()) continue;
      std::memcpy(&store->pixels[o], &from.pixels[o], n);
    }
  }
}

}  // namespace

bool whole_rgba(const Frame& f) {
  if (f.width == 0 || f.height == 0) return false;
  const std::uint64_t count = std::uint64_t{f.width} * f.height;
  if (count > (std::uint64_t{1} << 62) - 1) return false;
  return f.pixels.size() == count * 4;
}

std::vector<Rect> HudLayer::upload_rects(std::optional<std::uint64_t> since) const {
  const Frame empty;
  const Frame& pic = picture ? *picture : empty;
  if (since && *since == serial) return {};
  if (!since || *since > serial || *since < floor) return {whole(pic)};
  std::vector<Box64> boxes;
  for (const auto& [s, r] : damage) {
    if (s <= *since) continue;
    const auto b = clamp_rect(r, pic.width, pic.height);
    if (b) util::add_merged(boxes, *b);
  }
  util::collapse_over(boxes, 8);
  std::vector<Rect> out;
  for (const auto& b : boxes) out.push_back(to_rect(b));
  return out;
}

HudLayer HudLayer::frozen(std::optional<std::uint64_t> since, SharedFrame& store) const {
  const std::vector<Rect> rects = upload_rects(since);
  if (rects.empty()) return HudLayer{{}, picture, serial, floor};
  if (picture) copy_into_store(*picture, store, rects);
  HudLayer out;
  for (const Rect& r : rects) out.damage.emplace_back(serial, r);
  out.picture = store;
  out.serial = serial;
  out.floor = since.value_or(0);
  return out;
}

std::optional<Rect> MenuLayer::changed_box(std::uint64_t since) const {
  const Frame empty;
  const Frame& pic = picture ? *picture : empty;
  if (since > serial || since < floor) return whole(pic);
  std::optional<Box64> box;
  for (const auto& [s, r] : damage) {
    if (s <= since) continue;
    const Box64 b{r.x, r.y, std::int64_t{r.x} + r.w, std::int64_t{r.y} + r.h};
    box = box ? util::box_union(*box, b) : b;
  }
  if (!box) return std::nullopt;
  const std::int64_t w = pic.width, h = pic.height;
  const std::int64_t x0 = std::clamp<std::int64_t>(box->x0, 0, w);
  const std::int64_t y0 = std::clamp<std::int64_t>(box->y0, 0, h);
  const std::int64_t bw = box->x1 < 0 ? 0 : std::max<std::int64_t>(std::min(box->x1, w) - x0, 0);
  const std::int64_t bh = box->y1 < 0 ? 0 : std::max<std::int64_t>(std::min(box->y1, h) - y0, 0);
  return Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::uint32_t>(bw),
              static_cast<std::uint32_t>(bh)};
}

MenuLayer MenuLayer::frozen(std::optional<std::uint64_t> since, SharedFrame& store) const {
  const auto copy = [&] { return MenuLayer{damage, picture, serial, floor, content, dim}; };
  if (since && *since == serial) return copy();
  Rect box = content;
  if (since) {
    const auto changed = changed_box(*since);
    if (!changed) return copy();
    box = *changed;
  }
  if (picture) copy_into_store(*picture, store, {box});
  return MenuLayer{{{serial, box}}, store, serial, since.value_or(0), box, dim};
}

MarksLayer::MarksLayer(std::vector<Box> dirty_boxes, SharedFrame pic, Rect area_rect, std::uint32_t w,
                       std::uint32_t h, bool is_shared)
    : dirty(std::move(dirty_boxes)), picture(std::move(pic)), area(area_rect), width(w), height(h),
      shared(is_shared) {}

void MarksLayer::release() {
  SharedFrame pic = std::move(picture);
  picture.reset();
  if (pic && pic.use_count() == 1) marks::recycle_layer(width, height, std::move(pic->pixels), std::move(dirty));
  dirty.clear();
}

MarksLayer::~MarksLayer() { release(); }

MarksLayer& MarksLayer::operator=(MarksLayer&& other) noexcept {
  if (this != &other) {
    release();
    dirty = std::move(other.dirty);
    picture = std::move(other.picture);
    area = other.area;
    width = other.width;
    height = other.height;
    shared = other.shared;
  }
  return *this;
}

MarksLayer MarksLayer::covering(Frame pic) {
  const std::uint32_t w = pic.width, h = pic.height;
  return MarksLayer({Box{0, 0, w, h}}, std::make_shared<Frame>(std::move(pic)), Rect{0, 0, w, h}, w, h, false);
}

MarksLayer MarksLayer::covering_shared(SharedFrame pic) {
  const std::uint32_t w = pic ? pic->width : 0, h = pic ? pic->height : 0;
  return MarksLayer({Box{0, 0, w, h}}, std::move(pic), Rect{0, 0, w, h}, w, h, true);
}

bool layer_spans_on() {
  static const bool on = util::env_present("EMBERLANE_LAYER_SPANS");
  return on;
}

std::string layer_span_line(const std::array<double, 6>& sums, std::uint64_t frames) {
  const double n = static_cast<double>(frames);
  const auto ms = [&](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v / n);
    return std::string(buf);
  };
  return rw_core::cat("layer spans (mean of ", frames, " frames): hud_sync ", ms(sums[0]), " marks_sync ", ms(sums[1]),
                      " encode ", ms(sums[2]), " submit ", ms(sums[3]), " ms, copied ",
                      shortest(sums[4] / n / 1000.0), " kTexels, top ", ms(sums[5]), " ms");
}

void layer_span_note(std::size_t index, double value) {
  if (!layer_spans_on() || index > 5) return;
  thread_local std::array<double, 6> sums{};
  thread_local std::uint64_t frames = 0;
  sums[index] += value;
  if (index != 3) return;
  if (++frames < 120) return;
  const std::string line = layer_span_line(sums, frames) + "\n";
  std::fputs(line.c_str(), stderr);
  sums = {};
  frames = 0;
}

}  // namespace rw_render::ui_window
