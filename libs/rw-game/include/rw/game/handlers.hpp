// The handler state of the world: the bookkeeping of the job handlers, the
// combat rolls, the spell state and the tick's game events (data only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"
#include "rw/game/rng.hpp"
#include "rw/game/script_events.hpp"
#include "rw/game/spells.hpp"

namespace rw_game::handlers {

namespace game_event {
using U16 = std::uint16_t;
struct FigureHurt { U16 figure = 0; };
struct Swing { U16 attacker = 0, target = 0, chance = 0; bool hit = false; U16 raw = 0, damage = 0; };
struct Shot { U16 shooter = 0, target = 0, chance = 0; bool hit = false; U16 damage = 0; std::uint32_t flight = 0; };
struct MeleeAbility { U16 figure = 0, spell = 0, line = 0, ticks = 0; };
struct SpellResolved { U16 caster = 0, target = 0, spell = 0; bool resisted = false; U16 damage = 0; };
struct ManaPaid { U16 caster = 0, amount = 0; };
struct CastRefused { U16 caster = 0, spell = 0; };
struct SpellAdded { U16 slot = 0, spell = 0, caster = 0, target = 0; std::uint8_t origin = 0; };
struct Healed { U16 caster = 0, target = 0, amount = 0; };
struct SpellDamage { U16 caster = 0, target = 0, damage = 0; };
struct SpellUnsupported { U16 spell = 0; };
struct Died { U16 figure = 0, killer = 0; };
struct BuildingHit { U16 attacker = 0, building = 0, damage = 0; };
struct DialogStarted { U16 avatar = 0, npc = 0; };
struct ObjectDialogStarted { U16 avatar = 0, object = 0; std::uint32_t script_id = 0; };
RW_DEBUG_RECORD(FigureHurt, figure)
RW_DEBUG_RECORD(Swing, attacker, target, chance, hit, raw, damage)
RW_DEBUG_RECORD(Shot, shooter, target, chance, hit, damage, flight)
RW_DEBUG_RECORD(MeleeAbility, figure, spell, line, ticks)
RW_DEBUG_RECORD(SpellResolved, caster, target, spell, resisted, damage)
RW_DEBUG_RECORD(ManaPaid, caster, amount)
RW_DEBUG_RECORD(CastRefused, caster, spell)
RW_DEBUG_RECORD(SpellAdded, slot, spell, caster, target, origin)
RW_DEBUG_RECORD(Healed, caster, target, amount)
RW_DEBUG_RECORD(SpellDamage, caster, target, damage)
RW_DEBUG_RECORD(SpellUnsupported, spell)
RW_DEBUG_RECORD(Died, figure, killer)
RW_DEBUG_RECORD(BuildingHit, attacker, building, damage)
RW_DEBUG_RECORD(DialogStarted, avatar, npc)
RW_DEBUG_RECORD(ObjectDialogStarted, avatar, object, script_id)
}  // namespace game_event

// One event of the tick, in declaration order of its variants.
using GameEvent =
    std::variant<game_event::FigureHurt, game_event::Swing, game_event::Shot, game_event::MeleeAbility,
                 game_event::SpellResolved, game_event::ManaPaid, game_event::CastRefused, game_event::SpellAdded,
                 game_event::Healed, game_event::SpellDamage, game_event::SpellUnsupported, game_event::Died,
                 game_event::BuildingHit, game_event::DialogStarted, game_event::ObjectDialogStarted>;

// A conversation waiting to open.
struct ScheduledDialog {
  std::uint64_t due = 0;
  std::uint16_t avatar = 0;
  std::uint16_t npc = 0;
  std::optional<std::uint16_t> object;
  bool operator==(const ScheduledDialog&) const = default;
};
RW_DEBUG_RECORD(ScheduledDialog, due, avatar, npc, object)

struct Handlers {
  spells::SpellTable spell_table;
  std::vector<GameEvent> game_events;  // the tick's output
  script_events::ScriptEvents script_events;
  std::map<std::uint16_t, std::uint16_t> spell_links;
  spells::ModJobs mod_jobs;
  std::set<std::uint16_t> spells_done;
  std::uint16_t script_word = 0;
  std::vector<ScheduledDialog> scheduled_dialogs;
  std::unique_ptr<rng::RollSource> rolls = std::make_unique<rng::RngRolls>();
  // Shared and read-only; a world made without game data has the one-spell catalogue.
  std::shared_ptr<const spells::SpellCatalog> spell_catalog =
      std::make_shared<const spells::SpellCatalog>(spells::SpellCatalog::builtin());
  std::map<std::uint16_t, std::vector<std::uint16_t>> spellbooks;
  std::map<std::uint16_t, spells::RecastStamps> recasts;
  std::map<std::uint16_t, std::uint16_t> critical_marks;  // figure -> attacker that made it react
  std::set<std::uint16_t> engaged;
  std::uint32_t spell_word = 0;
  std::uint8_t cast_switch = 0;
  std::uint8_t spell_tag = 0;
};

}  // namespace rw_game::handlers

namespace rw_game::handlers {
// The "spells" section's share of the handlers.
void sync_hash(const Handlers& handlers, world::sync::SyncHasher& h);
// The "script" section's share of the handlers.
void script_hash(const Handlers& handlers, world::sync::SyncHasher& h);
// What the handlers produced in the tick just run.
void sync_outputs(const Handlers& handlers, world::sync::SyncHasher& h);
}  // namespace rw_game::handlers
