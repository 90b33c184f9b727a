#include <gtest/gtest.h>

#include <vector>

#include "rw/render/host/hud.hpp"

namespace {

using rw_render::hud::diff_bounds;
using rw_render::hud::DirtyBox;
using rw_render::hud::Rect;
using rw_render::hud::Surface;
using rw_render::hud::Texel;

Surface make(std::uint32_t w, std::uint32_t h) { return Surface::make(w, h).value(); }

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

TEST(Surface, SizeLimits) {
  const auto zero = Surface::make(0, 5);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error(), rw_core::Error(rw_core::ErrorKind::Schema, "a UI surface needs a non-zero width and height"));
  EXPECT_TRUE(Surface::make(4096, 4096).ok());
  const auto big = Surface::make(4097, 4096);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), rw_core::Error(rw_core::ErrorKind::Limit, "a 4097x4096 surface exceeds the 16777216-pixel bound"));
  const auto wrap = Surface::make(65536, 65536);  // the product wraps to 0 in 32 bits
  ASSERT_FALSE(wrap.ok());
  EXPECT_EQ(wrap.error().context().at(0), "a 65536x65536 surface exceeds the 16777216-pixel bound");
  const Surface s = make(3, 2);
  EXPECT_EQ(s.pixels.size(), 24u);
  EXPECT_FALSE(s.clip || s.dirty || s.track_dirty);
}

TEST(Surface, StraightAndPremultipliedBlend) {
  Surface s = make(2, 1);
  s.fill_rect({1, 0, 1, 1}, rgba(0, 0, 0, 255));
  EXPECT_TRUE(s.blend(0, 0, 0x80FFFFFF));
  EXPECT_TRUE(s.blend(1, 0, 0x80FFFFFF));
  EXPECT_EQ(*s.pixel(0, 0), rgba(128, 128, 128, 128));
  EXPECT_EQ(*s.pixel(1, 0), rgba(128, 128, 128, 255));

  Surface w = make(1, 1);
  w.fill(0xFFFFFFFF);
  EXPECT_TRUE(w.blend_premultiplied(0, 0, 0x80808080));
  EXPECT_EQ(*w.pixel(0, 0), 0xFFFFFFFFu);
  // A source channel above its alpha is only capped.
  Surface z = make(1, 1);
  z.fill(rgba(200, 0, 0, 255));
  z.blend_premultiplied(0, 0, rgba(250, 0, 0, 10));
  EXPECT_EQ(*z.pixel(0, 0) & 0xFF, 255u);
  EXPECT_FALSE(z.blend(1, 0, 0xFFFFFFFF));
  EXPECT_FALSE(z.pixel(0, 1));
}

TEST(Surface, AlphaZeroWritesNothingButGrowsDirty) {
  Surface s = make(8, 8);
  s.track_dirty = true;
  EXPECT_FALSE(s.blend(3, 4, 0x00FFFFFF));
  EXPECT_FALSE(s.blend_premultiplied(5, 1, 0x00FFFFFF));
  const std::vector<std::uint32_t> clear(3, 0x00FF00FF);
  EXPECT_EQ(s.blend_straight_span(6, 1, clear), 0u);
  EXPECT_EQ(s.dirty, (DirtyBox{1, 1, 6, 7}));
  EXPECT_EQ(s.pixels, make(8, 8).pixels);
  // Positions outside the surface never grow the box.
  EXPECT_FALSE(s.blend(8, 0, 0xFFFFFFFF));
  EXPECT_EQ(s.dirty, (DirtyBox{1, 1, 6, 7}));
}

TEST(Surface, FillClearsOnlyUnclipped) {
  Surface s = make(4, 4);
  s.fill(0xFF0000FF);
  s.fill(0);
  EXPECT_EQ(*s.pixel(2, 2), 0u);
  s.fill(0xFF0000FF);
  s.clip = Rect{1, 1, 2, 2};
  s.fill(0);
  EXPECT_EQ(*s.pixel(2, 2), 0xFF0000FFu);
  // A translucent fill composites inside the clip only.
  s.fill(0x80FFFFFF);
  EXPECT_NE(*s.pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(*s.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(s.draw_bounds(), (std::array<std::int32_t, 4>{1, 1, 3, 3}));
}

TEST(Surface, ClipWithTrackingDrawsClippedButDirtiesWhole) {
  Surface s = make(6, 5);
  s.clip = Rect{2, 1, 2, 2};
  s.track_dirty = true;
  EXPECT_EQ(s.draw_bounds(), (std::array<std::int32_t, 4>{0, 0, 6, 5}));
  s.fill_rect({-3, -3, 100, 100}, 0xFF00FF00);
  EXPECT_EQ(s.dirty, (DirtyBox{0, 0, 6, 5}));
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(*s.pixel(x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
    }
  s.fill(0xFFFFFFFF);
  s.clear_rect({0, 0, 6, 5});  // the region ignores the clip while tracking
  EXPECT_EQ(s.pixels, make(6, 5).pixels);
  // Without tracking the region is the clip.
  s.track_dirty = false;
  s.clip = Rect{-2, -2, 3, 3};
  EXPECT_EQ(s.draw_bounds(), (std::array<std::int32_t, 4>{0, 0, 1, 1}));
}

TEST(Surface, SpansAtTheEdgeAndOutsideTheClip) {
  Surface s = make(10, 4);
  const std::vector<std::uint32_t> five(5, 0xFF112233);
  EXPECT_EQ(s.blend_straight_span(0, 8, five), 2u);
  EXPECT_EQ(s.blend_straight_span(0, 10, five), 0u);
  EXPECT_EQ(s.blend_straight_span(4, 0, five), 0u);
  EXPECT_EQ(s.blend_premultiplied_span(1, 8, five), 2u);
  s.clip = Rect{3, 2, 4, 1};
  EXPECT_EQ(s.blend_straight_span(3, 0, five), 0u);
  EXPECT_EQ(s.blend_straight_span(2, 1, five), 3u);  // columns 3..5
  EXPECT_EQ(*s.pixel(2, 2), 0u);
  EXPECT_EQ(*s.pixel(3, 2), 0xFF112233u);
  EXPECT_EQ(*s.pixel(6, 2), 0u);
  EXPECT_EQ(s.blend_straight_span(2, 7, five), 0u);
  // A span whose colours are half transparent counts only the visible ones.
  const std::vector<std::uint32_t> mixed{0x80FFFFFF, 0x00FFFFFF, 0x40FFFFFF};
  EXPECT_EQ(s.blend_straight_span(2, 3, mixed), 2u);
}

TEST(Surface, TexelsDrawInRuns) {
  Surface s = make(8, 3);
  const std::vector<Texel> texels{{3, 1, 0xFF0000FF}, {4, 1, 0xFF0000FF}, {6, 1, 0xFF0000FF}};
  s.clip = Rect{0, 0, 4, 3};  // the first run is cut, the second refused: runs are independent
  EXPECT_EQ(s.blend_texels(texels), 1u);
  s.clip.reset();
  EXPECT_EQ(s.blend_texels(texels), 3u);
  EXPECT_EQ(*s.pixel(5, 1), 0u);
  EXPECT_EQ(*s.pixel(6, 1), 0xFF0000FFu);
}

TEST(Surface, TileClipsAndTracks) {
  Surface s = make(4, 4);
  s.track_dirty = true;
  s.clip = Rect{0, 0, 4, 2};
  std::vector<std::uint32_t> tile;
  for (std::uint32_t i = 0; i < 9; ++i) tile.push_back(0xFF000000 | i);
  EXPECT_EQ(s.blend_tile(-1, 0, 3, 3, tile), 4u);  // columns 0..1 of rows 0..1
  EXPECT_EQ(*s.pixel(0, 0), 0xFF000001u);
  EXPECT_EQ(*s.pixel(1, 1), 0xFF000005u);
  EXPECT_EQ(*s.pixel(0, 2), 0u);
  EXPECT_EQ(s.dirty, (DirtyBox{0, 0, 2, 3}));
  EXPECT_EQ(s.blend_tile(0, 0, 3, 4, tile), 0u);  // too few colours
  EXPECT_EQ(s.blend_tile(4, 0, 1, 1, tile), 0u);
}

TEST(Surface, CopyRectAndBrighten) {
  Surface a = make(4, 3);
  Surface b = make(4, 3);
  b.fill(0xFF445566);
  a.clip = Rect{1, 1, 2, 1};
  a.copy_from(b);
  EXPECT_EQ(*a.pixel(0, 0), 0u);
  EXPECT_EQ(*a.pixel(2, 1), 0xFF445566u);
  a.copy_from(make(3, 3));  // another size: nothing
  EXPECT_EQ(*a.pixel(2, 1), 0xFF445566u);

  const auto part = b.rect_surface(1, 1, 2, 2);
  ASSERT_TRUE(part);
  EXPECT_EQ(*part->pixel(1, 1), 0xFF445566u);
  const auto above = b.rect_surface(0, -1, 2, 2);
  ASSERT_TRUE(above);
  EXPECT_EQ(above->pixels, make(2, 2).pixels);
  const auto low = b.rect_surface(0, 2, 2, 2);  // the row past the bottom stays clear
  EXPECT_EQ(*low->pixel(0, 0), 0xFF445566u);
  EXPECT_EQ(*low->pixel(0, 1), 0u);
  EXPECT_FALSE(b.rect_surface(0, 0, 0, 2));

  Surface c = make(1, 1);
  c.fill(rgba(100, 200, 10, 180));
  c.brighten(50);
  EXPECT_EQ(*c.pixel(0, 0), rgba(150, 180, 15, 180));
  c.fill(rgba(255, 1, 0, 255));
  c.brighten(4'000'000'000u);
  EXPECT_EQ(*c.pixel(0, 0), rgba(255, 255, 0, 255));
}

TEST(Surface, DiffBounds) {
  Surface a = make(12, 6);
  Surface b = a;
  EXPECT_FALSE(diff_bounds(a, b));
  b.blend(7, 3, 0xFFFFFFFF);
  EXPECT_EQ(diff_bounds(a, b), (Rect{7, 3, 1, 1}));
  b.blend(2, 5, 0xFFFFFFFF);
  b.blend(9, 4, 0xFFFFFFFF);
  EXPECT_EQ(diff_bounds(a, b), (Rect{2, 3, 8, 3}));
  EXPECT_FALSE(diff_bounds(a, make(6, 12)));
}

}  // namespace
