#include "rw/game/step.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "rw/game/direction.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/path_goals.hpp"
#include "rw/game/probe.hpp"
#include "rw/game/step_world.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "walk/walk_fields.hpp"

namespace rw_game::world {
namespace {

using probe::Stage;
using probe::timed;

constexpr std::uint32_t kDead = figure::flag::kDead;
constexpr std::uint8_t kHeroKind = 9;
constexpr std::uint16_t kPlansPerTick = 3;
constexpr std::uint16_t kSpellLineFog = 10;
constexpr std::uint16_t kSpellLineIlluminate = 11;
// Units that see in the dark.
constexpr std::array<std::uint16_t, 6> kNightSighted = {2236, 2238, 2239, 2244, 2245, 2249};

using walk_fields::forced_step;
using walk_fields::route_code;

bool in_play(const figure::Figure* f) { return f != nullptr && f->owner != figure::kOwnerNone && (f->flags & kDead) == 0; }


std::optional<std::uint8_t> direction_toward(Cell from, Cell to) {
  if (from == to) return std::nullopt;
  return direction::facing_from_delta(std::int32_t{to.x} - from.x, std::int32_t{to.y} - from.y);
}

bool has_spell_line(const World& w, std::uint16_t id, std::uint16_t line) {
  const auto& table = w.handlers.spell_table;
  auto list = table.lists.find(id);
  if (list == table.lists.end()) return false;
  return std::any_of(list->second.begin(), list->second.end(), [&](std::uint16_t slot) {
    auto it = table.slots.find(slot);
    return it != table.slots.end() && it->second.line == line;
  });
}

// The idle figure's sight range in cells.
std::uint32_t idle_sight_range(const World& w, std::uint16_t id, const figure::Figure& f) {
  const bool sees_dark = std::find(kNightSighted.begin(), kNightSighted.end(), f.unit) != kNightSighted.end() ||
                         has_spell_line(w, id, kSpellLineIlluminate);
  const std::uint32_t light = sees_dark ? 256 : std::min<std::uint32_t>(daylight(w), 256);
  if (!w.battle_rules) return 0;
  std::uint32_t range = 0;
  auto race = w.battle_rules->races.find(f.race);
  if (race != w.battle_rules->races.end()) {
    range = ((256 - light) * race->second.vis_night + light * race->second.vis_day) / 256;
  }
  if (has_spell_line(w, id, kSpellLineFog)) range = std::min<std::uint32_t>(range, 3);
  return range;
}

}  // namespace

void grant_plans(World& w) {
  w.plans_this_tick = 0;
  if (!w.order_stagger) {
    w.plan_queue.clear();
    return;
  }
  PlanBudget budget;
  while (budget.granted.size() < kPlansPerTick && !w.plan_queue.empty()) {
    const std::uint16_t id = w.plan_queue.front();
    w.plan_queue.pop_front();
    const figure::Figure* f = figure(w, id);
    if (in_play(f) && route_code(*f) == 0 && (forced_step(*f) & walk_fields::kForced) == 0) budget.granted.insert(id);
  }
  budget.remaining = static_cast<std::uint16_t>(kPlansPerTick - budget.granted.size());
  w.plan_budget = std::move(budget);
}

void hero_pass(World& w) {
  auto& heroes = w.heroes;
  for (auto it = heroes.heroes.begin(); it != heroes.heroes.end();) {
    const figure::Figure* f = figure(w, it->second);
    if (in_play(f) && f->job.kind == kHeroKind) {
      ++it;
      continue;
    }
    heroes.events.push_back(heroes::HeroEvent{4, it->first.second, it->first.first, it->second});
    it = heroes.heroes.erase(it);
  }
}

void roll_weather(World& w) {
  const std::uint16_t r = w.rng.draw(100);
  w.weather_now = static_cast<std::uint8_t>(r);
  auto& weather = w.weather;
  const auto now = static_cast<std::uint32_t>(w.tick);
  if (weather.next_roll_step > now) return;
  std::uint32_t v = r;
  std::optional<std::uint8_t> slot;
  for (std::size_t i = 0; i < weather.roulette.size(); ++i) {
    const std::uint32_t weight = weather.roulette[i];
    if (v <= weight) {
      slot = static_cast<std::uint8_t>(i);
      break;
    }
    v -= weight;
  }
  weather.slot = slot.value_or(static_cast<std::uint8_t>(weather.roulette.size() / 256));
  weather.last_roll_step = now;
  const std::uint32_t spread =
      weather.max_spacing < weather.min_spacing ? 0 : weather.max_spacing - weather.min_spacing;
  weather.next_roll_step = now + weather.min_spacing + v * spread / 100 + 300;
}

void respawn_pass(World& w) {
  const std::uint64_t period = w.rules.respawn_heartbeat_ticks;
  if (auto avatar = experience::avatar_of(w, 1)) {
    const figure::Figure* f = figure(w, *avatar);
    if (f != nullptr && (f->flags & kDead) != 0) {
      const std::uint16_t p = f->owner;
      const bool pending = std::any_of(w.pending_respawns.begin(), w.pending_respawns.end(),
                                       [&](const campaign::PendingRespawn& e) { return e.player == p; });
      if (!pending) w.pending_respawns.push_back({p, w.tick + period, false});
    }
  }
  std::vector<campaign::PendingRespawn> old = std::move(w.pending_respawns);
  std::vector<campaign::PendingRespawn> kept;
  for (const campaign::PendingRespawn& entry : old) {
    if (entry.due > w.tick) {
      kept.push_back(entry);
      continue;
    }
    if (!entry.requested) {
      w.respawn_heartbeats.push_back(entry.player);
      kept.push_back({entry.player, w.tick + period, false});
      continue;
    }
    const std::vector<campaign::BindPoint>* binds = &w.avatar_bind_points;
    if (entry.player != 1) {
      auto it = w.bind_points.find(entry.player);
      binds = it == w.bind_points.end() ? nullptr : &it->second;
    }
    if (binds != nullptr && !binds->empty() && binds->back().platform != w.platform) {
      experience::lose_death_penalty(w.xp, entry.player);
      w.bind_returns.emplace_back(entry.player, binds->back());
    } else if (auto cell = respawn_player(w, entry.player)) {
      w.respawned.emplace_back(entry.player, *cell);
    }
  }
  w.pending_respawns = std::move(kept);
}

void idle(World& w, std::uint16_t id) {
  figure::Figure* f = figure_mut(w, id);
  if (f == nullptr) return;
  if ((f->flags & (figure::flag::kStays | kDead)) == figure::flag::kStays) {
    dispatch_routine(w, id);
    return;
  }
  if (f->master != 0 && (f->hold & 1) == 0) {
    follow_master(w, id);
    return;
  }
  const std::uint16_t drawn = w.rng.draw(0xFFFF);
  const auto length = static_cast<std::uint16_t>(w.jobs.ticks(figure::kJobIdle) + (drawn & 1));
  f->job_timer = {length, 0, length, 0};
  if (f->owner != 0 || f->master != 0 || (f->flags & figure::flag::kNeverGivesWay) != 0) return;

  std::optional<std::uint32_t> range;
  std::optional<std::pair<std::uint32_t, Cell>> best;  // (distance, cell)
  for (const figure::HateEntry& entry : f->hate) {
    if (entry.attacker == 0 || entry.attacker == id || entry.hate == 0) continue;
    const figure::Figure* other = figure(w, entry.attacker);
    if (other == nullptr) continue;
    const std::uint32_t d = path::octile(f->cell, other->cell);
    if (!range) range = idle_sight_range(w, id, *f);
    if (d <= *range && (!best || d < best->first)) best = {d, other->cell};
  }
  if (!best) {
    f->job.job_flags = static_cast<std::uint16_t>(f->job.job_flags & ~figure::job_flag::kSawHated);
    return;
  }
  f->job.job_flags = static_cast<std::uint16_t>(f->job.job_flags | figure::job_flag::kSawHated);
  if (auto dir = direction_toward(f->cell, best->second)) f->facing = *dir;
}

void step(World& w, const std::shared_ptr<Planner>& planner) {
  script_events::set_step_world(w);
  script_events::StepGuard guard;
  ++w.tick;
  timed(Stage::Creatures, [&] { creature_pass(w); });
  timed(Stage::Formations, [&] { formation_step(w); });
  timed(Stage::Sight, [&] { sight_pass(w); });
  timed(Stage::Figures, [&] {
    grant_plans(w);
    std::vector<std::uint16_t> ids;
    ids.reserve(w.figures.size());
    for (const auto& entry : w.figures) ids.push_back(entry.first);
    for (const std::uint16_t id : ids) step_figure(w, id, planner);
    w.plan_budget.reset();
  });
  if (w.visibility.enabled && w.tick % 5 == 0) fog_pass(w);
  timed(Stage::Spells, [&] {
    step_spells(w);
    run_scheduled(w);
  });
  timed(Stage::Regen, [&] {
    forest_spirit_pass(w);
    regen_pass(w);
    monument_shots(w);
  });
  timed(Stage::Projectiles, [&] { step_projectiles(w); });
  timed(Stage::Rest, [&] {
    hero_pass(w);
    monument_pass(w);
    roll_weather(w);
    demolition_pass(w);
    entry_claims_pass(w);
    construction_top_up(w);
    upgrades_pass(w);
    effects_pass(w);
    loot_step(w);
    respawn_pass(w);
  });
}

TickOutputs drain_outputs(World& w) {
  TickOutputs out;
  out.respawn_heartbeats = std::exchange(w.respawn_heartbeats, {});
  out.respawned = std::exchange(w.respawned, {});
  out.bind_returns = std::exchange(w.bind_returns, {});
  out.map_change = std::exchange(w.map_change, std::nullopt);
  out.hero_events = std::exchange(w.heroes.events, {});
  out.xp_events = std::exchange(w.xp.events, {});
  out.loot_events = std::exchange(w.loot.events, {});
  out.trade_events = std::exchange(w.trade.events, {});
  out.rts_events = std::exchange(w.rts.events, {});
  out.game_events = std::exchange(w.handlers.game_events, {});
  out.script_events = std::exchange(w.handlers.script_events.events, {});
  return out;
}

}  // namespace rw_game::world
