// The events the simulation reports to the scripts (data only).
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>
#include <optional>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_game::world {

// The kind of a blow.
enum class Blow : std::uint8_t { Melee = 0, Ranged = 1, Spell = 2, SpellRanged = 3 };
std::string_view debug_name(Blow blow) noexcept;

}  // namespace rw_game::world

namespace rw_game::script_events {

using world::Blow;

// The target of a cast.
struct Target {
  std::uint8_t kind = 0;
  std::uint16_t figure = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const Target&) const = default;
};
RW_DEBUG_RECORD(Target, kind, figure, x, y)

namespace sim_event {
using U16 = std::uint16_t;
// (slot, spell, line)
using SlotSpell = std::tuple<U16, U16, U16>;

struct Cast { U16 caster = 0, spell = 0, line = 0; Target target; U16 windup = 0; bool cancelled = false; bool operator==(const Cast&) const = default; };
struct Refresh { U16 slot = 0, spell = 0, line = 0, target = 0; std::vector<SlotSpell> older; std::uint8_t verdict = 0, rule = 0; bool operator==(const Refresh&) const = default; };
struct Stealth { U16 figure = 0, spell = 0; bool hidden = false; bool operator==(const Stealth&) const = default; };
struct Attack { U16 attacker = 0, target = 0; std::uint8_t blow = 0; U16 chance = 0, raw = 0; bool hit = false; U16 roll = 0; bool operator==(const Attack&) const = default; };
struct MeleeHit { U16 attacker = 0, target = 0, damage = 0; bool countered = false; bool operator==(const MeleeHit&) const = default; };
struct RangedHit { U16 attacker = 0, target = 0, damage = 0; bool landed = false; bool operator==(const RangedHit&) const = default; };
struct Dying { U16 figure = 0, killer = 0, amount = 0; Blow blow = Blow::Melee; bool survived = false; bool operator==(const Dying&) const = default; };
struct WorkerEnter { U16 building = 0, figure = 0, player = 0; bool cancelled = false; bool operator==(const WorkerEnter&) const = default; };
struct WorkerLeave { U16 building = 0, figure = 0, player = 0; bool operator==(const WorkerLeave&) const = default; };
struct BuildingRemoved { U16 building = 0, player = 0; std::uint8_t kind = 0; bool operator==(const BuildingRemoved&) const = default; };
struct AuraApply { U16 slot = 0, spell = 0, line = 0, caster = 0, target = 0; std::uint32_t run = 0; bool cancelled = false; bool operator==(const AuraApply&) const = default; };
struct AuraRemove { U16 slot = 0, spell = 0, line = 0, caster = 0, target = 0; bool operator==(const AuraRemove&) const = default; };
struct Dispel { U16 slot = 0, spell = 0, line = 0, target = 0; bool white = false, ends = false; bool operator==(const Dispel&) const = default; };
struct HitPhase { std::uint8_t phase = 0; U16 attacker = 0, target = 0, damage = 0; Blow blow = Blow::Melee; bool operator==(const HitPhase&) const = default; };
struct DamagePhase { U16 source = 0, target = 0, amount = 0; bool operator==(const DamagePhase&) const = default; };
struct EnchantChance { U16 caster = 0, target = 0, spell = 0, line = 0, chance = 0; bool operator==(const EnchantChance&) const = default; };
struct PhysEffect { U16 attacker = 0, target = 0, damage = 0; bool operator==(const PhysEffect&) const = default; };

RW_DEBUG_RECORD(Cast, caster, spell, line, target, windup, cancelled)
RW_DEBUG_RECORD(Refresh, slot, spell, line, target, older, verdict, rule)
RW_DEBUG_RECORD(Stealth, figure, spell, hidden)
RW_DEBUG_RECORD(Attack, attacker, target, blow, chance, raw, hit, roll)
RW_DEBUG_RECORD(MeleeHit, attacker, target, damage, countered)
RW_DEBUG_RECORD(RangedHit, attacker, target, damage, landed)
RW_DEBUG_RECORD(Dying, figure, killer, amount, blow, survived)
RW_DEBUG_RECORD(WorkerEnter, building, figure, player, cancelled)
RW_DEBUG_RECORD(WorkerLeave, building, figure, player)
RW_DEBUG_RECORD(BuildingRemoved, building, player, kind)
RW_DEBUG_RECORD(AuraApply, slot, spell, line, caster, target, run, cancelled)
RW_DEBUG_RECORD(AuraRemove, slot, spell, line, caster, target)
RW_DEBUG_RECORD(Dispel, slot, spell, line, target, white, ends)
RW_DEBUG_RECORD(HitPhase, phase, attacker, target, damage, blow)
RW_DEBUG_RECORD(DamagePhase, source, target, amount)
RW_DEBUG_RECORD(EnchantChance, caster, target, spell, line, chance)
RW_DEBUG_RECORD(PhysEffect, attacker, target, damage)
}  // namespace sim_event

// One event for the scripts, in declaration order of its variants.
using SimEvent = std::variant<sim_event::Cast, sim_event::Refresh, sim_event::Stealth, sim_event::Attack,
                              sim_event::MeleeHit, sim_event::RangedHit, sim_event::Dying, sim_event::WorkerEnter,
                              sim_event::WorkerLeave, sim_event::BuildingRemoved, sim_event::AuraApply,
                              sim_event::AuraRemove, sim_event::Dispel, sim_event::HitPhase, sim_event::DamagePhase,
                              sim_event::EnchantChance, sim_event::PhysEffect>;

// The event code (0 to 63) that the listen and hook masks test.
std::uint8_t code(const SimEvent& event) noexcept;

// What the hook is asked about: the kind byte (1 refresh, 2 attack, 3 melee
// hit, 4 ranged hit, 5 dying, 6 worker enter, 7 aura apply, 8 dispel, 9 hit
// phase, 11 enchant chance, 12 physical effect) and the event's values before
// the hook's changes; `phase` is the hit phase of kind 9.
struct HookEvent {
  std::uint8_t kind = 0;
  std::uint8_t phase = 0;
  SimEvent event;
};

// The hook's reply; the default is the empty answer.
struct HookAnswer {
  std::optional<std::uint16_t> value;
  std::optional<std::uint8_t> verdict;
  std::uint16_t life = 0;
  bool cancel = false;
  bool survive = false;
  std::optional<bool> hit;
  std::optional<bool> ends;
  bool operator==(const HookAnswer&) const = default;
};

}  // namespace rw_game::script_events
