// Two worlds fed the same kills, drops, coin rolls and point spending stay
// equal tick by tick, and none of it draws from the world's own generator.
#include <gtest/gtest.h>

#include <memory>

#include "rw/game/commands.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/heroes/inventory.hpp"
#include "rw/game/heroes/loot.hpp"
#include "rw/game/heroes/player_stats.hpp"
#include "rw/game/step.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace xp = rw_game::experience;
namespace loot = rw_game::loot;
namespace cmd = rw_game::commands::command;
using rw_game::world::World;

namespace {

World hero_world() {
  rw_game::figure::Figure avatar;
  avatar.owner = 1;
  avatar.job.kind = 10;
  avatar.cell = {2, 2};
  for (auto& stat : avatar.stats) stat.base = 30;
  World w = rw_game::testkit::WorldBuilder({"........", "........", "........", "........", "........", "........",
                                            "........", "........"})
                .figure(1, avatar)
                .figure(2, 6, 6, 0, 7)
                .build();
  auto levels = std::make_shared<xp::XpCatalog>();
  for (std::uint32_t l = 1; l <= 60; ++l) {
    const auto level = static_cast<std::uint8_t>(l);
    levels->levels[level] = 40 * (l - 1) * l;
    levels->base_stat_max[level] = static_cast<std::uint8_t>(30 + l);
    levels->ability_max[level] = static_cast<std::uint8_t>(1 + l / 4);
  }
  for (std::uint8_t a = 1; a <= 6; ++a) {
    for (std::uint8_t l = 1; l <= 16; ++l) levels->conditions[{a, l}] = {};
  }
  w.xp.catalog = levels;
  w.xp.abilities[1] = std::vector<xp::AbilityEntry>(6, xp::kFreeAbility);
  auto catalog = std::make_shared<loot::LootCatalog>();
  catalog->infos[100] = {1, 0, 1, 0};
  catalog->infos[101] = {2, 0, 4, 0};
  catalog->infos[102] = {4, 0, 0, 0};
  catalog->unit_slots[40] = {{100, 50, 101, 20, 102, 1}, {102, 30, 0, 0, 0, 2}, {101, 5, 100, 50, 0, 3}};
  catalog->coins[40] = {120, 25};
  w.loot.catalog = catalog;
  return w;
}

void feed(World& w) {
  const std::uint64_t t = w.tick;
  const auto world_rng = w.rng;
  const loot::LootCatalog& catalog = *w.loot.catalog;
  if (t % 3 == 0) {  // player 1 kills a unit of type 40
    auto& kills = w.xp.kills[{1, 40}];
    ++kills;
    xp::award_xp(w, 1, xp::kill_xp(100, 100, kills));
    auto items = loot::roll_drop(loot::unit_slots(catalog, 40), catalog, w.loot.rng, w.rules.max_drop_items);
    const bool keep = items.size() > 1;
    w.loot.pending.push_back({items, t + 5, static_cast<std::uint16_t>(t % 50), keep});
    const auto coins = loot::coins(catalog, 40).value_or(loot::CoinDrop{});
    const std::uint32_t copper = loot::roll_coins(coins.average, coins.random, w.loot.rng);
    loot::set_copper(w.loot, 1, loot::copper(w.loot, 1) + copper);
    w.loot.events.push_back(loot::loot_event::Coins{1, copper});
    rw_game::player_stats::of(w.player_stats, 1).defeated_credit += 65536;
  }
  if (!w.loot.pending.empty() && w.loot.pending.front().due <= t) {  // the oldest drop lands in the bag
    loot::Inventory inv = loot::inventory(w.loot, 1) ? *loot::inventory(w.loot, 1) : loot::Inventory{};
    for (const std::uint16_t item : w.loot.pending.front().items) {
      const auto info = loot::item(catalog, item).value_or(loot::ItemInfo{});
      loot::add_on_page(inv, item, 1, (info.flags & 1) != 0, loot::page(info), &catalog);
    }
    loot::set_inventory(w.loot, 1, std::move(inv));
    w.loot.pending.erase(w.loot.pending.begin());
  }
  const rw_game::commands::Issuer owner{1, false};
  if (t % 7 == 0) rw_game::commands::apply(w, cmd::SpendStatPoint{1, static_cast<std::uint8_t>(t % 9)}, owner);
  if (t % 29 == 0) rw_game::commands::apply(w, cmd::LowerStat{1, static_cast<std::uint8_t>(t % 7)}, owner);
  if (t % 11 == 0) {
    rw_game::commands::apply(w, cmd::SpendAbilityPointLearning{1, static_cast<std::uint8_t>(1 + t % 6), 0}, owner);
  }
  if (t % 13 == 0) rw_game::commands::apply(w, cmd::SpendAbilityPoint{1, static_cast<std::uint16_t>(t % 6)}, owner);
  if (t % 61 == 0) rw_game::commands::apply(w, cmd::LowerAbility{1, static_cast<std::uint16_t>(t % 6)}, owner);
  if (t % 97 == 0) xp::lose_death_penalty(w.xp, 1);
  EXPECT_EQ(w.rng, world_rng);  // the world's generator is not drawn from
  rw_game::world::step(w, nullptr);
}

}  // namespace

TEST(HeroDeterminism, TwinsWithKillsDropsCoinsAndPointsStayEqual) {
  World a = hero_world();
  World b = hero_world();
  EXPECT_EQ(rw_game::testkit::run_twins(a, b, feed, 2000), std::nullopt);
  // The run did reach every part.
  EXPECT_GT(xp::hero(a.xp, 1)->level, 5);
  EXPECT_GT(loot::copper(a.loot, 1), 0u);
  EXPECT_GT(loot::count(*loot::inventory(a.loot, 1), 100), 50u);
  EXPECT_NE(a.xp.abilities[1], std::vector<xp::AbilityEntry>(6, xp::kFreeAbility));
  EXPECT_GT(a.figures.at(1).stats[rw_game::figure::kStrength].base, 30);
}
