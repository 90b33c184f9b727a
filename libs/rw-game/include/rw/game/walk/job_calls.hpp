// Operations of other modules that the figure step and the walk step call:
// the job handlers of fighting, spells, battle, the strategy economy,
// formations and travel, and the spell effect that roots a figure. Until
// their modules land they are neutral stand-ins (src/pending/job_calls.cpp)
// that note their call for the pending-call recorder; the ones that answer
// take a test's installed answer (`pending::set_answers`) under their name.
#pragma once

#include <cstdint>

namespace rw_game::world {

struct World;
class Planner;

// The strategy economy's jobs: true when the job was one of them and ran.
bool rts_job(World& w, std::uint16_t id, Planner& planner);
// Whether the figure stays put this tick (a tower's guard).
bool hold_immobile(World& w, std::uint16_t id);
// The blow of a melee strike lands on the job's target.
void land_blow(World& w, std::uint16_t id);
// The battle check of a walking or idle figure; its answer 5 re-runs the step.
std::uint8_t battle_check(World& w, std::uint16_t id);
// The formation turn of a member: true when it restarted the figure's walk and
// the job is to run at once.
bool formation_turn(World& w, std::uint16_t id);
// The turn of a figure walking its waypoint list.
void waypoint_turn(World& w, std::uint16_t id);
// Whether a spell effect roots the figure to its cell.
bool rooted(const World& w, std::uint16_t id);

// Job handlers. The `_pre` ones answer whether the figure walks on.
void cast_pre_resolve(World& w, std::uint16_t id);
void cast_done(World& w, std::uint16_t id);
void pre_cast(World& w, std::uint16_t id);
bool attack_monument_pre(World& w, std::uint16_t id);
bool attack_building_pre(World& w, std::uint16_t id);
bool hunt_pre(World& w, std::uint16_t id);
bool manual_walk_pre(World& w, std::uint16_t id);
void manual_walk_post(World& w, std::uint16_t id);
bool walk_to_npc_pre(World& w, std::uint16_t id);
void hit_target(World& w, std::uint16_t id);
void aim_done(World& w, std::uint16_t id);
void recover_done(World& w, std::uint16_t id);
void critical_hit(World& w, std::uint16_t id);
void die_done(World& w, std::uint16_t id);
void release_done(World& w, std::uint16_t id);
void walk_to_portal(World& w, std::uint16_t id, Planner& planner);

}  // namespace rw_game::world
