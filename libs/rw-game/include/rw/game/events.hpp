// The operations of the script events: each asks the installed hook first
// when it wants that kind of event, takes its answer into account, and
// records the event when the mod event bus listens for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/game/script_events.hpp"

namespace rw_game::script_events {

// Appends the event when the bus listens for its code; drops it otherwise.
void record(ScriptEvents& e, SimEvent event);
// Installs a hook (or none); the hook mask becomes its before mask (0 for none).
void install(ScriptEvents& e, std::shared_ptr<EventHook> hook);

HookAnswer attack(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint8_t blow,
                  std::uint16_t chance, std::uint16_t raw, bool hit);
// The damage after the hit phases.
std::uint16_t melee_hit(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                        bool countered);
// (landed, damage)
std::pair<bool, std::uint16_t> ranged_hit(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target,
                                          std::uint16_t damage);
std::uint16_t hit_phases(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                         Blow blow);
std::uint8_t refresh(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line,
                     std::uint16_t target, const std::vector<sim_event::SlotSpell>& older, std::uint8_t verdict,
                     std::uint8_t rule);
// Whether the hook cancelled the aura.
bool aura_apply(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line, std::uint16_t caster,
                std::uint16_t target, std::uint32_t run);
// Whether the dispel ends the slot.
bool dispel(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line, std::uint16_t target,
            bool white, bool ends);
// Whether the hook cancelled the entry.
bool worker_enter(ScriptEvents& e, std::uint16_t building, std::uint16_t figure, std::uint16_t player);
std::uint16_t enchant_chance(ScriptEvents& e, std::uint16_t caster, std::uint16_t target, std::uint16_t spell,
                             std::uint16_t line, std::uint16_t chance);
// The hook's answer about a dying figure (kind 5), or the empty answer.
HookAnswer ask_dying(ScriptEvents& e, const sim_event::Dying& event);

// Notes why a spell slot ended, forgetting notes older than 20 ticks.
void note_end(ScriptEvents& e, std::uint16_t slot, std::uint8_t reason, std::uint64_t tick);
// "target_died", "replaced", "broken" for a recent note of reason 1, 2, 3;
// "expired" otherwise.
std::string_view end_reason_of(const ScriptEvents& e, std::uint16_t slot, std::uint64_t tick);

}  // namespace rw_game::script_events
