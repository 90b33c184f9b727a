#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rw/game/probe.hpp"
#include "rw/game/step.hpp"
#include "rw/game/step_world.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace world = rw_game::world;
namespace probe = rw_game::probe;
using world::World;
using rw_game::figure::Figure;

namespace {

using rw_game::testkit::CallLog;

World open_world() { return rw_game::testkit::WorldBuilder({"........", "........", "........", "........",
                                                             "........", "........", "........", "........"})
                         .build(); }

// Removes the calling thread's probe hook when it ends.
struct HookReset {
  ~HookReset() { probe::set_hook(std::nullopt); }
};

std::string stage_text(probe::Stage s, bool start) { return std::string(start ? "+" : "-") + std::string(probe::name(s)); }

// A generator state whose next draw with bound 100 gives `value`.
rw_game::rng::GameRng rng_drawing(std::uint16_t value) {
  rw_game::rng::GameRng g;
  for (;;) {
    rw_game::rng::GameRng probe_rng = g;
    if (probe_rng.draw(100) == value) return g;
    g.draw(0xFFFF);
  }
}

}  // namespace

TEST(Step, StagesReportInOrderUnderTheirNames) {
  HookReset reset;
  World w = open_world();
  std::vector<std::string> seen;
  probe::set_hook([&](probe::Stage s, bool start) { seen.push_back(stage_text(s, start)); });
  world::step(w, nullptr);
  const std::vector<std::string> want = {"+creatures", "-creatures", "+formations", "-formations", "+sight",
                                         "-sight",     "+figures",   "-figures",    "+spells",     "-spells",
                                         "+regen",     "-regen",     "+projectiles", "-projectiles", "+rest",
                                         "-rest"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(w.tick, 1u);
  EXPECT_EQ(probe::name(probe::Stage::AiPlayers), "ai_players");
  EXPECT_EQ(probe::name(probe::Stage::Battle), "battle");
  EXPECT_EQ(probe::name(probe::Stage::Path), "path");
}

TEST(Step, HookInstalledDuringAStageSeesOnlyLaterStages) {
  HookReset reset;
  World w = open_world();
  std::vector<std::string> first;
  std::vector<std::string> second;
  const probe::Hook later = [&](probe::Stage s, bool start) { second.push_back(stage_text(s, start)); };
  probe::set_hook([&](probe::Stage s, bool start) {
    first.push_back(stage_text(s, start));
    if (s == probe::Stage::Sight && start) probe::set_hook(later);
  });
  world::step(w, nullptr);
  EXPECT_EQ(first, (std::vector<std::string>{"+creatures", "-creatures", "+formations", "-formations", "+sight",
                                             "-sight"}));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), "+figures");
  EXPECT_EQ(second.back(), "-rest");
}

TEST(Step, PassesRunInTheirOrderAndFogEveryFifthTickWhileOn) {
  World w = open_world();
  {
    CallLog log;
    world::step(w, nullptr);
    const std::vector<std::string> want = {"creature_pass",  "formation_step", "sight_pass",        "step_spells",
                                           "run_scheduled",  "forest_spirit_pass", "regen_pass",    "monument_shots",
                                           "step_projectiles", "monument_pass",  "demolition_pass", "entry_claims_pass",
                                           "construction_top_up", "upgrades_pass", "effects_pass",   "loot_step"};
    EXPECT_EQ(log.calls, want);
  }
  const auto fog_ticks = [](World& world_in, std::uint64_t ticks) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < ticks; ++i) {
      CallLog log;
      world::step(world_in, nullptr);
      if (log.has("fog_pass")) out.push_back(world_in.tick);
    }
    return out;
  };
  w.visibility.enabled = true;
  EXPECT_EQ(fog_ticks(w, 15), (std::vector<std::uint64_t>{5, 10, 15}));  // ticks 2 to 16
  World dark = open_world();
  EXPECT_TRUE(fog_ticks(dark, 20).empty());
}

TEST(Step, PlanAllowance) {
  World w = rw_game::testkit::WorldBuilder({"....", "....", "....", "...."})
                .figure(1, 0, 0, 1).figure(2, 1, 0, 1).figure(3, 2, 0, 1).figure(4, 3, 0, 1)
                .figure(5, 0, 1, 1).figure(6, 1, 1, 1).figure(7, 2, 1, 1).build();
  world::figure_mut(w, 2)->step_wait = 7;       // has a route
  world::figure_mut(w, 3)->flags |= 0x0008;     // dead
  world::figure_mut(w, 4)->facing_extra = 0x08;  // retries a step
  w.order_stagger = true;
  world::set_plan_queue(w, {2, 9, 3, 4, 1, 5, 6, 7});
  w.plans_this_tick = 5;
  world::grant_plans(w);
  ASSERT_TRUE(w.plan_budget);
  EXPECT_EQ(w.plan_budget->granted, (std::set<std::uint16_t>{1, 5, 6}));
  EXPECT_EQ(w.plan_budget->remaining, 0);
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{7}));
  EXPECT_EQ(w.plans_this_tick, 0);

  world::set_plan_queue(w, {1});
  world::step(w, nullptr);
  EXPECT_FALSE(w.plan_budget);  // exists only during the figure stage
  EXPECT_TRUE(world::plan_queue(w).empty());

  w.order_stagger = false;
  w.plan_budget.reset();
  world::set_plan_queue(w, {1, 5});
  world::grant_plans(w);
  EXPECT_TRUE(world::plan_queue(w).empty());
  EXPECT_FALSE(w.plan_budget);
}

TEST(Step, HeroPassDropsHeroesOutOfPlay) {
  Figure hero;
  hero.job.kind = 9;
  Figure dead = hero;
  dead.flags = 0x0008;
  Figure gone = hero;
  gone.owner = rw_game::figure::kOwnerNone;
  Figure plain;
  World w = rw_game::testkit::WorldBuilder({"..", ".."})
                .figure(1, hero).figure(2, dead).figure(3, gone).figure(4, plain).build();
  w.heroes.heroes = {{{1, 0}, 1}, {{1, 1}, 2}, {{1, 2}, 9}, {{2, 0}, 3}, {{2, 1}, 4}};
  world::hero_pass(w);
  using rw_game::heroes::HeroEvent;
  EXPECT_EQ(w.heroes.heroes, (decltype(w.heroes.heroes){{{1, 0}, 1}}));
  EXPECT_EQ(w.heroes.events, (std::vector<HeroEvent>{{4, 1, 1, 2}, {4, 2, 1, 9}, {4, 0, 2, 3}, {4, 1, 2, 4}}));
}

TEST(Step, WeatherRoulette) {
  World w = open_world();
  w.tick = 50;
  w.weather.next_roll_step = 50;
  world::set_weather_roulette(w, {30, 30, 40});
  w.rng = rng_drawing(45);
  world::roll_weather(w);
  EXPECT_EQ(w.weather_now, 45);
  EXPECT_EQ(w.weather.slot, 1);  // 45 > 30, then 15 <= 30
  EXPECT_EQ(w.weather.last_roll_step, 50u);
  EXPECT_EQ(w.weather.next_roll_step, 50u + 600u + 15u * 1200u / 100u + 300u);

  // Not yet due: only the value of the tick is drawn.
  w.tick = 51;
  w.rng = rng_drawing(99);
  world::roll_weather(w);
  EXPECT_EQ(w.weather_now, 99);
  EXPECT_EQ(w.weather.slot, 1);
  EXPECT_EQ(w.weather.last_roll_step, 50u);

  // An empty roulette: slot 0, the full draw spaces the next roll; a spread
  // with the bounds crossed counts as none.
  world::set_weather_roulette(w, {});
  w.tick = 2000;
  w.rng = rng_drawing(80);
  world::roll_weather(w);
  EXPECT_EQ(w.weather.slot, 0);
  EXPECT_EQ(w.weather.next_roll_step, 2000u + 600u + 80u * 1200u / 100u + 300u);
  w.weather.min_spacing = 900;
  w.weather.max_spacing = 100;
  w.tick = 5000;
  world::set_weather_roulette(w, {1, 1});
  w.rng = rng_drawing(80);
  world::roll_weather(w);
  EXPECT_EQ(w.weather.slot, 0);  // ran out of weights: 2 / 256
  EXPECT_EQ(w.weather.next_roll_step, 5000u + 900u + 300u);
}

TEST(Step, RespawnHeartbeatsAndRequests) {
  World w = open_world();
  w.tick = 1200;
  w.platform = 3;
  w.pending_respawns = {{1, 1200, false}, {2, 1300, false}, {1, 1100, true}, {4, 900, true}, {5, 1000, true}};
  w.avatar_bind_points = {{3, 1, 1}, {7, 4, 4}};  // the last stone is on platform 7
  w.bind_points[4] = {{3, 2, 2}};                 // same platform: respawn
  auto levels = std::make_shared<rw_game::experience::XpCatalog>();
  levels->levels = {{1, 0}, {2, 2000}};
  w.xp.catalog = levels;
  w.xp.heroes[1] = {2, 2500, 0, 0};
  CallLog log;
  world::respawn_pass(w);
  EXPECT_EQ(w.xp.heroes[1].xp, 2400u);  // the death penalty of a return to another platform's stone
  using rw_game::campaign::PendingRespawn;
  EXPECT_EQ(w.pending_respawns, (std::vector<PendingRespawn>{{1, 1400, false}, {2, 1300, false}}));
  EXPECT_EQ(w.respawn_heartbeats, (std::vector<std::uint16_t>{1}));
  ASSERT_EQ(w.bind_returns.size(), 1u);
  EXPECT_EQ(w.bind_returns[0].first, 1);
  EXPECT_EQ(w.bind_returns[0].second, (rw_game::campaign::BindPoint{7, 4, 4}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"respawn_player(4)", "respawn_player(5)"}));

  // Heartbeats every 200 ticks until the request.
  std::vector<std::uint64_t> beats;
  w.pending_respawns = {{1, 1400, false}};
  for (w.tick = 1201; w.tick <= 1800; ++w.tick) {
    w.respawn_heartbeats.clear();
    world::respawn_pass(w);
    if (!w.respawn_heartbeats.empty()) beats.push_back(w.tick);
  }
  EXPECT_EQ(beats, (std::vector<std::uint64_t>{1400, 1600, 1800}));
}

// Raises one event of every list of the tick's outputs.
void raise_events(World& w) {
  w.respawn_heartbeats.push_back(1);
  w.respawned.push_back({1, {2, 3}});
  w.bind_returns.push_back({1, {7, 4, 4}});
  w.map_change = rw_game::campaign::MapChange{4, 1};
  w.heroes.events.push_back({4, 0, 1, 2});
  w.xp.events.push_back(rw_game::experience::xp_event::Gained{2, 30});
  w.loot.events.push_back(rw_game::loot::loot_event::Dropped{3, {40, 41}});
  w.trade.events.push_back({5, 1, 40});
  w.rts.events.push_back(rw_game::rts::rts_event::UpgradeDone{1, 2, 3});
  w.handlers.game_events.push_back(rw_game::handlers::game_event::Died{4, 5});
  w.handlers.script_events.events.push_back({});
}

// The sizes of the output lists the world holds, summed.
std::size_t held_outputs(const World& w) {
  return w.respawn_heartbeats.size() + w.respawned.size() + w.bind_returns.size() + (w.map_change ? 1 : 0) +
         w.heroes.events.size() + w.xp.events.size() + w.loot.events.size() + w.trade.events.size() +
         w.rts.events.size() + w.handlers.game_events.size() + w.handlers.script_events.events.size();
}

TEST(Step, DrainTakesTheTickOutputs) {
  World w = open_world();
  raise_events(w);
  ASSERT_EQ(held_outputs(w), 11u);
  const world::TickOutputs out = world::drain_outputs(w);
  EXPECT_EQ(out.respawn_heartbeats.size(), 1u);
  EXPECT_EQ(out.respawned.size(), 1u);
  EXPECT_EQ(out.bind_returns.size(), 1u);
  EXPECT_TRUE(out.map_change);
  EXPECT_EQ(out.hero_events.size(), 1u);
  EXPECT_EQ(out.xp_events.size(), 1u);
  EXPECT_EQ(out.loot_events, (std::vector<rw_game::loot::LootEvent>{rw_game::loot::loot_event::Dropped{3, {40, 41}}}));
  EXPECT_EQ(out.trade_events, (std::vector<rw_game::trade::TradeEvent>{{5, 1, 40}}));
  EXPECT_EQ(out.rts_events, (std::vector<rw_game::rts::RtsEvent>{rw_game::rts::rts_event::UpgradeDone{1, 2, 3}}));
  EXPECT_EQ(out.game_events.size(), 1u);
  EXPECT_EQ(out.script_events.size(), 1u);
  EXPECT_EQ(held_outputs(w), 0u);
}

TEST(Step, OutputListsStayBoundedOverALongMatch) {
  // Twin worlds stepped for 10,000 ticks with events on every list each
  // tick; the runner takes the outputs after every tick, as the match does.
  World a = open_world();
  World b = open_world();
  std::size_t most = 0;
  const auto run = [&](World& w) {
    most = std::max(most, held_outputs(w));
    raise_events(w);
    world::step(w, nullptr);
  };
  EXPECT_EQ(rw_game::testkit::run_twins(a, b, run, 10000), std::nullopt);
  EXPECT_EQ(a.tick, 10000u);
  EXPECT_EQ(most, 0u);  // every tick starts with the lists empty
  EXPECT_EQ(held_outputs(a) + held_outputs(b), 0u);
}

TEST(Step, IdleDrawsOnceAndLooksAtHatedFigures) {
  using rw_game::testkit::count_draws;
  World w = open_world();
  w.jobs.rows[42] = 9u << 16;
  w.battle_rules = rw_game::battle::BattleRules{};
  w.battle_rules->races[1].vis_day = 6;
  Figure creature;
  creature.cell = {2, 2};
  creature.race = 1;
  creature.hate[0] = {3, 10, 0};  // at distance 5
  creature.hate[1] = {4, 0, 0};   // no aggro
  creature.hate[2] = {5, 10, 0};  // at distance 2: wins
  creature.hate[3] = {9, 10, 0};  // missing
  creature.hate[4] = {6, 10, 0};  // also at distance 2, later slot
  world::insert(w, 1, creature);
  const auto at = [](std::uint16_t x, std::uint16_t y) {
    Figure f;
    f.cell = {x, y};
    return f;
  };
  world::insert(w, 3, at(7, 2));
  world::insert(w, 4, at(2, 3));
  world::insert(w, 5, at(2, 4));  // straight south: direction 6
  world::insert(w, 6, at(4, 2));

  const rw_game::rng::GameRng before = w.rng;
  world::idle(w, 1);
  EXPECT_EQ(count_draws(before, w.rng), std::optional<std::size_t>(1));
  const Figure& f = *world::figure(w, 1);
  const std::uint16_t length = static_cast<std::uint16_t>(9 + (w.rng.a & 1));
  EXPECT_EQ(f.job_timer, (std::array<std::uint16_t, 4>{length, 0, length, 0}));
  EXPECT_EQ(f.job.job_flags & 0x40, 0x40);
  EXPECT_EQ(f.facing, 6);

  // Out of sight range: the look bit is cleared.
  w.battle_rules->races[1].vis_day = 1;
  world::idle(w, 1);
  EXPECT_EQ(world::figure(w, 1)->job.job_flags & 0x40, 0);

  // An owned figure draws and stops; a routine figure hands over without a draw.
  world::figure_mut(w, 1)->owner = 2;
  world::figure_mut(w, 1)->job.job_flags = 0x40;
  world::idle(w, 1);
  EXPECT_EQ(world::figure(w, 1)->job.job_flags, 0x40);
  CallLog log;
  world::figure_mut(w, 1)->flags = 0x20000;
  const rw_game::rng::GameRng still = w.rng;
  world::idle(w, 1);
  EXPECT_EQ(w.rng, still);
  world::figure_mut(w, 1)->flags = 0;
  world::figure_mut(w, 1)->master = 3;
  world::idle(w, 1);
  EXPECT_EQ(w.rng, still);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"dispatch_routine(1)"}));
  EXPECT_NE(world::figure(w, 1)->job.job, 139);  // the master stands close by: no walk to it
}

TEST(StepWorld, CurrentOnlyWhileAStepRuns) {
  HookReset reset;
  World w = open_world();
  EXPECT_FALSE(rw_game::script_events::with_current_world([](World& cur) { return cur.tick; }));
  std::vector<std::uint64_t> seen;
  probe::set_hook([&](probe::Stage s, bool start) {
    if (auto t = rw_game::script_events::with_current_world([](World& cur) { return cur.tick; })) seen.push_back(*t);
    if (s == probe::Stage::Sight && start) throw std::runtime_error("probe failed");
  });
  EXPECT_THROW(world::step(w, nullptr), std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 1, 1, 1, 1}));
  EXPECT_FALSE(rw_game::script_events::with_current_world([](World&) {}));
  probe::set_hook(std::nullopt);
  world::step(w, nullptr);
  EXPECT_FALSE(rw_game::script_events::with_current_world([](World&) {}));
}

TEST(Step, TwinWorldsStayEqual) {
  const auto make = [] {
    World w = rw_game::testkit::WorldBuilder({"......", "......", "......", "......", "......", "......"})
                  .figure(1, 1, 1, 0).figure(2, 4, 4, 1).build();
    world::set_weather_roulette(w, {10, 20, 30, 40});
    w.weather.min_spacing = 5;
    w.weather.max_spacing = 30;
    w.visibility.enabled = true;
    return w;
  };
  World a = make();
  World b = make();
  // The runner takes and compares the tick outputs itself.
  const auto run = [](World& w) { world::step(w, nullptr); };
  EXPECT_EQ(rw_game::testkit::run_twins(a, b, run, 2000), std::nullopt);
  EXPECT_EQ(a.tick, 2000u);
}
