// The per-tick step of a figure: what one figure does in one tick, the
// walking job, how long a step takes, and the ways back to idling.
#pragma once

#include <cstdint>
#include <memory>

#include "rw/view/vocab.hpp"

namespace rw_game::figure {
struct Figure;
}

namespace rw_game::world {

struct World;
class Planner;
using rw_view::vocab::Cell;

// One figure's tick: the gate, a pending job switch, a blow, the job
// countdown, the formation and waypoint turns, the battle check and the job's
// handler, in passes while the figure asks to be stepped again (at most 100).
void step_figure(World& w, std::uint16_t id, Planner& planner);
// As above with the tick's planner; without one the figure plans over the
// walk grid.
void step_figure(World& w, std::uint16_t id, const std::shared_ptr<Planner>& planner);

// The walking job: one walk step, then idling on arrival or when no way is
// left.
void walk(World& w, std::uint16_t id, Planner& planner);

// Sets the duration of the step the figure has just taken, in 16.16 ticks:
// the walk costs of the two tiles, the job's step length, the turn or the
// diagonal, weariness, walking speed, pace and running. The whole ticks go to
// the countdown (at least one, at most 65,535), the fraction is carried into
// the next step. Nothing for a missing figure.
void arm_step(World& w, std::uint16_t id);

// Puts the figure to its idle job (the pet's or the warrior's), at its cell
// when `keep_place`, and starts its next queued job if it has one.
void set_idle(World& w, std::uint16_t id, bool keep_place);
// Starts the next queued job, or idles: in place for the kinds that stand
// still, else as a warrior.
void enter_idle(World& w, std::uint16_t id);
// Restarts a walk to `to` with the mode byte, running when `run`.
void reenter_walk(World& w, std::uint16_t id, Cell to, std::uint8_t mode, bool run);
// The pet's idle job: follow the master, or wait a little.
void pet_idle(World& w, std::uint16_t id);
// Walks toward the master when it is far or hard to reach; a pet without a
// reachable master dies, anyone else forgets the master.
void follow_master(World& w, std::uint16_t figure);
// The job flags of `f` entering job `job` (clears its no-way bit).
std::uint16_t enter_job_flags(figure::Figure& f, std::uint8_t job);
// Sets the figure's stance bytes that its battle check reads: its hold
// (non-zero: holds its position) and its follower role (1 fights along with
// its master, 2 passive). Nothing for a missing figure.
void set_hold(World& w, std::uint16_t id, std::uint8_t hold);
void set_follower_role(World& w, std::uint16_t id, std::uint8_t role);

// The whole ticks a job lasts: the job table's, or the fixed length of the
// dying and corpse jobs when the table has none.
std::uint16_t job_duration(const World& w, std::uint16_t job);

}  // namespace rw_game::world
