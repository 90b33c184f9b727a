// A font sheet, whatever it holds, read as a font table and used to measure
// and draw text. The first byte chooses the form: with its top bit set the
// next four bytes give width and height (u16 each, little-endian) and the
// rest is the texel bytes as they stand; otherwise the sheet is a square of
// 64, 128, 192 or 256 texels filled from the rest, repeated or cut to size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rw/render/host/font.hpp"
#include "rw/render/host/hud.hpp"
#include "rw/render/host/overlay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::uint32_t w, h;
  std::vector<std::uint8_t> texels;
  if (data[0] & 0x80) {
    if (size < 5) return 0;
    w = data[1] | std::uint32_t{data[2]} << 8;
    h = data[3] | std::uint32_t{data[4]} << 8;
    texels.assign(data + 5, data + size);
  } else {
    w = h = 64 * (1 + data[0] % 4);
    texels.resize(std::size_t(w) * h * 4);
    if (size > 1)
      for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = data[1 + i % (size - 1)];
  }
  auto atlas = rw_render::font::FontAtlas::from_rgba("fuzz", w, h, texels);
  if (!atlas.ok()) return 0;
  const char* text = "Ab?\xC3\xA9 \xE4\xB8\xAD!";
  (void)atlas->table.measure_str(text);
  auto surface = rw_render::hud::Surface::make(64, 24);
  if (surface.ok()) (void)atlas->draw_text_tinted(*surface, -3, 2, text, 0xFF00FF);
  rw_render::marks::Overlay overlay(48, 20);
  overlay.draw_face_text(*atlas, text, 0x00FFFF, 200, 20.0f, 10.0f);
  return 0;
}
