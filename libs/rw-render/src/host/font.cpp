#include "rw/render/host/font.hpp"

#include <algorithm>
#include <limits>

#include "rw/core/text.hpp"
#include "rw/data/language.hpp"
#include "rw/render/host/hud.hpp"

namespace rw_render::font {

using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr std::uint32_t kCellsPerSide = 16;

std::uint32_t sat_add_u32(std::uint32_t a, std::uint32_t b) {
  return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

std::int32_t sat_add_i32(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

char32_t decode_at(std::string_view text, std::size_t& i) {
  const std::size_t n = rw_core::utf8_sequence_length(text, i);
  if (n == 0) {
    ++i;
    return U'\uFFFD';
  }
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(text[i + k])); };
  char32_t c = 0;
  switch (n) {
    case 1: c = b(0); break;
    case 2: c = (b(0) & 0x1F) << 6 | (b(1) & 0x3F); break;
    case 3: c = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F); break;
    default: c = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F); break;
  }
  i += n;
  return c;
}

rw_core::Result<FontTable> FontTable::from_rgba(std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint8_t> texels) {
  if (width != height)
    return Error(ErrorKind::Parse, rw_core::cat("font table is ", width, "x", height, "; the table is a square sheet"));
  if (width < 64 || width > 4096)
    return Error(ErrorKind::Limit,
                 rw_core::cat("font table is ", width, " texels wide; accepted range ", 64, "..=", 4096));
  if (width % kCellsPerSide != 0)
    return Error(ErrorKind::Parse,
                 rw_core::cat("font table is ", width, " texels wide, not a multiple of ", kCellsPerSide, " cells"));
  const std::uint64_t required = std::uint64_t{width} * width * 4;
  if (texels.size() != required)
    return Error(ErrorKind::Parse, rw_core::cat("font table holds ", texels.size(), " bytes but ", required,
                                                " are required for ", width, "x", height, " RGBA8"));
  bool opaque = true;
  for (std::size_t i = 3; i < texels.size(); i += 4)
    if (texels[i] != 255) {
      opaque = false;
      break;
    }
  if (opaque)
    return Error(ErrorKind::Unsupported,
                 "font table carries no alpha mask (every texel is opaque); the advance bar is a mask marker, so "
                 "this sheet is not read as a table");

  const std::uint32_t c = width / kCellsPerSide;
  const auto alpha = [&](std::uint32_t k, std::uint32_t cx, std::uint32_t cy) {
    const std::uint32_t col = k % kCellsPerSide, row = k / kCellsPerSide;
    const std::size_t x = std::size_t(col) * c + cx, y = std::size_t(row) * c + cy;
    return texels[(y * width + x) * 4 + 3];
  };
  const auto row_has_bar = [&](std::uint32_t k, std::uint32_t cy) {
    for (std::uint32_t cx = 0; cx < c; ++cx)
      if (alpha(k, cx, cy) == 255) return true;
    return false;
  };

  std::uint32_t on_last = 0, on_above = 0;
  for (std::uint32_t k = 0; k < kGlyphCells; ++k) {
    on_last += row_has_bar(k, c - 1);
    on_above += row_has_bar(k, c - 2);
  }
  FontTable t;
  t.size = width;
  t.cell = static_cast<std::uint16_t>(c);
  t.bar_above_last_row = on_above > on_last;
  t.bar_row = static_cast<std::uint16_t>(t.bar_above_last_row ? c - 2 : c - 1);
  t.glyphs.assign(kGlyphCells, std::nullopt);

  std::uint32_t count = 0;
  for (std::uint32_t k = 0; k < kGlyphCells; ++k) {
    std::optional<std::uint32_t> first, last;
    for (std::uint32_t cx = 0; cx < c; ++cx)
      if (alpha(k, cx, t.bar_row) == 255) {
        if (!first) first = cx;
        last = cx;
      }
    if (!first) continue;
    Glyph g;
    g.code = static_cast<std::uint8_t>(k + 32);
    g.cell_col = static_cast<std::uint8_t>(k % kCellsPerSide);
    g.cell_row = static_cast<std::uint8_t>(k / kCellsPerSide);
    g.bar_x = static_cast<std::uint16_t>(*first);
    g.advance = static_cast<std::uint16_t>(std::min<std::uint32_t>(*last - *first + 1, 65535));
    std::uint32_t x0 = c, y0 = c, x1 = 0, y1 = 0;
    for (std::uint32_t cy = 0; cy < c; ++cy) {
      if (cy == t.bar_row) continue;
      for (std::uint32_t cx = 0; cx < c; ++cx)
        if (alpha(k, cx, cy) != 0) {
          g.has_ink = true;
          x0 = std::min(x0, cx);
          y0 = std::min(y0, cy);
          x1 = std::max(x1, cx);
          y1 = std::max(y1, cy);
        }
    }
    if (g.has_ink) {
      g.ink_x0 = static_cast<std::uint16_t>(x0);
      g.ink_y0 = static_cast<std::uint16_t>(y0);
      g.ink_x1 = static_cast<std::uint16_t>(x1);
      g.ink_y1 = static_cast<std::uint16_t>(y1);
    }
    t.glyphs[k] = g;
    ++count;
  }
  if (count == 0)
    return Error(ErrorKind::Schema,
                 rw_core::cat("font table has no glyph: no cell carries an advance bar on the ",
                              t.bar_above_last_row ? "above-band-last-row" : "band-last-row", " row"));

  t.glyph_count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 65535));
  t.extent = t.bar_row;
  bool first_ink = true;
  for (const auto& g : t.glyphs) {
    if (!g) continue;
    t.extent = std::max(t.extent, g->has_ink ? g->ink_y1 : std::uint16_t{0});
    if (!g->has_ink) continue;
    t.ink_top = first_ink ? g->ink_y0 : std::min(t.ink_top, g->ink_y0);
    t.ink_bottom = first_ink ? g->ink_y1 : std::max(t.ink_bottom, g->ink_y1);
    first_ink = false;
    t.has_ink = true;
  }
  if (t.has_ink) {
    const auto h = static_cast<std::uint16_t>(t.ink_bottom - t.ink_top + 1);
    t.ink_height = h == 0 ? 65535 : h;
  }
  const auto& question = t.glyphs['?' - 32];
  t.fallback_advance = question ? question->advance : median_advance(t.glyphs);
  return t;
}

std::uint16_t FontTable::median_advance(std::span<const std::optional<Glyph>> glyphs) {
  std::vector<std::uint16_t> advances;
  for (const auto& g : glyphs)
    if (g) advances.push_back(g->advance);
  if (advances.empty()) return 0;
  std::sort(advances.begin(), advances.end());
  return advances[advances.size() / 2];
}

std::uint16_t FontTable::advance(std::uint8_t code) const {
  if (code < 32 || std::size_t(code - 32) >= glyphs.size() || !glyphs[code - 32]) return fallback_advance;
  return glyphs[code - 32]->advance;
}

const Glyph* FontTable::glyph_of(char32_t c) const {
  const auto code = rw_data::language::font_code(c);
  if (!code || *code < 32 || std::size_t(*code - 32) >= glyphs.size() || !glyphs[*code - 32]) return nullptr;
  return &*glyphs[*code - 32];
}

TextMeasure FontTable::measure_str(std::string_view text) const {
  TextMeasure m;
  m.ink_height = ink_height;
  m.extent = extent;
  for_each_char(text, [&](char32_t c) {
    const Glyph* g = glyph_of(c);
    const std::uint32_t adv = g ? g->advance : fallback_advance;
    if (!m.overflowed) {
      if (m.width > std::numeric_limits<std::uint32_t>::max() - adv) {
        m.width = std::numeric_limits<std::uint32_t>::max();
        m.overflowed = true;
      } else {
        m.width += adv;
      }
    }
    m.chars = sat_add_u32(m.chars, 1);
    if (!g) m.missing = sat_add_u32(m.missing, 1);
  });
  return m;
}

rw_core::Result<FontAtlas> FontAtlas::from_rgba(std::string name, std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint8_t> texels) {
  auto table = FontTable::from_rgba(width, height, texels);
  if (!table) return std::move(table).error();
  FontAtlas a;
  a.name = std::move(name);
  a.sheet.assign(texels.begin(), texels.end());
  a.table = std::move(table).value();
  a.sheet_width = width;
  a.cell = a.table.cell;
  return a;
}

std::uint32_t FontAtlas::text_width(std::string_view text) const { return table.measure_str(text).width; }

std::size_t FontAtlas::draw_text_tinted(hud::Surface& surface, std::int32_t x, std::int32_t y, std::string_view text,
                                        std::uint32_t tint) const {
  std::size_t n = 0;
  if (under) n = draw_pass(surface, x, y, text, *under, std::nullopt);
  const std::size_t m = draw_pass(surface, x, y, text, sheet, tint & 0xFFFFFF);
  return n > std::numeric_limits<std::size_t>::max() - m ? std::numeric_limits<std::size_t>::max() : n + m;
}

std::size_t FontAtlas::draw_pass(hud::Surface& surface, std::int32_t x, std::int32_t y, std::string_view text,
                                 std::span<const std::uint8_t> sheet_bytes, std::optional<std::uint32_t> tint) const {
  std::size_t written = 0;
  std::int32_t pen = x;
  for_each_char(text, [&](char32_t ch) {
    const Glyph* g = table.glyph_of(ch);
    if (!g) {
      pen = sat_add_i32(pen, table.fallback_advance);
      return;
    }
    if (g->has_ink) {
      const std::int64_t left = std::int64_t{pen} + g->ink_x0 - g->bar_x;
      const std::int64_t top = std::int64_t{y} + g->ink_y0 - table.ink_top;
      const std::size_t sx0 = std::size_t(g->cell_col) * cell + g->ink_x0;
      const std::size_t sy0 = std::size_t(g->cell_row) * cell + g->ink_y0;
      for (std::uint32_t j = 0; j <= std::uint32_t(g->ink_y1 - g->ink_y0); ++j) {
        const std::int64_t ty = top + j;
        if (ty < 0 || ty >= surface.height) continue;
        for (std::uint32_t i = 0; i <= std::uint32_t(g->ink_x1 - g->ink_x0); ++i) {
          const std::int64_t tx = left + i;
          const std::size_t o = ((sy0 + j) * sheet_width + sx0 + i) * 4;
          if (o + 4 > sheet_bytes.size()) continue;
          const std::uint32_t a = sheet_bytes[o + 3];
          if (a == 0 || tx < 0 || tx >= surface.width) continue;
          const std::uint32_t rgb =
              tint ? (*tint & 0xFFFFFF)
                   : (std::uint32_t{sheet_bytes[o]} | std::uint32_t{sheet_bytes[o + 1]} << 8 |
                      std::uint32_t{sheet_bytes[o + 2]} << 16);
          if (surface.blend(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), rgb | a << 24) &&
              written != std::numeric_limits<std::size_t>::max())
            ++written;
        }
      }
    }
    pen = sat_add_i32(pen, g->advance);
  });
  return written;
}

}  // namespace rw_render::font
