// The world: the whole deterministic state of one running map, and the small
// accessors and setters other code reads and adjusts it with between ticks.
//
// `World` is a plain struct. Its only member operation is its constructor;
// every other operation is a free function of the module that owns it. This
// header includes data headers only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/ai.hpp"
#include "rw/game/battle.hpp"
#include "rw/game/buildings.hpp"
#include "rw/game/campaign.hpp"
#include "rw/game/effects.hpp"
#include "rw/game/experience.hpp"
#include "rw/game/figure.hpp"
#include "rw/game/formation.hpp"
#include "rw/game/handlers.hpp"
#include "rw/game/heroes.hpp"
#include "rw/game/jobs.hpp"
#include "rw/game/loot.hpp"
#include "rw/game/map.hpp"
#include "rw/game/monument_bullet.hpp"
#include "rw/game/objects.hpp"
#include "rw/game/player_stats.hpp"
#include "rw/game/quad.hpp"
#include "rw/game/rng.hpp"
#include "rw/game/rts.hpp"
#include "rw/game/rules.hpp"
#include "rw/game/trade.hpp"
#include "rw/game/units.hpp"
#include "rw/game/visibility.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::world {

using rw_view::vocab::Cell;

// The weather roll's schedule.
struct WeatherScheduler {
  std::uint32_t last_roll_step = 0;
  std::uint32_t next_roll_step = 0;
  std::uint32_t min_spacing = 600;
  std::uint32_t max_spacing = 1800;
  std::uint8_t slot = 0xFF;  // the slot last rolled
  std::vector<std::uint8_t> roulette;
  bool operator==(const WeatherScheduler&) const = default;
};
RW_DEBUG_RECORD(WeatherScheduler, last_roll_step, next_roll_step, min_spacing, max_spacing, slot, roulette)

// The on-screen information texts raised by scripts.
struct InfoText {
  std::uint64_t until = 0;
  std::string shown;
  std::string shown_tag;
  std::vector<std::pair<std::string, std::string>> queue;
  std::uint64_t shown_until = 0;
  bool operator==(const InfoText&) const = default;
};
RW_DEBUG_RECORD(InfoText, until, shown, shown_tag, queue, shown_until)

// How eagerly the avatar and the heroes attack on their own, 0 to 2 each.
struct AutoAttack {
  std::uint8_t avatar = 0;
  std::uint8_t hero = 2;
  bool operator==(const AutoAttack&) const = default;
};
RW_DEBUG_RECORD(AutoAttack, avatar, hero)

// The route plans allowed in the current figure stage.
struct PlanBudget {
  std::set<std::uint16_t> granted;
  std::uint16_t remaining = 0;
  bool operator==(const PlanBudget&) const = default;
};

struct World {
  // Fields that own heap data, in the order they are released.
  std::vector<std::string> mods;
  std::string mod_set;
  WeatherScheduler weather;
  InfoText info_text;
  map::MapGrid grid;
  quad::QuadTree quads;
  quad::UniformCache uniform;
  handlers::Handlers handlers;
  std::optional<battle::BattleRules> battle_rules;
  loot::LootState loot;
  trade::TradeState trade;
  experience::XpState xp;
  player_stats::PlayerStatsTable player_stats;
  buildings::Buildings buildings;
  std::shared_ptr<const units::UnitCatalog> units;
  std::vector<buildings::ClaimedMonument> claimed_monuments;
  rts::RtsState rts;
  effects::VisualEffects effects;
  visibility::Visibility visibility;
  ai::StrategyAi ai;
  heroes::HeroState heroes;
  formation::Formations formations;
  std::vector<campaign::PortalObject> portals;
  objects::MapObjectTable objects;
  std::shared_ptr<const FootprintCatalog> footprints;
  std::map<std::uint16_t, std::uint8_t> player_clans;
  std::map<std::uint16_t, Cell> chase_origins;
  std::vector<campaign::BindPoint> avatar_bind_points;
  std::map<std::uint16_t, std::vector<campaign::BindPoint>> bind_points;
  std::string carry_text;
  std::vector<campaign::PendingRespawn> pending_respawns;
  std::vector<std::uint16_t> respawn_heartbeats;                           // tick output
  std::vector<std::pair<std::uint16_t, Cell>> respawned;                   // tick output
  std::vector<std::pair<std::uint16_t, campaign::BindPoint>> bind_returns;  // tick output
  std::map<std::uint16_t, figure::Figure> figures;
  std::map<std::uint16_t, std::vector<std::uint32_t>> routes;
  std::deque<std::uint16_t> plan_queue;
  std::optional<PlanBudget> plan_budget;
  std::map<std::uint16_t, std::array<std::uint32_t, 2>> regen_food;  // per player, side 0 first
  std::vector<monument_bullet::Shot> shots;

  // Plain values.
  rules::Rules rules;
  std::uint64_t tick = 0;
  job::JobTable jobs;
  rng::GameRng rng;
  std::uint32_t platform = 0;
  std::optional<Cell> chase_anchor;
  std::optional<Cell> respawn_cell;
  std::optional<Cell> start_cell;
  std::optional<campaign::MapChange> map_change;  // tick output
  std::uint16_t avatar_template = 0;
  AutoAttack auto_attack;
  std::uint16_t plans_this_tick = 0;
  bool avatar_chase = false;
  bool order_stagger = false;
  bool shots_hashed = false;
  std::uint8_t weather_now = 0;
  std::uint8_t difficulty = 0;

  // Builds the world on the walk grid with a copy of the job table.
  World(map::MapGrid grid, const job::JobTable& jobs);
};

// Accessors and setters. None fails; a lookup that finds nothing yields none or 0.
const figure::Figure* figure(const World& w, std::uint16_t id);
figure::Figure* figure_mut(World& w, std::uint16_t id);
void insert(World& w, std::uint16_t id, figure::Figure f);
void clear_figures(World& w);
std::optional<std::uint8_t> player_race(const World& w, std::uint16_t player);
// kind 0: army, 1: workers.
std::uint16_t unit_limit(const World& w, std::uint16_t player, std::uint8_t kind);
std::uint32_t stock_amount(const World& w, std::uint16_t player, std::uint8_t side, std::uint8_t good);
std::uint32_t transfer_good(World& w, std::uint16_t player, std::uint8_t side, std::uint8_t good, std::uint32_t amount,
                            bool add);
bool has_skill(const World& w, std::uint16_t figure, std::int8_t ability, std::uint8_t sub_kind,
               std::uint8_t minimum);
void apply_tuning(World& w, rules::Rules rules, std::vector<std::string> mods, std::string mod_set);
std::vector<std::uint16_t> plan_queue(const World& w);
void set_plan_queue(World& w, const std::vector<std::uint16_t>& ids);
void set_regen_food(World& w, std::map<std::uint16_t, std::array<std::uint32_t, 2>> food);
void set_weather_roulette(World& w, std::vector<std::uint8_t> roulette);
void rebuild_quads(World& w);

}  // namespace rw_game::world
