#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/render/host/font.hpp"
#include "rw/render/host/hud.hpp"

namespace {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_render::font::FontAtlas;
using rw_render::font::FontTable;
using rw_render::font::Glyph;
using rw_render::hud::Surface;

// A font sheet written texel by texel: 16 × 16 cells, cell k holds code k + 32.
struct Sheet {
  std::uint32_t side;
  std::vector<std::uint8_t> px;
  explicit Sheet(std::uint32_t s) : side(s), px(std::size_t(s) * s * 4, 0) {}
  std::uint32_t cell() const { return side / 16; }
  void set(char32_t code, std::uint32_t cx, std::uint32_t cy, std::uint32_t rgba) {
    const std::uint32_t k = code - 32;
    const std::size_t x = (k % 16) * cell() + cx, y = (k / 16) * cell() + cy;
    for (int b = 0; b < 4; ++b) px[(y * side + x) * 4 + b] = static_cast<std::uint8_t>(rgba >> (8 * b));
  }
  void bar(char32_t code, std::uint32_t row, std::uint32_t x0, std::uint32_t x1) {
    for (std::uint32_t x = x0; x <= x1; ++x) set(code, x, row, 0xFF000000);
  }
  void ink(char32_t code, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
           std::uint32_t rgba) {
    for (std::uint32_t y = y0; y <= y1; ++y)
      for (std::uint32_t x = x0; x <= x1; ++x) set(code, x, y, rgba);
  }
  FontTable table() const { return FontTable::from_rgba(side, side, px).value(); }
};

TEST(FontTable, SheetChecksInOrder) {
  struct Case {
    std::uint32_t w, h;
    std::size_t bytes;
    Error error;
  };
  const std::vector<Case> cases{
      {256, 128, 256 * 128 * 4, Error(ErrorKind::Parse, "font table is 256x128; the table is a square sheet")},
      {32, 32, 32 * 32 * 4, Error(ErrorKind::Limit, "font table is 32 texels wide; accepted range 64..=4096")},
      {8192, 8192, 0, Error(ErrorKind::Limit, "font table is 8192 texels wide; accepted range 64..=4096")},
      {250, 250, 250 * 250 * 4, Error(ErrorKind::Parse, "font table is 250 texels wide, not a multiple of 16 cells")},
      {64, 64, 100, Error(ErrorKind::Parse, "font table holds 100 bytes but 16384 are required for 64x64 RGBA8")},
      {64, 64, 64 * 64 * 4,
       Error(ErrorKind::Schema, "font table has no glyph: no cell carries an advance bar on the band-last-row row")},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes, 0);
    const auto t = FontTable::from_rgba(c.w, c.h, bytes);
    ASSERT_FALSE(t.ok()) << c.w;
    EXPECT_EQ(t.error(), c.error);
  }
  // An opaque sheet is refused even when it looks like glyphs.
  Sheet opaque(64);
  std::fill(opaque.px.begin(), opaque.px.end(), 0xFF);
  const auto t = FontTable::from_rgba(64, 64, opaque.px);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(t.error().context().at(0),
            "font table carries no alpha mask (every texel is opaque); the advance bar is a mask marker, so this "
            "sheet is not read as a table");
  // The atlas returns the table's error unchanged.
  EXPECT_EQ(FontAtlas::from_rgba("f", 32, 32, std::vector<std::uint8_t>(4096)).error(), cases[1].error);
}

TEST(FontTable, BarRowMajorityAndTie) {
  Sheet s(256);
  s.bar('A', 14, 0, 5);
  s.bar('B', 14, 0, 5);
  s.set('C', 3, 15, 0xFF000000);  // one opaque texel on the last row
  FontTable t = s.table();
  EXPECT_EQ(t.cell, 16);
  EXPECT_EQ(t.size, 256u);
  EXPECT_TRUE(t.bar_above_last_row);
  EXPECT_EQ(t.bar_row, 14);
  EXPECT_EQ(t.glyph_count, 2);
  // C's texel below the bar row is ink, but C has no bar, so no glyph.
  EXPECT_FALSE(t.glyphs['C' - 32]);

  s.set('D', 0, 15, 0xFF000000);
  t = s.table();  // two cells on each row: the last row wins
  EXPECT_FALSE(t.bar_above_last_row);
  EXPECT_EQ(t.bar_row, 15);
  EXPECT_EQ(t.glyph_count, 2);
  auto none = Sheet(256);
  none.bar('A', 14, 0, 1);
  none.bar('B', 14, 0, 1);
  none.ink('A', 0, 0, 0, 0, 0x80000000);  // not opaque: no bar anywhere on the chosen row
  none.ink('A', 0, 14, 1, 14, 0x80000000);
  none.ink('B', 0, 14, 1, 14, 0x80000000);
  EXPECT_EQ(FontTable::from_rgba(256, 256, none.px).error(),
            Error(ErrorKind::Schema, "font table has no glyph: no cell carries an advance bar on the band-last-row row"));
}

TEST(FontTable, BarsInkAndSheetValues) {
  Sheet s(256);
  s.bar('A', 14, 2, 9);
  s.set('A', 5, 14, 0x00000000);  // a hole in the bar
  s.ink('A', 3, 4, 8, 12, 0x80FFFFFF);
  s.ink('A', 6, 15, 6, 15, 0x10FFFFFF);  // ink below the bar row counts too
  s.bar('B', 14, 0, 3);
  s.ink('B', 1, 2, 2, 6, 0xFFFFFFFF);
  s.bar(' ', 14, 0, 4);  // a space: bar without ink
  const FontTable t = s.table();
  const Glyph a = *t.glyphs['A' - 32];
  EXPECT_EQ(a.bar_x, 2);
  EXPECT_EQ(a.advance, 8);
  EXPECT_TRUE(a.has_ink);
  EXPECT_EQ((std::array<int, 4>{a.ink_x0, a.ink_y0, a.ink_x1, a.ink_y1}), (std::array<int, 4>{3, 4, 8, 15}));
  EXPECT_EQ(a.code, 'A');
  EXPECT_EQ(a.cell_col, ('A' - 32) % 16);
  EXPECT_EQ(a.cell_row, ('A' - 32) / 16);
  const Glyph space = *t.glyphs[0];
  EXPECT_FALSE(space.has_ink);
  EXPECT_EQ(space.ink_y1, 0);
  EXPECT_EQ(t.ink_top, 2);
  EXPECT_EQ(t.ink_bottom, 15);
  EXPECT_EQ(t.ink_height, 14);
  EXPECT_EQ(t.extent, 15);
  EXPECT_TRUE(t.has_ink);
  EXPECT_EQ(t.glyph_count, 3);
}

TEST(FontTable, FallbackAdvanceAndMeasure) {
  Sheet s(256);
  s.bar('a', 15, 0, 3);
  s.bar('b', 15, 0, 5);
  s.bar('c', 15, 0, 7);
  s.bar('d', 15, 0, 9);
  FontTable t = s.table();
  EXPECT_EQ(t.fallback_advance, 8);  // the upper middle of 4, 6, 8, 10
  EXPECT_EQ(FontTable::median_advance({}), 0);
  EXPECT_EQ(t.advance('b'), 6);
  EXPECT_EQ(t.advance('z'), 8);
  EXPECT_EQ(t.advance(10), 8);

  const auto m = t.measure_str("a\xE4\xB8\xAD");  // the second character has no font code
  EXPECT_EQ(m.width, 4u + 8u);
  EXPECT_EQ(m.chars, 2u);
  EXPECT_EQ(m.missing, 1u);
  EXPECT_FALSE(m.overflowed);
  EXPECT_EQ(t.measure_str("\xFF").missing, 1u);  // a broken byte is one missing character

  s.bar('?', 15, 0, 2);
  t = s.table();
  EXPECT_EQ(t.fallback_advance, 3);
  EXPECT_EQ(t.measure_str("dz").width, 13u);
}

// A sheet with a 2 × 2 white block in 'A' (bar 0..3) and 'B' (bar 1..4).
FontAtlas block_font(std::uint32_t alpha = 255) {
  Sheet s(64);  // cells of 4
  s.bar('A', 3, 0, 2);
  s.ink('A', 1, 0, 2, 1, alpha << 24 | 0x00FFFFFF);
  s.bar('B', 3, 1, 3);
  s.ink('B', 0, 1, 1, 2, alpha << 24 | 0x00FFFFFF);
  return FontAtlas::from_rgba("block", 64, 64, s.px).value();
}

TEST(FontAtlas, DrawPlacesBarOnPenAndClipsLeft) {
  const FontAtlas f = block_font();
  EXPECT_EQ(f.name, "block");
  EXPECT_EQ(f.cell, 4);
  EXPECT_EQ(f.sheet_width, 64u);
  EXPECT_FALSE(f.under);
  EXPECT_EQ(f.text_width("AB"), 6u);

  Surface s = Surface::make(12, 6).value();
  EXPECT_EQ(f.draw_text_tinted(s, 2, 1, "AB", 0xFF0000FF), 8u);
  // A: ink columns 1..2 from bar 0, rows 0..1 with ink top 0; B: pen 5, ink
  // column 0 − bar 1 = −1.
  for (std::uint32_t y = 0; y < 6; ++y)
    for (std::uint32_t x = 0; x < 12; ++x) {
      const bool a = x >= 3 && x <= 4 && y >= 1 && y <= 2;
      const bool b = x >= 4 && x <= 5 && y >= 2 && y <= 3;
      EXPECT_EQ(*s.pixel(x, y), (a || b) ? 0xFF0000FFu : 0u) << x << "," << y;
    }

  Surface c = Surface::make(12, 6).value();
  EXPECT_EQ(f.draw_pass(c, -3, 0, "AB", f.sheet, std::nullopt), 2u);  // only B's right column lands at 0
  EXPECT_EQ(*c.pixel(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(*c.pixel(1, 1), 0u);
  // A missing character moves the pen by the fallback advance.
  Surface d = Surface::make(12, 6).value();
  f.draw_pass(d, 0, 0, "\xE4\xB8\xAD" "B", f.sheet, std::nullopt);
  EXPECT_EQ(*d.pixel(f.table.fallback_advance - 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(f.draw_pass(d, 0, 0, "", f.sheet, std::nullopt), 0u);
}

TEST(FontAtlas, TintKeepsSheetAlphaAndUnderDrawsFirst) {
  FontAtlas f = block_font(128);
  Surface s = Surface::make(8, 4).value();
  s.fill(0xFF000000);
  f.draw_text_tinted(s, 0, 0, "A", 0x12FF0000);  // blue, top byte ignored
  EXPECT_EQ(*s.pixel(1, 0), 0xFF800000u);

  f = block_font();
  f.under = std::vector<std::uint8_t>(f.sheet);
  Surface u = Surface::make(8, 4).value();
  u.track_dirty = true;
  EXPECT_EQ(f.draw_text_tinted(u, 0, 0, "A", 0x0000FF00), 8u);
  EXPECT_EQ(*u.pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(u.dirty, (rw_render::hud::DirtyBox{1, 0, 3, 2}));
}

}  // namespace
