// The walking fields of a figure, read in one place.
#pragma once

#include <cstdint>

#include "rw/game/figure.hpp"
#include "rw/game/path_goals.hpp"
#include "rw/game/walk/job_codes.hpp"

namespace rw_game::walk_fields {

// Inner bound and radius of the job's goal shape (ring or approach).
// Not yet kept by the figure record: every goal is a plain one for now.
inline std::uint8_t goal_inner(const figure::Figure&) { return 0; }
inline std::uint8_t goal_radius(const figure::Figure&) { return 0; }

// Whether the figure stands anywhere: in play and alive.
inline bool stands(const figure::Figure& f) {
  return f.owner != figure::kOwnerNone && (f.flags & figure::flag::kDead) == 0;
}

// What the figure is to others looking for a cell: fixed when it works on
// its spot or is held in place, else a mover.
inline path::Occupant occupant_kind(const figure::Figure& f) {
  constexpr std::uint32_t kHeldInPlace = 0x20000;
  return job::is_working_job(f.job.job) || (f.flags & kHeldInPlace) != 0 ? path::Occupant::Fixed
                                                                          : path::Occupant::Mover;
}

}  // namespace rw_game::walk_fields
