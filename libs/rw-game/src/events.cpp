#include "rw/game/events.hpp"

#include <array>

namespace rw_game::world {

std::string_view debug_name(Blow blow) noexcept {
  switch (blow) {
    case Blow::Melee: return "Melee";
    case Blow::Ranged: return "Ranged";
    case Blow::Spell: return "Spell";
    case Blow::SpellRanged: return "SpellRanged";
  }
  return "Melee";
}

}  // namespace rw_game::world

namespace rw_game::script_events {
namespace {

using namespace sim_event;

constexpr std::uint64_t kEndMemoryTicks = 20;

bool bit(std::uint64_t mask, std::uint8_t code) { return code < 64 && ((mask >> code) & 1u) != 0; }

// Whether an end noted at `stamp` is too old to remember at `tick`.
bool forgotten(std::uint64_t stamp, std::uint64_t tick) { return (tick > stamp ? tick - stamp : 0) > kEndMemoryTicks; }

// The hook's answer when the hook mask has `code` and a hook is installed;
// the empty answer otherwise.
HookAnswer ask(ScriptEvents& e, std::uint8_t code, std::uint8_t kind, std::uint8_t phase, SimEvent event) {
  if (!bit(e.hook_mask, code) || !e.hook) return {};
  return e.hook->before(HookEvent{kind, phase, std::move(event)});
}

}  // namespace

std::uint8_t code(const SimEvent& event) noexcept {
  static constexpr std::array<std::uint8_t, 17> kCodes = {0, 4, 6, 7, 8, 9, 11, 14, 15, 18, 20, 21, 22, 0, 30, 31, 32};
  if (const auto* phase = std::get_if<HitPhase>(&event)) return static_cast<std::uint8_t>(25 + phase->phase);
  return kCodes[event.index()];
}

void record(ScriptEvents& e, SimEvent event) {
  if (bit(e.listen_mask, code(event))) e.events.push_back(std::move(event));
}

void install(ScriptEvents& e, std::shared_ptr<EventHook> hook) {
  e.hook_mask = hook ? hook->before_mask() : 0;
  e.hook = std::move(hook);
}

HookAnswer attack(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint8_t blow,
                  std::uint16_t chance, std::uint16_t raw, bool hit) {
  Attack ev{attacker, target, blow, chance, raw, hit, e.roll};
  const HookAnswer answer = ask(e, 7, 2, 0, ev);
  ev.raw = answer.value.value_or(raw);
  ev.hit = answer.hit.value_or(hit);
  record(e, ev);
  e.roll = 0;
  return answer;
}

std::uint16_t melee_hit(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                        bool countered) {
  damage = ask(e, 8, 3, 0, MeleeHit{attacker, target, damage, countered}).value.value_or(damage);
  record(e, MeleeHit{attacker, target, damage, countered});
  return hit_phases(e, attacker, target, damage, Blow::Melee);
}

std::pair<bool, std::uint16_t> ranged_hit(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target,
                                          std::uint16_t damage) {
  const HookAnswer answer = ask(e, 9, 4, 0, RangedHit{attacker, target, damage, true});
  if (answer.cancel) {
    record(e, RangedHit{attacker, target, 0, false});
    return {false, damage};
  }
  damage = answer.value.value_or(damage);
  record(e, RangedHit{attacker, target, damage, true});
  damage = hit_phases(e, attacker, target, damage, Blow::Ranged);
  damage = ask(e, 32, 12, 0, PhysEffect{attacker, target, damage}).value.value_or(damage);
  record(e, PhysEffect{attacker, target, damage});
  return {true, damage};
}

std::uint16_t hit_phases(ScriptEvents& e, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                         Blow blow) {
  for (std::uint8_t phase = 1; phase <= 4; ++phase) {
    const HitPhase ev{phase, attacker, target, damage, blow};
    damage = ask(e, static_cast<std::uint8_t>(25 + phase), 9, phase, ev).value.value_or(damage);
    record(e, HitPhase{phase, attacker, target, damage, blow});
  }
  return damage;
}

std::uint8_t refresh(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line,
                     std::uint16_t target, const std::vector<SlotSpell>& older, std::uint8_t verdict,
                     std::uint8_t rule) {
  Refresh ev{slot, spell, line, target, older, verdict, rule};
  ev.verdict = ask(e, 4, 1, 0, ev).verdict.value_or(verdict);
  const std::uint8_t result = ev.verdict;
  record(e, std::move(ev));
  return result;
}

bool aura_apply(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line, std::uint16_t caster,
                std::uint16_t target, std::uint32_t run) {
  AuraApply ev{slot, spell, line, caster, target, run, false};
  ev.cancelled = ask(e, 20, 7, 0, ev).cancel;
  record(e, ev);
  return ev.cancelled;
}

bool dispel(ScriptEvents& e, std::uint16_t slot, std::uint16_t spell, std::uint16_t line, std::uint16_t target,
            bool white, bool ends) {
  Dispel ev{slot, spell, line, target, white, ends};
  ev.ends = ask(e, 22, 8, 0, ev).ends.value_or(ends);
  record(e, ev);
  return ev.ends;
}

bool worker_enter(ScriptEvents& e, std::uint16_t building, std::uint16_t figure, std::uint16_t player) {
  WorkerEnter ev{building, figure, player, false};
  ev.cancelled = ask(e, 14, 6, 0, ev).cancel;
  record(e, ev);
  return ev.cancelled;
}

std::uint16_t enchant_chance(ScriptEvents& e, std::uint16_t caster, std::uint16_t target, std::uint16_t spell,
                             std::uint16_t line, std::uint16_t chance) {
  EnchantChance ev{caster, target, spell, line, chance};
  ev.chance = ask(e, 31, 11, 0, ev).value.value_or(chance);
  record(e, ev);
  return ev.chance;
}

HookAnswer ask_dying(ScriptEvents& e, const Dying& event) { return ask(e, 11, 5, 0, event); }

void note_end(ScriptEvents& e, std::uint16_t slot, std::uint8_t reason, std::uint64_t tick) {
  std::erase_if(e.ends, [&](const auto& entry) { return forgotten(entry.second.second, tick); });
  e.ends[slot] = {reason, tick};
}

std::string_view end_reason_of(const ScriptEvents& e, std::uint16_t slot, std::uint64_t tick) {
  auto it = e.ends.find(slot);
  if (it == e.ends.end()) return "expired";
  const auto [reason, stamp] = it->second;
  if (forgotten(stamp, tick)) return "expired";
  switch (reason) {
    case 1: return "target_died";
    case 2: return "replaced";
    case 3: return "broken";
    default: return "expired";
  }
}

}  // namespace rw_game::script_events
