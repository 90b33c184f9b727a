#include <gtest/gtest.h>

#include "rw/game/world.hpp"

namespace world = rw_game::world;
using world::World;

namespace {

World small_world() { return World(rw_game::map::MapGrid::flat(8), rw_game::job::JobTable{}); }

rw_game::figure::Figure figure_of(std::uint16_t owner, std::uint8_t race) {
  rw_game::figure::Figure f;
  f.owner = owner;
  f.race = race;
  return f;
}

}  // namespace

TEST(World, FreshWorld) {
  const World w = small_world();
  EXPECT_EQ(w.tick, 0u);
  EXPECT_TRUE(w.figures.empty());
  EXPECT_TRUE(w.uniform.levels.empty());
  EXPECT_FALSE(w.quads.nodes.empty());
  EXPECT_EQ(w.rng, (rw_game::rng::GameRng{0xAB2D, 0xAF15, 0xB2FD}));
  EXPECT_EQ(w.auto_attack.hero, 2);
  EXPECT_EQ(w.auto_attack.avatar, 0);
  EXPECT_EQ(w.weather.slot, 0xFF);
  EXPECT_EQ(w.weather.min_spacing, 600u);
  EXPECT_EQ(w.weather.max_spacing, 1800u);
  EXPECT_FALSE(w.visibility.enabled);
  EXPECT_TRUE(w.rules.is_default());
  EXPECT_FALSE(w.battle_rules || w.units || w.footprints || w.plan_budget || w.map_change);
  EXPECT_EQ(w.handlers.rolls->last_hit_roll(), 0);
}

TEST(World, UnitLimits) {
  World w = small_world();
  EXPECT_EQ(world::unit_limit(w, 2, 0), 0);  // no figure with a race
  world::insert(w, 5, figure_of(2, 5));
  world::insert(w, 6, figure_of(3, 3));
  world::insert(w, 7, figure_of(0xFFFF, 3));
  EXPECT_EQ(world::unit_limit(w, 2, 0), 10);  // no army entry: level 0
  w.rts.army_levels[{2, 1}] = 12;
  EXPECT_EQ(world::unit_limit(w, 2, 0), 10);
  w.rts.army_levels[{2, 1}] = 5;
  EXPECT_EQ(world::unit_limit(w, 2, 0), 40);
  EXPECT_EQ(world::unit_limit(w, 2, 2), 0);
  EXPECT_EQ(world::player_race(w, 0xFFFF), std::nullopt);

  // Workers of race 3: 20 with nothing, the highest owned housing decides.
  EXPECT_EQ(world::unit_limit(w, 3, 1), 20);
  const auto own = [&](std::uint16_t index, std::uint8_t kind) {
    rw_game::rts::BuildingRecord b;
    b.owner = 3;
    b.kind = kind;
    w.rts.buildings[index] = b;
  };
  own(1, 20);
  EXPECT_EQ(world::unit_limit(w, 3, 1), 30);
  own(2, 21);
  EXPECT_EQ(world::unit_limit(w, 3, 1), 40);
  own(3, 22);
  EXPECT_EQ(world::unit_limit(w, 3, 1), 50);
}

TEST(World, StocksTransferAndSkills) {
  World w = small_world();
  w.rts.stocks.players[1].amounts[0][4] = 0xFFFFFFF8u;
  EXPECT_EQ(world::transfer_good(w, 1, 0, 4, 10, true), 10u);
  EXPECT_EQ(world::stock_amount(w, 1, 0, 4), 0xFFFFFFFFu);
  w.rts.stocks.players[1].amounts[1][2] = 30;
  EXPECT_EQ(world::transfer_good(w, 1, 1, 2, 50, false), 30u);
  EXPECT_EQ(world::stock_amount(w, 1, 1, 2), 0u);

  EXPECT_EQ(world::transfer_good(w, 4, 0, 25, 50, false), 0u);
  ASSERT_TRUE(w.rts.stocks.players.contains(4));  // created all zero
  EXPECT_EQ(world::stock_amount(w, 9, 0, 20), 0u);
  EXPECT_EQ(world::stock_amount(w, 9, 2, 0), 0u);
  EXPECT_FALSE(w.rts.stocks.players.contains(9));

  // Abilities belong to players; a figure has them as its player's avatar.
  w.figures[5] = figure_of(2, 0);  // player 2's avatar by its shape
  w.figures[6] = figure_of(2, 0);  // a later character of player 2: not the avatar
  w.xp.abilities[2] = {{0xFF, 1, 9}, {3, 1, 4}};
  EXPECT_FALSE(world::has_skill(w, 5, -1, 1, 0));
  EXPECT_TRUE(world::has_skill(w, 5, 3, 1, 4));
  EXPECT_FALSE(world::has_skill(w, 5, 3, 1, 5));
  EXPECT_FALSE(world::has_skill(w, 5, 3, 2, 0));
  EXPECT_FALSE(world::has_skill(w, 6, 3, 1, 4));
  EXPECT_FALSE(world::has_skill(w, 7, 3, 1, 4));  // no such figure
  w.xp.abilities.erase(2);
  EXPECT_FALSE(world::has_skill(w, 5, 3, 1, 0));  // an avatar without the skill
}

TEST(World, SettersAndFigures) {
  World w = small_world();
  world::set_plan_queue(w, {7, 3, 9});
  EXPECT_EQ(world::plan_queue(w), (std::vector<std::uint16_t>{7, 3, 9}));
  EXPECT_EQ(w.plan_queue.front(), 7);

  world::insert(w, 4, figure_of(1, 1));
  world::insert(w, 4, figure_of(2, 2));
  ASSERT_EQ(w.figures.size(), 1u);
  EXPECT_EQ(world::figure(w, 4)->owner, 2);
  EXPECT_EQ(world::figure(w, 5), nullptr);
  w.routes[4] = {1, 2};
  world::clear_figures(w);
  EXPECT_TRUE(w.figures.empty() && w.routes.empty());

  world::set_weather_roulette(w, {30, 30, 40});
  EXPECT_EQ(w.weather.roulette, (std::vector<std::uint8_t>{30, 30, 40}));
  EXPECT_EQ(w.weather.slot, 0xFF);
  rw_game::rules::Rules r;
  r.flee_view = 21;
  world::apply_tuning(w, r, {"a", "b"}, "set");
  EXPECT_EQ(w.rules.flee_view, 21u);
  EXPECT_EQ(w.mods.size(), 2u);
  EXPECT_EQ(w.mod_set, "set");
  world::rebuild_quads(w);
  EXPECT_FALSE(w.quads.nodes.empty());
}
