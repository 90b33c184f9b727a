// The world tick: `step` advances a world by one fixed tick of 100 ms through
// its passes in a fixed order, and the small passes that live in the tick.
#pragma once

#include <cstdint>
#include <memory>

#include <optional>
#include <utility>
#include <vector>

#include "rw/game/tick_passes.hpp"
#include "rw/game/world.hpp"

namespace rw_game::world {

class Planner;  // route planning (rw/game/walk/planning.hpp)

// Advances `w` by one tick: increments `tick`, makes `w` the calling thread's
// current world for the step's length (cleared on every way out, also when a
// pass throws), and runs the stages "creatures", "formations", "sight",
// "figures", the fog pass (every fifth tick while the fog is on), "spells",
// "regen", "projectiles" and "rest", each reported to the probe hook. The
// planner is only handed on to every figure's step.
//
// Tick outputs accumulate until taken: whoever steps the world (the running
// match, the test kit's runner, every benchmark) must drain them after each
// tick, or they grow without bound. They are `respawn_heartbeats`, `respawned`,
// `bind_returns`, `map_change`, the event lists of the hero, experience, loot,
// trade and strategy states (`heroes.events`, `xp.events`, `loot.events`,
// `trade.events`, `rts.events`), `handlers.game_events` and the script events
// (`handlers.script_events.events`); `drain_outputs` takes them all.
void step(World& w, const std::shared_ptr<Planner>& planner);

// The tick outputs of the ticks run since they were last taken.
struct TickOutputs {
  std::vector<std::uint16_t> respawn_heartbeats;
  std::vector<std::pair<std::uint16_t, Cell>> respawned;
  std::vector<std::pair<std::uint16_t, campaign::BindPoint>> bind_returns;
  std::optional<campaign::MapChange> map_change;
  std::vector<heroes::HeroEvent> hero_events;
  std::vector<experience::XpEvent> xp_events;
  std::vector<loot::LootEvent> loot_events;
  std::vector<trade::TradeEvent> trade_events;
  std::vector<rts::RtsEvent> rts_events;
  std::vector<handlers::GameEvent> game_events;
  std::vector<script_events::SimEvent> script_events;
};
// Takes the tick outputs out of the world, leaving them empty.
TickOutputs drain_outputs(World& w);

// The passes of the tick, callable one by one for tests and tools.
// The figure stage's route-planning allowance.
void grant_plans(World& w);
// Removes heroes that left play from the hero map and notes hero events.
void hero_pass(World& w);
// Draws this tick's weather value and rolls a new weather slot when due.
void roll_weather(World& w);
// Schedules, heartbeats and performs the respawns.
void respawn_pass(World& w);

// The idle handler of job 42 for figure `id`.
void idle(World& w, std::uint16_t id);

}  // namespace rw_game::world
