// Stand-ins for the passes and operations of the tick whose modules have not
// landed. Each is neutral: it changes nothing, draws nothing and only notes
// its call. The tag names the module that replaces it.
#include <utility>

#include "rw/core/text.hpp"
#include "rw/game/tick_passes.hpp"

namespace rw_game::pending {
namespace {
thread_local std::vector<std::string>* tls_log = nullptr;
}

void set_recorder(std::vector<std::string>* log) noexcept { tls_log = log; }

void note(std::string call) {
  if (tls_log != nullptr) tls_log->push_back(std::move(call));
}

}  // namespace rw_game::pending

namespace rw_game::world {

using pending::note;

void creature_pass(World&) { note("creature_pass"); }        // PENDING(CAI)
void formation_step(World&) { note("formation_step"); }      // PENDING(FORM)
void sight_pass(World&) { note("sight_pass"); }              // PENDING(SIGHT)
void fog_pass(World&) { note("fog_pass"); }                  // PENDING(FOG)
void step_spells(World&) { note("step_spells"); }            // PENDING(SPELL)
void run_scheduled(World&) { note("run_scheduled"); }        // PENDING(DIALOG)
void forest_spirit_pass(World&) { note("forest_spirit_pass"); }  // PENDING(FIG)
void regen_pass(World&) { note("regen_pass"); }              // PENDING(REGEN)
void monument_shots(World&) { note("monument_shots"); }      // PENDING(REGEN)
void step_projectiles(World&) { note("step_projectiles"); }  // PENDING(SPELL)
void monument_pass(World&) { note("monument_pass"); }        // PENDING(BLD)
void demolition_pass(World&) { note("demolition_pass"); }    // PENDING(BLD)
void entry_claims_pass(World&) { note("entry_claims_pass"); }  // PENDING(BLD)
void construction_top_up(World&) { note("construction_top_up"); }  // PENDING(BLD)
void upgrades_pass(World&) { note("upgrades_pass"); }        // PENDING(BLD)
void effects_pass(World&) { note("effects_pass"); }          // PENDING(BLD)
void loot_step(World&) { note("loot_step"); }                // PENDING(HERO)

// PENDING(HERO): nobody is placed yet.
std::optional<Cell> respawn_player(World&, std::uint16_t player) {
  note(rw_core::cat("respawn_player(", player, ")"));
  return std::nullopt;
}

// PENDING(FIG)
void dispatch_routine(World&, std::uint16_t figure) { note(rw_core::cat("dispatch_routine(", figure, ")")); }

// PENDING(BATTLE): nobody is an enemy until the battle rules' relations land.
bool enemies(const World&, std::uint16_t a, std::uint16_t b) {
  note(rw_core::cat("enemies(", a, ", ", b, ")"));
  return false;
}

// PENDING(SIGHT): full day until the day clock's light lands.
std::uint16_t daylight(const World&) { return 256; }

}  // namespace rw_game::world
