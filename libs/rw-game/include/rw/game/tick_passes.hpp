// The passes the tick calls that belong to other modules of the simulation.
// Until their modules land they are neutral stand-ins (src/pending/tick.cpp):
// each changes nothing and only notes its call for the pending-call recorder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/view/vocab.hpp"

namespace rw_game::world {

struct World;
using rw_view::vocab::Cell;

// The tick's stages, in the order the tick runs them.
void creature_pass(World& w);                                                      // clan AI
void formation_step(World& w);                                                     // formations
void sight_pass(World& w);                                                         // sight
void fog_pass(World& w);                                                           // fog of war
void step_spells(World& w);                                                        // spells
void run_scheduled(World& w);                                                      // scheduled dialogs
void forest_spirit_pass(World& w);                                                 // figures
void regen_pass(World& w);                                                         // regeneration
void monument_shots(World& w);                                                     // monument shots
void step_projectiles(World& w);                                                   // projectiles
void monument_pass(World& w);                                                      // monuments
void demolition_pass(World& w);                                                    // buildings
void entry_claims_pass(World& w);
void construction_top_up(World& w);
void upgrades_pass(World& w);                                                      // upgrades
void effects_pass(World& w);                                                       // visual effects
void loot_step(World& w);                                                          // loot

// Operations the respawn pass and the idle handler call.
std::optional<Cell> respawn_player(World& w, std::uint16_t player);                // heroes
void dispatch_routine(World& w, std::uint16_t figure);                             // figures
std::uint16_t daylight(const World& w);                                            // sight: 0 night .. 256 day
// Whether two figures are enemies under the world's battle rules.
bool enemies(const World& w, std::uint16_t a, std::uint16_t b);                    // battle rules

}  // namespace rw_game::world

namespace rw_game::pending {

// Notes the calls of the stand-ins, in order, while installed on the calling
// thread (tests use it to see which passes ran). `log` null uninstalls.
void set_recorder(std::vector<std::string>* log) noexcept;
// Appends `call` to the installed log, if any.
void note(std::string call);

}  // namespace rw_game::pending
