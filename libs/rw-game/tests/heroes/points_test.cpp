#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/heroes/points.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace xp = rw_game::experience;
namespace fig = rw_game::figure;
using rw_game::world::World;

namespace {

constexpr xp::AbilityEntry kFree = xp::kFreeAbility;

// Player 1's avatar (figure 1, kind 10) at level 2 with 2 stat and 2
// ability points, every base value 30; abilities (3, 0, 2), (3, 1, 1) and
// one free place. Level 2 allows base values up to 32 and abilities up to
// level 3; ability 3 level 3 needs Strength 31 and Wisdom 35, ability 3
// level 2 and ability 4 level 1 need nothing; ability 5 has no conditions.
World points_world() {
  fig::Figure avatar;
  avatar.owner = 1;
  avatar.job.kind = 10;
  avatar.level = 2;
  for (auto& stat : avatar.stats) stat.base = 30;
  World w = rw_game::testkit::WorldBuilder({"...", "...", "..."}).figure(1, avatar).figure(2, 1, 1, 2).build();
  auto c = std::make_shared<xp::XpCatalog>();
  c->levels = {{1, 0}, {2, 100}, {3, 300}};
  c->base_stat_max = {{2, 32}};
  c->ability_max = {{2, 3}};
  c->conditions[{3, 2}] = {};
  c->conditions[{3, 3}] = {31, 0, 0, 0, 0, 0, 35};
  c->conditions[{4, 1}] = {};
  w.xp.catalog = c;
  w.xp.heroes[1] = {2, 150, 2, 2};
  w.xp.abilities[1] = {{3, 0, 2}, {3, 1, 1}, kFree};
  return w;
}

// The operation refuses and leaves the sync report as it was.
void expect_refused(World& w, const std::function<bool(World&)>& op, const char* what) {
  const auto before = rw_game::world::sync::sync_report(w);
  EXPECT_FALSE(op(w)) << what;
  EXPECT_EQ(rw_game::world::sync::sync_report(w), before) << what;
}

std::int16_t base(const World& w, std::uint8_t slot) { return w.figures.at(1).stats[slot].base; }

}  // namespace

TEST(Points, PointStats) {
  std::vector<std::uint8_t> slots;
  for (int s = 0; s < 256; ++s) {
    if (xp::point_stat(static_cast<std::uint8_t>(s))) slots.push_back(static_cast<std::uint8_t>(s));
  }
  EXPECT_EQ(slots, (std::vector<std::uint8_t>{1, 2, 3, 5, 7, 8, 9}));
}

TEST(Points, SpendingAndLoweringStats) {
  World w = points_world();
  EXPECT_TRUE(xp::spend_stat_point(w, 1, fig::kStrength));
  EXPECT_EQ(base(w, fig::kStrength), 31);
  EXPECT_EQ(w.xp.heroes[1].stat_points, 1);
  EXPECT_TRUE(xp::spend_stat_point(w, 1, fig::kStrength));
  w.xp.heroes[1].stat_points = 5;
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 1, fig::kStrength); }, "at the level's cap");
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 1, fig::kLife); }, "not a point stat");
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 2, fig::kAgility); }, "no avatar");
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 3, fig::kAgility); }, "no player");
  w.xp.heroes[1].stat_points = 0;
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 1, fig::kAgility); }, "no points");
  w.xp.heroes[1] = {4, 150, 3, 0};
  expect_refused(w, [](World& x) { return xp::spend_stat_point(x, 1, fig::kAgility); }, "no cap row");
  World bare = points_world();
  bare.xp.catalog = nullptr;
  expect_refused(bare, [](World& x) { return xp::spend_stat_point(x, 1, fig::kAgility); }, "no catalogue");

  World l = points_world();
  EXPECT_TRUE(xp::lower_stat(l, 1, fig::kWisdom));
  EXPECT_EQ(base(l, fig::kWisdom), 29);
  EXPECT_EQ(l.xp.heroes[1].stat_points, 3);
  l.figures[1].stats[fig::kAgility].base = 25;
  expect_refused(l, [](World& x) { return xp::lower_stat(x, 1, fig::kAgility); }, "base 25");
  expect_refused(l, [](World& x) { return xp::lower_stat(x, 1, fig::kMana); }, "not a point stat");
  expect_refused(l, [](World& x) { return xp::lower_stat(x, 2, fig::kWisdom); }, "no avatar");
  l.xp.catalog = nullptr;  // lowering needs no catalogue
  EXPECT_TRUE(xp::lower_stat(l, 1, fig::kWisdom));
  l.xp.heroes.clear();  // without a record the stat is lowered all the same
  EXPECT_FALSE(xp::lower_stat(l, 1, fig::kWisdom));
  EXPECT_EQ(base(l, fig::kWisdom), 27);
}

TEST(Points, RaisingAbilities) {
  World w = points_world();
  auto check = xp::ability_raise(w, 1, 0);  // (3, 0, 2) to 3: Strength 30 < 31, Wisdom 30 < 35
  ASSERT_TRUE(check);
  EXPECT_EQ(rw_core::debug::to_debug(*check),
            "AbilityCheck { shortfalls: [(8, 31, 30), (9, 35, 30)], blocked: false, main_level: 2, known: true, "
            "has_points: true, at_max: false, room: true, allowed: false, level: 3 }");
  expect_refused(w, [](World& x) { return xp::spend_ability_point(x, 1, 0); }, "shortfalls");
  w.figures[1].stats[fig::kStrength].base = 31;
  w.figures[1].stats[fig::kWisdom].base = 40;
  EXPECT_TRUE(xp::ability_raise(w, 1, 0)->allowed);
  // A sub-ability may not pass its main ability.
  check = xp::ability_raise(w, 1, 1);
  EXPECT_FALSE(check->blocked);  // 2 is not above the main level 2
  EXPECT_TRUE(check->allowed);
  EXPECT_TRUE(xp::spend_ability_point(w, 1, 1));
  EXPECT_EQ(w.xp.abilities[1][1], (xp::AbilityEntry{3, 1, 2}));
  EXPECT_EQ(w.xp.heroes[1].ability_points, 1);
  w.xp.abilities[1][1] = {3, 1, 2};
  check = xp::ability_raise(w, 1, 1);
  EXPECT_TRUE(check->blocked);
  expect_refused(w, [](World& x) { return xp::spend_ability_point(x, 1, 1); }, "past the main ability");
  EXPECT_TRUE(xp::spend_ability_point(w, 1, 0));
  EXPECT_EQ(w.xp.abilities[1][0], (xp::AbilityEntry{3, 0, 3}));
  EXPECT_EQ(w.xp.heroes[1].ability_points, 0);
  w.xp.heroes[1].ability_points = 4;
  EXPECT_TRUE(xp::ability_raise(w, 1, 0)->at_max);  // level 2 allows 3
  expect_refused(w, [](World& x) { return xp::spend_ability_point(x, 1, 0); }, "at the level's highest");
  EXPECT_EQ(xp::ability_raise(w, 1, 2), std::nullopt);  // a free place
  EXPECT_EQ(xp::ability_raise(w, 1, 3), std::nullopt);  // past the list
  EXPECT_EQ(xp::ability_raise(w, 2, 0), std::nullopt);  // no record
  w.xp.heroes[1].ability_points = 0;
  w.xp.abilities[1][0] = {3, 0, 1};
  EXPECT_FALSE(xp::ability_raise(w, 1, 0)->has_points);
  expect_refused(w, [](World& x) { return xp::spend_ability_point(x, 1, 0); }, "no points");
}

TEST(Points, LearningAbilities) {
  World w = points_world();
  EXPECT_EQ(xp::learn_ability(w, 1, 3, 0), std::nullopt);  // held already
  EXPECT_EQ(xp::learn_ability(w, 1, 4, 2), std::nullopt);  // no main entry yet
  EXPECT_EQ(xp::learn_ability(w, 1, 0, 0), std::nullopt);
  EXPECT_EQ(xp::learn_ability(w, 1, 255, 0), std::nullopt);
  const auto unknown = xp::learn_ability(w, 1, 5, 0);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->known);
  expect_refused(w, [](World& x) { return xp::spend_ability_point_learning(x, 1, 5, 0); }, "no condition row");
  EXPECT_TRUE(xp::spend_ability_point_learning(w, 1, 4, 0));
  EXPECT_EQ(w.xp.abilities[1][2], (xp::AbilityEntry{4, 0, 1}));
  EXPECT_EQ(w.xp.heroes[1].ability_points, 1);
  const auto full = xp::learn_ability(w, 1, 3, 2);  // a sub-ability; its condition is level 1's of ability 3
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->room);
  EXPECT_FALSE(full->known);
  w.xp.abilities[1].push_back(kFree);
  w.xp.catalog = [&] {
    auto c = std::make_shared<xp::XpCatalog>(*w.xp.catalog);
    c->conditions[{3, 1}] = {};
    return c;
  }();
  EXPECT_TRUE(xp::spend_ability_point_learning(w, 1, 3, 2));
  EXPECT_EQ(w.xp.abilities[1][3], (xp::AbilityEntry{3, 2, 1}));
  w.xp.abilities[1].push_back(kFree);
  expect_refused(w, [](World& x) { return xp::spend_ability_point_learning(x, 1, 3, 3); }, "no points");
}

TEST(Points, LoweringAbilities) {
  World w = points_world();
  w.xp.abilities[1] = {{3, 0, 2}, {3, 1, 2}, {4, 0, 1}, kFree};
  expect_refused(w, [](World& x) { return xp::lower_ability(x, 1, 0); }, "below a sub-ability");
  expect_refused(w, [](World& x) { return xp::lower_ability(x, 1, 3); }, "a free place");
  expect_refused(w, [](World& x) { return xp::lower_ability(x, 1, 4); }, "past the list");
  expect_refused(w, [](World& x) { return xp::lower_ability(x, 2, 0); }, "no list");
  EXPECT_TRUE(xp::lower_ability(w, 1, 1));
  EXPECT_EQ(w.xp.heroes[1].ability_points, 3);
  EXPECT_TRUE(xp::lower_ability(w, 1, 0));  // 2 to 1, beside the sub-ability at 1
  EXPECT_TRUE(xp::lower_ability(w, 1, 2));  // level 0 frees the place
  EXPECT_EQ(w.xp.abilities[1], (std::vector<xp::AbilityEntry>{{3, 0, 1}, {3, 1, 1}, kFree, kFree}));
  w.xp.abilities[1][2] = {5, 0, 0};
  expect_refused(w, [](World& x) { return xp::lower_ability(x, 1, 2); }, "level 0");
  w.xp.heroes.clear();  // without a record it is lowered all the same
  EXPECT_FALSE(xp::lower_ability(w, 1, 1));
  EXPECT_EQ(w.xp.abilities[1][1], kFree);
}
