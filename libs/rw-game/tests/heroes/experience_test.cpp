#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "heroes/hero_db.hpp"
#include "rw/core/debug.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace xp = rw_game::experience;
using rw_game::figure::Figure;
using rw_game::world::World;

namespace {

std::string text(const auto& v) { return rw_core::debug::to_debug(v); }

// Levels 1 to `top` starting at 100 × (level − 1) × level / 2 experience.
std::shared_ptr<const xp::XpCatalog> levels_up_to(std::uint8_t top) {
  auto c = std::make_shared<xp::XpCatalog>();
  for (std::uint32_t l = 1; l <= top; ++l) c->levels[static_cast<std::uint8_t>(l)] = 100 * (l - 1) * l / 2;
  return c;
}

Figure figure_of(std::uint16_t owner, std::uint8_t race, std::uint8_t kind = 0, std::uint8_t level = 0) {
  Figure f;
  f.owner = owner;
  f.race = race;
  f.job.kind = kind;
  f.level = level;
  return f;
}

// Player 1's avatar is figure 2 (a player character of level 1).
World hero_world(std::shared_ptr<const xp::XpCatalog> catalog) {
  World w = rw_game::testkit::WorldBuilder({"....", "....", "....", "...."})
                .figure(1, figure_of(1, 1))
                .figure(2, figure_of(1, 0, 0, 1))
                .build();
  w.xp.catalog = std::move(catalog);
  return w;
}

}  // namespace

TEST(XpCatalog, ReadsUnitsLevelsAndConditions) {
  using namespace hero_db;
  const auto db = database({{2024, join({unit(40, 100, 5, 0, 0), unit(41, 7, 0, 0, 0), unit(40, 120, 6, 0, 0)})},
                            {2048, join({level(1, 0, 30, 2), level(2, 150, 32, 3)})},
                            {2062, join({condition(3, 1, {10, 11, 12, 13, 14, 15, 16}), condition(3, 1, {1, 0, 0, 0, 0, 0, 2})})}});
  const xp::XpCatalog c = xp::XpCatalog::from_database(db);
  EXPECT_EQ(xp::unit(c, 40), (xp::UnitXp{120, 6}));
  EXPECT_EQ(xp::unit(c, 41), (xp::UnitXp{7, 0}));
  EXPECT_EQ(xp::unit(c, 42), std::nullopt);
  EXPECT_EQ(xp::required(c, 2), 150u);
  EXPECT_EQ(xp::required(c, 3), std::nullopt);
  EXPECT_EQ(c.base_stat_max.at(2), 32);
  EXPECT_EQ(c.ability_max.at(1), 2);
  EXPECT_EQ(text(c.conditions.at({3, 1})),
            "AbilityCondition { strength: 1, stamina: 0, agility: 0, dexterity: 0, charisma: 0, intelligence: 0, wisdom: 2 }");
  EXPECT_EQ(xp::XpCatalog::from_database(database({})), xp::XpCatalog{});
}

TEST(XpCatalog, AbilityMaxAtMost) {
  xp::XpCatalog c;
  c.ability_max = {{1, 2}, {5, 4}, {10, 7}};
  EXPECT_EQ(xp::ability_max_at_most(c, 7), 4);
  EXPECT_EQ(xp::ability_max_at_most(c, 10), 7);
  EXPECT_EQ(xp::ability_max_at_most(c, 255), 7);
  EXPECT_EQ(xp::ability_max_at_most(c, 0), 0);
  c.ability_max = {{8, 3}};
  EXPECT_EQ(xp::ability_max_at_most(c, 7), 0);
}

TEST(Experience, KillWorth) {
  struct Row {
    std::uint32_t xp;
    std::uint16_t threshold;
    std::uint32_t n, worth;
  };
  for (const Row r : std::vector<Row>{{100, 5, 1, 100}, {100, 5, 6, 50}, {100, 5, 50, 9}, {100, 5, 51, 0},
                                      {100, 0, 1, 0}, {0xFFFFFFFF, 1, 1, 0xFFFFFFFF}, {100, 1, 10, 10}}) {
    EXPECT_EQ(xp::kill_xp(r.xp, r.threshold, r.n), r.worth) << r.xp << "/" << r.threshold << "/" << r.n;
  }
}

TEST(Experience, AvatarOf) {
  World w = rw_game::testkit::WorldBuilder({"..", ".."})
                .figure(1, figure_of(1, 0))             // passes the fallback test
                .figure(2, figure_of(1, 4, 10))         // the avatar kind wins
                .figure(3, figure_of(2, 0, 9))          // a party hero
                .figure(4, figure_of(2, 0))             // player 2's character
                .figure(5, figure_of(0, 0))             // a creature of the character shape
                .figure(6, figure_of(0xFFFF, 0, 10))    // released
                .build();
  EXPECT_EQ(xp::avatar_of(w, 1), 2);
  EXPECT_EQ(xp::avatar(w), 2);
  EXPECT_EQ(xp::avatar_of(w, 2), 4);
  EXPECT_EQ(xp::avatar_of(w, 0), std::nullopt);  // only the avatar kind counts for player 0
  EXPECT_EQ(xp::avatar_of(w, 0xFFFF), std::nullopt);
  EXPECT_EQ(xp::avatar_of(w, 3), std::nullopt);
  w.figures[7] = figure_of(0, 3, 10);
  EXPECT_EQ(xp::avatar_of(w, 0), 7);
}

TEST(Experience, AwardsRaiseOneLevelAtATime) {
  World w = hero_world(levels_up_to(12));  // 0, 100, 300, 600, ...
  xp::award_xp(w, 2, 500);  // player 2 has no avatar: nothing
  EXPECT_TRUE(w.xp.heroes.empty());
  EXPECT_TRUE(w.xp.events.empty());
  xp::award_xp(w, 1, 350);  // passes 100 and 300: one level
  EXPECT_EQ(xp::hero(w.xp, 1), (xp::HeroProgress{2, 350, 5, 2}));
  EXPECT_EQ(w.figures.at(2).level, 2);
  xp::award_xp(w, 1, 0);  // the next award, even of 0, raises the next
  EXPECT_EQ(xp::hero(w.xp, 1), (xp::HeroProgress{3, 350, 10, 4}));
  EXPECT_EQ(text(w.xp.events),
            "[Gained { owner: 1, amount: 350 }, LevelUp { owner: 1, level: 2 }, Gained { owner: 1, amount: 0 }, "
            "LevelUp { owner: 1, level: 3 }]");
  // At the catalogue's highest level nothing is added, and Gained still reports.
  xp::set_hero(w.xp, 1, {12, 6600, 0, 0});
  w.xp.events.clear();
  xp::award_xp(w, 1, 5000);
  EXPECT_EQ(xp::hero(w.xp, 1), (xp::HeroProgress{12, 6600, 0, 0}));
  EXPECT_EQ(text(w.xp.events), "[Gained { owner: 1, amount: 5000 }]");
  // Without a catalogue nothing is awarded.
  World none = hero_world(nullptr);
  xp::award_xp(none, 1, 100);
  EXPECT_TRUE(none.xp.heroes.empty() && none.xp.events.empty());
}

TEST(Experience, TheLevelCapStopsJustShort) {
  World w = hero_world(levels_up_to(60));
  const std::uint32_t next = *xp::required(*w.xp.catalog, 51);
  xp::set_hero(w.xp, 1, {50, next - 10, 0, 0});
  xp::award_xp(w, 1, 1000000);
  EXPECT_EQ(xp::hero(w.xp, 1), (xp::HeroProgress{50, next - 1, 0, 0}));
  EXPECT_EQ(text(w.xp.events.back()), "Gained { owner: 1, amount: 1000000 }");
  xp::set_hero(w.xp, 1, {49, next - 10, 0, 0});
  xp::award_xp(w, 1, 0xFFFFFFFF);  // saturates, then one level
  EXPECT_EQ(xp::hero(w.xp, 1)->level, 50);
  EXPECT_EQ(xp::hero(w.xp, 1)->xp, 0xFFFFFFFFu);
}

TEST(Experience, DeathPenalty) {
  auto c = std::make_shared<xp::XpCatalog>();
  c->levels = {{0, 0}, {4, 1000}, {5, 2000}, {6, 4000}};
  xp::XpState s;
  s.catalog = c;
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 0u);  // no record
  s.heroes[1] = {5, 2010, 0, 0};
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 10u);  // 50 would fall below the level's start
  EXPECT_EQ(s.heroes[1].xp, 2000u);
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 0u);
  s.heroes[1] = {5, 2100, 0, 0};
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 50u);
  s.heroes[1] = {4, 1500, 0, 0};  // no level 3: the span is the level's start
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 50u);
  s.heroes[1] = {7, 9000, 0, 0};  // no row for level 7
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 0u);
  EXPECT_EQ(text(s.events), "[Lost { owner: 1, amount: 10 }, Lost { owner: 1, amount: 50 }, Lost { owner: 1, amount: 50 }]");
  s.catalog = nullptr;
  s.heroes[1] = {5, 2100, 0, 0};
  EXPECT_EQ(xp::lose_death_penalty(s, 1), 0u);
}

TEST(Experience, ProgressAndBarOfAFigure) {
  World w = hero_world(levels_up_to(12));
  w.figures[3] = figure_of(1, 0, 9, 4);  // a party hero
  w.figures[4] = figure_of(0, 0, 0, 4);  // a creature
  EXPECT_EQ(xp::hero_progress_of(w, 2), (xp::HeroProgress{1, 0, 0, 0}));
  EXPECT_EQ(xp::hero_progress_of(w, 3), std::nullopt);
  EXPECT_EQ(xp::hero_progress_of(w, 4), std::nullopt);
  EXPECT_EQ(xp::hero_progress_of(w, 1), std::nullopt);  // faction 1
  EXPECT_EQ(xp::hero_xp_bar(w, 2), (std::pair<std::uint32_t, std::uint32_t>{0, 100}));
  xp::set_hero(w.xp, 1, {3, 450, 0, 0});  // 300 .. 600
  EXPECT_EQ(xp::hero_progress_of(w, 2), (xp::HeroProgress{3, 450, 0, 0}));
  EXPECT_EQ(xp::hero_xp_bar(w, 2), (std::pair<std::uint32_t, std::uint32_t>{150, 300}));
  xp::set_hero(w.xp, 1, {12, 100, 0, 0});  // below its level, and the last level
  EXPECT_EQ(xp::hero_xp_bar(w, 2), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  World none = hero_world(nullptr);
  EXPECT_EQ(xp::hero_xp_bar(none, 2), std::nullopt);
  EXPECT_EQ(xp::hero_progress_of(none, 2), (xp::HeroProgress{1, 0, 0, 0}));
}

TEST(Experience, StateAccessorsAndSyncText) {
  xp::XpState s;
  xp::set_kills(s, 1, 40, 3);
  xp::set_kills(s, 1, 7, 1);
  xp::set_kills(s, 2, 40, 9);
  EXPECT_EQ(xp::kill_counts(s, 1), (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{7, 1}, {40, 3}}));
  EXPECT_TRUE(xp::kill_counts(s, 3).empty());
  xp::set_abilities(s, 1, {{3, 0, 2}, xp::kFreeAbility});
  EXPECT_EQ(xp::abilities(s, 1)->size(), 2u);
  EXPECT_EQ(xp::abilities(s, 2), nullptr);
  xp::set_hero(s, 1, {2, 150, 5, 2});
  s.events.push_back(xp::xp_event::Gained{1, 5});  // not hashed
  const auto hash = [](const auto& feed) {
    rw_game::world::sync::SyncHasher h;
    feed(h);
    return h.finish();
  };
  EXPECT_EQ(hash([&](auto& h) { xp::sync_hash(s, h); }), hash([](auto& h) {
              for (const char* t : {"{1: HeroProgress { level: 2, xp: 150, stat_points: 5, ability_points: 2 }}",
                                    "{(1, 7): 1, (1, 40): 3, (2, 40): 9}", "{1: [[3, 0, 2], [255, 255, 255]]}"}) {
                h.write_str(t);
                h.flush();
              }
            }));
}
