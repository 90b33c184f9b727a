#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "rw/render/host/font.hpp"
#include "rw/render/host/layers.hpp"
#include "rw/render/host/overlay.hpp"
#include "host/font_support.hpp"

namespace {

using rw_render::marks::Box;
using rw_render::marks::Frame;
using rw_render::marks::merged_dirty;
using rw_render::marks::Overlay;
using rw_render::marks::set_counted_lines;
using rw_render::marks::spare_count;

std::uint32_t px(const Overlay& o, std::uint32_t x, std::uint32_t y) {
  std::uint32_t v;
  std::memcpy(&v, &o.pixels()[(std::size_t(y) * o.width() + x) * 4], 4);
  return v;
}

// Source over by the overlay's product rule, written out for the test.
std::uint32_t over_ref(std::uint32_t dst, std::uint32_t rgb, std::uint32_t s) {
  const auto p = [](std::uint32_t x, std::uint32_t y) { return (x * y * 257 + 257) >> 16; };
  std::uint32_t out = 0;
  for (int c = 0; c < 3; ++c)
    out |= std::min<std::uint32_t>(255, p((rgb >> (8 * c)) & 0xFF, s) + p((dst >> (8 * c)) & 0xFF, 255 - s)) << (8 * c);
  return out | std::min<std::uint32_t>(255, s + p(dst >> 24, 255 - s)) << 24;
}

// Each test runs on a fresh thread so that the pool starts empty.
template <typename F>
void on_thread(F f) {
  std::thread t(f);
  t.join();
}

TEST(Overlay, SizesAndRectangles) {
  on_thread([] {
    Overlay tiny(0, 0);
    EXPECT_EQ(tiny.width(), 1u);
    EXPECT_EQ(tiny.height(), 1u);
    EXPECT_EQ(tiny.pixels().size(), 4u);

    Overlay o(20, 10);
    o.fill_rect(2, 3, 4, 2, 0x0000FF, 0);
    EXPECT_EQ(o.dirty(), (std::vector<Box>{{2, 3, 6, 5}}));
    EXPECT_EQ(px(o, 3, 3), 0u);
    o.fill_rect(30, 0, 5, 5, 0xFFFFFF, 255);
    o.fill_rect(-10, -10, 5, 5, 0xFFFFFF, 255);
    EXPECT_EQ(o.dirty().size(), 1u);
    o.fill_rect(-1, 8, 3, 5, 0x112233, 255);  // cut at the left and bottom edges
    EXPECT_EQ(o.dirty().back(), (Box{0, 8, 2, 10}));
    EXPECT_EQ(px(o, 1, 9), 0xFF112233u);
    EXPECT_EQ(px(o, 2, 9), 0u);
    o.fill_rect(5, 0, 1, 1, 0x0000FF, 128);
    EXPECT_EQ(px(o, 5, 0), over_ref(0, 0x0000FF, 128));
    o.fill_rect(std::numeric_limits<std::int32_t>::max(), 0, 5, 5, 0xFFFFFF, 255);  // the sum saturates
    EXPECT_EQ(o.dirty().size(), 3u);
  });
}

TEST(Overlay, MergedDirty) {
  EXPECT_EQ(merged_dirty({{0, 0, 5, 5}, {5, 0, 9, 5}, {3, 3, 3, 9}}), (std::vector<Box>{{0, 0, 9, 5}}));
  std::vector<Box> apart;
  for (std::uint32_t i = 0; i < 65; ++i) apart.push_back({i * 3, 0, i * 3 + 1, 1});
  EXPECT_EQ(merged_dirty(apart), (std::vector<Box>{{0, 0, 193, 1}}));
  apart.pop_back();
  EXPECT_EQ(merged_dirty(apart).size(), 64u);
  // A box joining two earlier ones merges all three.
  EXPECT_EQ(merged_dirty({{0, 0, 2, 2}, {6, 0, 8, 2}, {1, 0, 7, 1}}), (std::vector<Box>{{0, 0, 8, 2}}));
}

TEST(Overlay, BuffersAreRecycledPerThread) {
  on_thread([] {
    { Overlay idle(8, 8); }
    EXPECT_EQ(spare_count(), 0u);  // nothing drawn: not pooled
    {
      Overlay o(8, 8);
      o.fill_rect(1, 1, 2, 2, 0xFFFFFF, 255);
    }
    EXPECT_EQ(spare_count(), 1u);
    {
      Overlay again(8, 8);  // takes the spare and clears its rectangle
      EXPECT_EQ(spare_count(), 0u);
      EXPECT_EQ(px(again, 1, 1), 0u);
      again.fill_rect(0, 0, 1, 1, 0xFFFFFF, 255);
    }
    on_thread([] { EXPECT_EQ(spare_count(), 0u); });  // another thread has its own pool
    for (int i = 0; i < 6; ++i) {
      std::vector<Overlay> many;
      for (int k = 0; k < 6; ++k) {
        many.emplace_back(8, 8);
        many.back().fill_rect(0, 0, 1, 1, 0xFFFFFF, 255);
      }
    }
    EXPECT_EQ(spare_count(), 4u);
    { Overlay other(9, 8); }
    EXPECT_EQ(spare_count(), 0u);  // another size flushes the pool
    // A layer dropped as the last holder of its picture returns the buffer.
    {
      Overlay o(9, 8);
      o.fill_rect(0, 0, 2, 2, 0xFFFFFF, 255);
      auto layer = std::move(o).into_layer();
      ASSERT_TRUE(layer);
    }
    EXPECT_EQ(spare_count(), 1u);
    {
      Overlay o(9, 8);
      o.fill_rect(0, 0, 2, 2, 0xFFFFFF, 255);
      const Frame f = std::move(o).into_frame();
      EXPECT_EQ(f.width, 9u);
    }
    EXPECT_EQ(spare_count(), 0u);  // taken, then given away with the frame
  });
}

TEST(Overlay, IntoLayerAndOver) {
  on_thread([] {
    EXPECT_FALSE(Overlay(4, 4).into_layer());
    Overlay o(16, 8);
    o.fill_rect(1, 1, 2, 2, 0x0000FF, 200);
    o.fill_rect(3, 1, 2, 2, 0x0000FF, 200);
    o.fill_rect(10, 5, 1, 1, 0x00FF00, 0);
    const std::uint32_t red = px(o, 1, 1);
    auto layer = std::move(o).into_layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->dirty, (std::vector<Box>{{1, 1, 5, 3}, {10, 5, 11, 6}}));
    EXPECT_EQ(layer->area, (rw_render::hud::Rect{1, 1, 10, 5}));
    EXPECT_EQ(layer->width, 16u);
    EXPECT_FALSE(layer->shared);
    std::uint32_t first;
    std::memcpy(&first, &layer->picture->pixels[(16 + 1) * 4], 4);
    EXPECT_EQ(first, red);

    Overlay q(2, 1);
    q.fill_rect(0, 0, 1, 1, 0x0000FF, 128);
    Frame frame{std::vector<std::uint8_t>(8, 200), 2, 1};
    Frame other{std::vector<std::uint8_t>(12, 200), 3, 1};
    q.over(other);
    EXPECT_EQ(other.pixels, std::vector<std::uint8_t>(12, 200));
    q.over(frame);
    const auto p = [](std::uint32_t x, std::uint32_t y) { return (x * y * 257 + 257) >> 16; };
    EXPECT_EQ(frame.pixels[0], p(200, 127) + 128);
    EXPECT_EQ(frame.pixels[1], p(200, 127));
    EXPECT_EQ(frame.pixels[3], 200);  // alpha kept
    EXPECT_EQ(frame.pixels[4], 200);
  });
}

TEST(Overlay, QuadsFillRowsBetweenEdges) {
  on_thread([] {
    Overlay o(10, 10);
    o.fill_quad({{{1.0f, 1.0f}, {6.0f, 1.0f}, {6.0f, 4.0f}, {1.0f, 4.0f}}}, 0x00FF00, 255);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 10; ++x)
        EXPECT_EQ(px(o, x, y), (x >= 1 && x < 6 && y >= 1 && y <= 3) ? 0xFF00FF00u : 0u) << x << "," << y;
    Overlay n(10, 10);
    n.fill_quad({{{NAN, 1.0f}, {6.0f, 1.0f}, {6.0f, 4.0f}, {1.0f, 1e30f}}}, 0x00FF00, 255);  // never hangs
  });
}

TEST(Overlay, LinesRecordThenDraw) {
  on_thread([] {
    Overlay o(40, 40);
    o.line(0xFFFFFF, 0, 10, 10, 20, 10, 4);
    EXPECT_EQ(o.dirty(), (std::vector<Box>{{8, 8, 23, 13}}));
    EXPECT_EQ(px(o, 15, 10), 0u);

    Overlay inf(40, 40);
    inf.line(0xFFFFFF, 255, 10, 10, std::numeric_limits<float>::infinity(), 10, 4);
    EXPECT_EQ(inf.pixels(), std::vector<std::uint8_t>(40 * 40 * 4, 0));
    Overlay away(40, 40);
    away.line(0xFFFFFF, 255, 100, 100, 200, 150, 4);
    EXPECT_TRUE(away.dirty().empty());
    EXPECT_EQ(away.pixels(), std::vector<std::uint8_t>(40 * 40 * 4, 0));

    // A zero-length line is a round dot stamped twice.
    Overlay dot(20, 20);
    dot.line(0x0000FF, 128, 10, 10, 10, 10, 4);
    const std::uint32_t twice = over_ref(over_ref(0, 0x0000FF, 128), 0x0000FF, 128);
    EXPECT_EQ(px(dot, 10, 10), twice);
    EXPECT_EQ(px(dot, 12, 10), twice);  // half span ⌊√4.5⌋ = 2
    EXPECT_EQ(px(dot, 13, 10), 0u);
    EXPECT_EQ(px(dot, 12, 12), 0u);  // row 2: ⌊√0.5⌋ = 0
    EXPECT_EQ(px(dot, 10, 12), twice);
    Overlay solid(20, 20);
    solid.line(0x0000FF, 255, 10, 10, 10, 10, 4);
    EXPECT_EQ(px(solid, 10, 10), 0xFF0000FFu);
  });
}

TEST(Overlay, CountedAndDirectLinesAgree) {
  on_thread([] {
    struct L {
      float x0, y0, x1, y1, w;
      std::uint8_t a;
    };
    const std::vector<L> lines{{10, 10, 180, 90, 6, 128}, {5, 100, 5, 5, 13, 40}, {-30, 50, 250, 52, 3, 250},
                               {100, 100, 101, 101, 30, 7}, {40, 60, 160, 60, 150, 3}};
    for (const L& l : lines) {
      set_counted_lines(true);
      Overlay a(200, 120);
      a.line(0x3366CC, l.a, l.x0, l.y0, l.x1, l.y1, l.w);
      set_counted_lines(false);
      Overlay b(200, 120);
      b.line(0x3366CC, l.a, l.x0, l.y0, l.x1, l.y1, l.w);
      EXPECT_EQ(a.pixels(), b.pixels()) << l.x0 << "," << l.y0;
      EXPECT_NE(a.pixels(), std::vector<std::uint8_t>(a.pixels().size(), 0));
    }
    set_counted_lines(true);
    // A box above the counter limit goes direct by itself: rows 0..199 of a
    // tall picture equal those of a short one whose box is counted.
    Overlay tall(1000, 1000);
    tall.line(0x3366CC, 100, 10, 10, 900, 600, 12);
    Overlay flat(1000, 200);
    flat.line(0x3366CC, 100, 10, 10, 900, 600, 12);
    EXPECT_TRUE(std::equal(flat.pixels().begin(), flat.pixels().end(), tall.pixels().begin()));
  });
}

using rw_render::testing::block_font;

TEST(Overlay, FaceTextHasAHalfStrengthShadow) {
  on_thread([] {
    const auto font = block_font();
    Overlay o(20, 20);
    o.draw_face_text(font, "A", 0x0000FF, 255, 10.0f, 10.0f);
    // tw 3, th 2: left = round(8.5) = 9, top = 9; the ink lands at (9..10, 9..10).
    EXPECT_EQ(o.dirty(), (std::vector<Box>{{7, 7, 15, 14}}));
    EXPECT_EQ(px(o, 9, 9), 0xFF0000FFu);
    EXPECT_EQ(px(o, 10, 10), over_ref(over_ref(0, 0, 127), 0x0000FF, 255));
    EXPECT_EQ(px(o, 11, 11), over_ref(0, 0, 127));  // shadow only
    EXPECT_EQ(px(o, 11, 9), 0u);

    Overlay faint(20, 20);
    faint.draw_face_text(font, "A", 0x0000FF, 0, 10.0f, 10.0f);
    EXPECT_EQ(faint.dirty().size(), 1u);
    EXPECT_EQ(faint.pixels(), std::vector<std::uint8_t>(20 * 20 * 4, 0));

    Overlay left(20, 20);
    left.text_left(font, "A", 4, 10, 0x00FF00);  // cx = 4 + 1: left = round(3.5) = 4
    EXPECT_EQ(px(left, 4, 9), 0xFF00FF00u);
    EXPECT_EQ(px(left, 3, 9), 0u);
  });
}

}  // namespace
