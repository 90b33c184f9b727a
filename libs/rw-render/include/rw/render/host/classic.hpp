// The classic look: classic water, classic sky and classic lighting (the
// Original lighting mode), chosen by the graphics options, the scenario
// harness or, when neither has chosen, EMBERLANE_CLASSIC.
#pragma once

#include <cstdint>
#include <string_view>

namespace rw_render::classic {

// The look packed as the options pass it: water in bits 0-7, sky in bits
// 8-15, lighting in bits 16-23 (each 0 or 1).
struct ClassicLook {
  bool water = false;
  bool sky = false;
  bool lighting = false;

  std::uint32_t packed() const;
  static ClassicLook unpack(std::uint32_t packed);

  // Tokens cut at spaces, commas and semicolons, trimmed and lowered:
  // "water", "sky", "light"/"lighting", "all"/"original" (all three); other
  // tokens are ignored. Answers the packed look.
  static std::uint32_t parse(std::string_view text);

  bool operator==(const ClassicLook&) const = default;
};

// Stores the look (a packed value; any non-zero byte counts as on).
void set_classic(std::uint32_t packed);

// The stored look. When none is stored yet, reads EMBERLANE_CLASSIC once
// (absent or not UTF-8: all off), stores what it gives and answers it.
std::uint32_t classic();

}  // namespace rw_render::classic
