// The game's UI fonts: square RGBA8 sheets of 16 × 16 cells (codes 32 and
// up) whose advance bars, opaque runs on one row of each cell, give the
// glyph metrics. The table reads the metrics; the atlas measures and draws
// text onto a Surface. No GPU header here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_render::hud {
class Surface;
}

namespace rw_render::font {

struct Glyph {
  bool has_ink = false;
  std::uint16_t ink_x0 = 0;  // ink box in cell coordinates, inclusive
  std::uint16_t ink_y0 = 0;
  std::uint16_t ink_x1 = 0;
  std::uint16_t ink_y1 = 0;
  std::uint16_t advance = 0;
  std::uint16_t bar_x = 0;
  std::uint8_t code = 0;
  std::uint8_t cell_col = 0;
  std::uint8_t cell_row = 0;
  bool operator==(const Glyph&) const = default;
};

struct TextMeasure {
  std::uint32_t width = 0;
  std::uint32_t chars = 0;
  std::uint32_t missing = 0;
  std::uint16_t ink_height = 0;
  std::uint16_t extent = 0;
  bool overflowed = false;
  bool operator==(const TextMeasure&) const = default;
};

inline constexpr std::size_t kGlyphCells = 224;  // codes 32 to 255

struct FontTable {
  std::vector<std::optional<Glyph>> glyphs;  // entry k is code k + 32
  std::uint32_t size = 0;
  std::uint16_t cell = 0;
  std::uint16_t fallback_advance = 0;
  std::uint16_t ink_top = 0;
  std::uint16_t ink_bottom = 0;
  std::uint16_t glyph_count = 0;
  std::uint16_t extent = 0;
  std::uint16_t bar_row = 0;
  std::uint16_t ink_height = 0;
  bool bar_above_last_row = false;
  bool has_ink = false;

  static rw_core::Result<FontTable> from_rgba(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> texels);
  // The upper middle advance of the present glyphs, 0 without any.
  static std::uint16_t median_advance(std::span<const std::optional<Glyph>> glyphs);

  TextMeasure measure_str(std::string_view text) const;
  std::uint16_t advance(std::uint8_t code) const;
  // The glyph drawn for a character, or none (no font code, below 32, no bar).
  const Glyph* glyph_of(char32_t c) const;
};

struct FontAtlas {
  std::string name;
  std::vector<std::uint8_t> sheet;
  FontTable table;
  std::optional<std::vector<std::uint8_t>> under;  // a shadow sheet drawn first, untinted
  std::uint32_t sheet_width = 0;
  std::uint16_t cell = 0;

  static rw_core::Result<FontAtlas> from_rgba(std::string name, std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> texels);
  std::uint32_t text_width(std::string_view text) const;
  // `under` untinted (when present), then the sheet tinted with the tint's
  // R, G and B; the counts of written pixels added.
  std::size_t draw_text_tinted(hud::Surface& surface, std::int32_t x, std::int32_t y, std::string_view text,
                               std::uint32_t tint) const;
  // One pass of `sheet_bytes` (laid out like `sheet`): the glyph's bar start
  // lands on the pen and the font's topmost ink on row y.
  std::size_t draw_pass(hud::Surface& surface, std::int32_t x, std::int32_t y, std::string_view text,
                        std::span<const std::uint8_t> sheet_bytes, std::optional<std::uint32_t> tint) const;
};

// Calls f(c) for each character of UTF-8 text; a byte that starts no valid
// sequence counts as one U+FFFD.
template <typename F>
void for_each_char(std::string_view text, F&& f);

char32_t decode_at(std::string_view text, std::size_t& i);

template <typename F>
void for_each_char(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) f(decode_at(text, i));
}

}  // namespace rw_render::font
