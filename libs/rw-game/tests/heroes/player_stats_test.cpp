#include <gtest/gtest.h>

#include <vector>

#include "rw/game/heroes/player_stats.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/world.hpp"

namespace ps = rw_game::player_stats;
using ps::PlayerStats;

TEST(PlayerStats, DefeatedEfficiencyAndScore) {
  PlayerStats s;
  EXPECT_EQ(ps::efficiency(s), 0u);
  EXPECT_EQ(ps::score(s), 0u);
  s.defeated_credit = 32767;
  EXPECT_EQ(ps::defeated(s), 0u);
  s.defeated_credit = 32768;
  EXPECT_EQ(ps::defeated(s), 1u);

  PlayerStats e;
  e.defeated_credit = 3 * 65536;
  e.buildings_destroyed = 1;
  e.lost_units = 2;
  EXPECT_EQ(ps::efficiency(e), 66u);

  PlayerStats k;
  k.defeated_credit = 3 * 65536;
  k.buildings_destroyed = 1;
  k.created_units = 4;
  k.buildings_produced = 2;
  k.resources = {100, 20, 5, 0, 0, 0, 0};
  EXPECT_EQ(ps::score(k), 152u);

  // Resources wrap before the division; products and sums saturate.
  PlayerStats r;
  r.resources = {0xFFFFFFFFu, 11, 0, 0, 0, 0, 0};
  EXPECT_EQ(ps::score(r), 1u);
  PlayerStats big;
  big.created_units = 0xFFFFFFFFu;
  big.resources = {99, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ps::score(big), 0xFFFFFFFFu);
  big.created_units = 0;
  big.defeated_credit = (std::uint64_t{1} << 48) - 32768;  // D would not fit 32 bits
  EXPECT_EQ(ps::score(big), 0xFFFFFFFFu);
  EXPECT_EQ(ps::defeated(big), 0xFFFFFFFFu);
  big.defeated_credit = ~std::uint64_t{0};
  EXPECT_EQ(ps::defeated(big), 0xFFFFFFFFu);
  EXPECT_EQ(ps::efficiency(big), 100u);
}

TEST(PlayerStats, TableAndWorldOperations) {
  rw_game::world::World w = rw_game::testkit::WorldBuilder({"..", ".."}).build();
  ps::start_player_stats(w, 0);
  ps::start_player_stats(w, 0xFFFF);
  EXPECT_TRUE(w.player_stats.players.empty());
  ps::start_player_stats(w, 3);
  EXPECT_EQ(ps::get(w.player_stats, 3)->lobby_team, 300u);
  EXPECT_EQ(ps::get(w.player_stats, 4), std::nullopt);
  PlayerStats s;
  s.lost_units = 2;
  ps::set(w.player_stats, 1, s);
  EXPECT_EQ(ps::iter(w.player_stats).front().first, 1);
  EXPECT_EQ(ps::iter(w.player_stats).size(), 2u);
  ps::of(w.player_stats, 5).created_units += 1;
  EXPECT_EQ(ps::get(w.player_stats, 5)->created_units, 1u);

  rw_game::testkit::CallLog log;
  log.answers["army_count(false)"] = 65535;
  log.answers["army_count(true)"] = 4;
  ps::stat_figure_registered(w, 1);
  EXPECT_EQ(ps::get(w.player_stats, 1)->largest_army, 65539u);
  log.answers["army_count(false)"] = 3;
  ps::stat_figure_registered(w, 1);  // never lowered
  EXPECT_EQ(ps::get(w.player_stats, 1)->largest_army, 65539u);
  ps::stat_figure_registered(w, 0);
  EXPECT_FALSE(w.player_stats.players.contains(0));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"army_count(1, false)", "army_count(1, true)", "army_count(1, false)",
                                                 "army_count(1, true)"}));
}
