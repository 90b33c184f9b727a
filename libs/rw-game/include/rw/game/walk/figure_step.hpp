// The per-tick step of a figure: how long a step takes and how the figure
// walks from one cell to the next.
#pragma once

#include <cstdint>

namespace rw_game::world {

struct World;

// Sets the duration of the step the figure has just taken, in 16.16 ticks:
// the walk costs of the two tiles, the job's step length, the turn or the
// diagonal, weariness, walking speed, pace and running. The whole ticks go to
// the countdown (at least one, at most 65,535), the fraction is carried into
// the next step. Nothing for a missing figure.
void arm_step(World& w, std::uint16_t id);

}  // namespace rw_game::world
