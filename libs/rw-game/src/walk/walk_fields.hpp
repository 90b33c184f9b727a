// The walking fields of a figure, read in one place.
#pragma once

#include <cstdint>

#include "rw/game/figure.hpp"
#include "rw/game/path_goals.hpp"
#include "rw/game/walk/job_codes.hpp"

namespace rw_game::walk_fields {

// The walking state kept in the figure record's bytes:
//  - goal shape (ring or approach): inner bound and radius, the band of an
//    attack walk;
//  - route word: the turns still to walk, and the direction of the last step
//    taken along it;
//  - forced step: bit 3 set retries the direction in bits 0 to 2;
//  - step mark: blocked attempts on the current walk;
//  - countdown, carried fraction, step length and its fraction: the job timer.
#define RW_WALK_FIELD(type, name, member)                                   \
  inline type& name(figure::Figure& f) { return f.member; }                 \
  inline type name(const figure::Figure& f) { return f.member; }
RW_WALK_FIELD(std::uint8_t, goal_inner, attack_reach_min)
RW_WALK_FIELD(std::uint8_t, goal_radius, attack_reach_max)
RW_WALK_FIELD(std::uint32_t, route_code, step_wait)
RW_WALK_FIELD(std::uint8_t, route_heading, turn)
RW_WALK_FIELD(std::uint8_t, forced_step, facing_extra)
RW_WALK_FIELD(std::uint8_t, step_mark, blocked_steps)
RW_WALK_FIELD(std::uint16_t, countdown, job_timer[0])
RW_WALK_FIELD(std::uint16_t, step_carry, job_timer[1])
RW_WALK_FIELD(std::uint16_t, countdown_start, job_timer[2])
RW_WALK_FIELD(std::uint16_t, step_cost, job_timer[3])
#undef RW_WALK_FIELD

inline constexpr std::uint8_t kForced = 0x08;  // in the forced-step byte

// Whether the figure stands anywhere: in play and alive.
inline bool stands(const figure::Figure& f) {
  return f.owner != figure::kOwnerNone && (f.flags & figure::flag::kDead) == 0;
}

// Whether the figure takes part in walking: in play, on the map and alive
// (never a blocker otherwise).
inline bool in_play(const figure::Figure& f) {
  constexpr std::uint32_t kOffMap = 0x0002;
  return f.owner != figure::kOwnerNone && (f.flags & (kOffMap | figure::flag::kDead)) == 0;
}

// Held in place: the stay bit set on a live figure.
inline bool held_in_place(const figure::Figure& f) {
  return (f.flags & (figure::flag::kStays | figure::flag::kDead)) == figure::flag::kStays;
}

// What the figure is to others looking for a cell: fixed when it works on
// its spot or is held in place, else a mover.
inline path::Occupant occupant_kind(const figure::Figure& f) {
  constexpr std::uint32_t kHeldInPlace = 0x20000;
  return job::is_working_job(f.job.job) || (f.flags & kHeldInPlace) != 0 ? path::Occupant::Fixed
                                                                          : path::Occupant::Mover;
}

}  // namespace rw_game::walk_fields
