// Stand-ins for the job handlers and checks of modules that have not landed.
// Each notes "name(figure)" and changes nothing; those that answer give the
// installed answer or the neutral one (false, 0). The tag names the
// capability that replaces it.
#include "rw/core/text.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/tick_passes.hpp"
#include "rw/game/walk/job_calls.hpp"

namespace rw_game::world {
namespace {

void noted(const char* name, std::uint16_t id) { pending::note(rw_core::cat(name, "(", id, ")")); }

template <class R>
R answered(const char* name, std::uint16_t id, R neutral) {
  noted(name, id);
  if (const auto a = pending::answer(name)) return static_cast<R>(*a);
  return neutral;
}

}  // namespace

bool rts_job(World&, std::uint16_t id, Planner&) { return answered("rts_job", id, false); }          // PENDING(ECO)
bool hold_immobile(World&, std::uint16_t id) { return answered("hold_immobile", id, false); }         // PENDING(ECO)
void land_blow(World&, std::uint16_t id) { noted("land_blow", id); }                                   // PENDING(FIGHT)
std::uint8_t battle_check(World&, std::uint16_t id) { return answered<std::uint8_t>("battle_check", id, 0); }  // PENDING(BATTLE)
bool formation_turn(World&, std::uint16_t id) { return answered("formation_turn", id, false); }       // PENDING(FORM)
void waypoint_turn(World&, std::uint16_t id) { noted("waypoint_turn", id); }                           // PENDING(FORM)
bool rooted(const World&, std::uint16_t id) { return answered("rooted", id, false); }                 // PENDING(SPELL)

void cast_pre_resolve(World&, std::uint16_t id) { noted("cast_pre_resolve", id); }                     // PENDING(SPELL)
void cast_done(World&, std::uint16_t id) { noted("cast_done", id); }                                   // PENDING(SPELL)
void pre_cast(World&, std::uint16_t id) { noted("pre_cast", id); }                                     // PENDING(SPELL)
bool attack_monument_pre(World&, std::uint16_t id) { return answered("attack_monument_pre", id, false); }  // PENDING(FIGHT)
bool attack_building_pre(World&, std::uint16_t id) { return answered("attack_building_pre", id, false); }  // PENDING(FIGHT)
bool hunt_pre(World&, std::uint16_t id) { return answered("hunt_pre", id, false); }                   // PENDING(FIGHT)
bool manual_walk_pre(World&, std::uint16_t id) { return answered("manual_walk_pre", id, false); }     // PENDING(FIGHT)
void manual_walk_post(World&, std::uint16_t id) { noted("manual_walk_post", id); }                     // PENDING(FIGHT)
bool walk_to_npc_pre(World&, std::uint16_t id) { return answered("walk_to_npc_pre", id, false); }     // PENDING(FIGHT)
void hit_target(World&, std::uint16_t id) { noted("hit_target", id); }                                 // PENDING(FIGHT)
void aim_done(World&, std::uint16_t id) { noted("aim_done", id); }                                     // PENDING(FIGHT)
void recover_done(World&, std::uint16_t id) { noted("recover_done", id); }                             // PENDING(FIGHT)
void critical_hit(World&, std::uint16_t id) { noted("critical_hit", id); }                             // PENDING(FIGHT)
void die_done(World&, std::uint16_t id) { noted("die_done", id); }                                     // PENDING(BATTLE)
void release_done(World&, std::uint16_t id) { noted("release_done", id); }                             // PENDING(BATTLE)
void walk_to_portal(World&, std::uint16_t id, Planner&) { noted("walk_to_portal", id); }               // PENDING(TRAVEL)

}  // namespace rw_game::world
