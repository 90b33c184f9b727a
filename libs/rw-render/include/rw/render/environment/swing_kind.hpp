// The family of a swaying plant material, which decides how it moves in the
// wind.
#pragma once

#include <cstdint>
#include <string_view>

namespace rw_render {

struct SwingKind {
  enum Value : std::uint8_t {
    Still = 0,      // does not sway (never chosen from a name)
    Broadleaf = 1,  // broad-leaved tree
    Conifer = 2,    // needle tree
    Bare = 3,       // dead, leafless, burnt, cut or felled tree, stump or log
    Plant = 4,      // bush, shrub, reed, fern, flower, grass, crop, vine, hedge; also the fallback
  };
  Value value = Still;

  constexpr SwingKind() = default;
  constexpr SwingKind(Value v) : value(v) {}

  // The family named by words in a material's name text (ASCII case ignored,
  // words matched anywhere); never Still.
  static SwingKind of_name(std::string_view name);

  bool operator==(const SwingKind&) const = default;
};

}  // namespace rw_render
