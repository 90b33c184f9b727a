// Walk cycles: how far one second of a figure's walk, run or carry clip
// carries it over the ground (world units, at figure scale 1), so that the
// clip plays at the rate its feet move. Constant data, callable from any
// thread.
#pragma once

#include <optional>
#include <string_view>

#include "rw/render/figures/figure_anim.hpp"

namespace rw_render::walk_cycles {

// The rates of one animation set, world units per second of clip.
struct WalkCycles {
  float walk = 0;
  float run = 0;
  float war = 0;
  float retreat = 0;
  float carry_shoulder = 0;
  float carry_front = 0;
  float carry_magic = 0;

  bool operator==(const WalkCycles&) const = default;
};

// The row of an animation set, compared whole and exactly (case matters, no
// '+' splitting); none when it has no row.
std::optional<WalkCycles> cycles_for(std::string_view animset);

// The rate of a clip kind for an animation set: its row, else the row of the
// name followed by "_normal", else the defaults (2.7 for Run and War, 1.4 for
// Retreat and the carry kinds, 1.3 for every other kind). CarryFish is 1.4
// with a row too.
float walk_cycle(std::string_view animset, figure_anim::ClipKind kind);

}  // namespace rw_render::walk_cycles
