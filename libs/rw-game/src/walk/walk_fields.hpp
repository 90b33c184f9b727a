// The walking fields of a figure, read in one place.
#pragma once

#include <cstdint>

#include "rw/game/figure.hpp"

namespace rw_game::walk_fields {

// Inner bound and radius of the job's goal shape (ring or approach).
// Not yet kept by the figure record: every goal is a plain one for now.
inline std::uint8_t goal_inner(const figure::Figure&) { return 0; }
inline std::uint8_t goal_radius(const figure::Figure&) { return 0; }

}  // namespace rw_game::walk_fields
