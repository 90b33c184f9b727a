#include <gtest/gtest.h>

#include <vector>

#include "rw/game/spells/scrolls.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "spells/spell_db.hpp"

namespace scrolls = rw_game::scrolls;
using rw_game::rng::GameRng;
using scrolls::SkillReq;

namespace {

// Item types: 5 concrete scrolls, 11 generic ones.
rw_data::Database scroll_database() {
  using namespace spell_db;
  spell_db::Spell s1{.id = 1, .line = 10};
  spell_db::Spell s2{.id = 2, .line = 11};
  spell_db::Spell s3{.id = 3, .line = 12};
  return database({
      {2003, join({item(100, 11), item(101, 11), item(102, 11), item(200, 5), item(201, 5), item(202, 5),
                   item(203, 5), item(204, 5), item(300, 1)})},
      // 100: one requirement (level 3); 101: two; 102: none.
      {2017, join({requirement(100, 0, 4, 2, 3), requirement(101, 0, 4, 2, 3), requirement(101, 1, 5, 1, 3),
                   requirement(200, 0, 4, 2, 3), requirement(200, 1, 4, 2, 3), requirement(201, 0, 5, 1, 3),
                   requirement(202, 0, 4, 2, 3), requirement(203, 0, 6, 6, 3), requirement(204, 0, 4, 2, 7)})},
      // Concrete scroll spells: 200 and 201 by their effects (the first row of
      // count 1), 202 by the spell reference, 203 has spell 0 in its effect row.
      {2014, join({indexed(200, 1, 1), indexed(200, 1, 3), indexed(201, 2, 3), indexed(201, 1, 2),
                   indexed(203, 1, 0)})},
      {2018, join({pair16(202, 3), pair16(203, 2), pair16(201, 3)})},
      {2002, join({spell(s1), spell(s2), spell(s3)})},
      // Line 10: available (1); line 11: 2; line 12: 0, never chosen.
      {2054, join({line(10, 0, 1, 1), line(11, 0, 1, 2), line(12, 0, 1, 0)})},
      // 200 is reached from 50 and 60 (the higher wins), 201 from 51; 202 and 203 from none.
      {2013, join({pair16(60, 200), pair16(50, 200), pair16(51, 201), pair16(52, 300)})},
  });
}

}  // namespace

TEST(ScrollData, FromDatabase) {
  const scrolls::ScrollData d = scrolls::ScrollData::from_database(scroll_database());
  EXPECT_EQ(d.levels, (std::map<std::uint16_t, std::uint8_t>{{100, 3}, {101, 0}, {102, 0}}));
  EXPECT_EQ(d.requirements.size(), 5u);
  EXPECT_EQ(d.requirements.at(200), (std::vector<SkillReq>{{4, 2, 3}, {4, 2, 3}}));
  EXPECT_TRUE(d.requirements.contains(204));
  EXPECT_EQ(d.sources, (std::map<std::uint16_t, std::uint16_t>{{200, 60}, {201, 51}}));
  // 200: spell 1 of line 10; 201: spell 2 (its first row of count 1) of line
  // 11; 202: spell 3 by reference, line 12; 203: effect spell 0, so spell 2 by
  // reference; 204: no spell.
  EXPECT_EQ(d.availability, (std::map<std::uint16_t, std::uint8_t>{{200, 1}, {201, 2}, {202, 0}, {203, 2}}));

  EXPECT_EQ(scrolls::ScrollData::from_database(spell_db::database({})), scrolls::ScrollData{});
}

namespace {

// Generators whose next unscaled output is 0 (the figure's schools asked for)
// and 0xFFFF (any school).
constexpr GameRng kAskSchools{0, 1, 1};
constexpr GameRng kAskAny{0, 1, 0xFFFE};

// Level 3 for generic scroll 100. Of the concrete scrolls, 202 is never
// available and 203 has no availability entry and no source.
scrolls::ScrollData small_data() {
  scrolls::ScrollData d;
  d.levels = {{100, 3}, {101, 4}};
  d.requirements = {{200, {{4, 2, 3}}}, {201, {{5, 1, 3}}}, {202, {{4, 2, 3}}}, {203, {{6, 6, 4}}}};
  d.availability = {{200, 1}, {201, 2}, {202, 0}};
  d.sources = {{200, 60}, {201, 51}};
  return d;
}

// A generator whose first output asks for the schools (or any school) and
// whose second draw gives `k2` with bound 1 and `k3` with bound 2, so that a
// pick tells a list of two candidates from one of three.
GameRng state_for(bool any, std::uint16_t k2, std::uint16_t k3) {
  for (std::uint32_t b = 0; b <= 0xFFFF; ++b) {
    const GameRng start{0, static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(any ? ~b : b)};
    GameRng two = start, three = start;
    two.draw(100);
    three.draw(100);
    if (two.draw(1) == k2 && three.draw(2) == k3) return start;
  }
  ADD_FAILURE() << "no such generator state";
  return {};
}

std::size_t draws(const GameRng& from, const GameRng& to) { return *rw_game::testkit::count_draws(from, to); }

}  // namespace

TEST(ScrollReplacement, DrawsNoneOneOrTwo) {
  const scrolls::ScrollData d = small_data();
  struct Case {
    const char* what;
    std::uint16_t item;
    std::vector<SkillReq> skills;
    std::optional<std::uint16_t> want;
    std::size_t draws;
  };
  const Case cases[] = {
      {"not a generic scroll", 200, {{4, 2, 5}}, std::nullopt, 0},
      {"a fitting skill: only 200", 100, {{4, 2, 5}}, 60, 2},
      {"no scroll of the skill's schools", 100, {{7, 3, 5}}, std::nullopt, 1},
      {"level 4: only 203, which no item becomes", 101, {}, 0, 2},
  };
  for (const Case& c : cases) {
    GameRng rng = kAskSchools;
    EXPECT_EQ(scrolls::replacement(d, c.item, c.skills, rng), c.want) << c.what;
    EXPECT_EQ(draws(kAskSchools, rng), c.draws) << c.what;
  }

  // Only an unavailable scroll fits: one draw, none.
  scrolls::ScrollData unavailable = d;
  unavailable.requirements = {{202, {{4, 2, 3}}}};
  GameRng rng = kAskAny;
  EXPECT_EQ(scrolls::replacement(unavailable, 100, {}, rng), std::nullopt);
  EXPECT_EQ(draws(kAskAny, rng), 1u);
}

TEST(ScrollReplacement, WantedSchoolsAndWeights) {
  const scrolls::ScrollData d = small_data();
  struct Case {
    const char* what;
    bool any;
    std::vector<SkillReq> skills;
    std::vector<std::uint16_t> candidates;  // by their sources
  };
  const Case cases[] = {
      // Any school: 200 and 201 (202 unavailable, 203 of level 4).
      {"any school asked", true, {{4, 2, 5}}, {60, 51}},
      {"no school skills", false, {}, {60, 51}},
      {"skills too low, minor 0, major below 4", false, {{4, 2, 2}, {5, 0, 9}, {3, 1, 9}}, {60, 51}},
      // (4, 2, 3) and (4, 2, 5) make one wanted pair, not two.
      {"one pair from two skills", false, {{4, 2, 3}, {4, 2, 5}, {5, 1, 3}}, {60, 51}},
  };
  for (const Case& c : cases) {
    for (std::uint16_t k = 0; k < 2; ++k) {
      // With k = 1 the same draw out of three candidates (a pair wanted twice) would pick the first.
      GameRng rng = state_for(c.any, k, k);
      EXPECT_EQ(scrolls::replacement(d, 100, c.skills, rng), c.candidates[k]) << c.what << " k " << k;
    }
  }

  // A scroll that fits twice enters twice: 200, 200, 201.
  scrolls::ScrollData twice = d;
  twice.requirements[200] = {{4, 2, 3}, {4, 2, 3}};
  for (std::uint16_t k = 0; k < 3; ++k) {
    GameRng rng = state_for(true, k == 0 ? 0 : 1, k);
    EXPECT_EQ(scrolls::replacement(twice, 100, {}, rng), k < 2 ? 60 : 51) << "k " << k;
  }
}

TEST(ScrollReplacement, TheWorldsGeneratorIsUntouched) {
  auto w = rw_game::testkit::WorldBuilder({"..", ".."}).build();
  const GameRng world_before = w.rng;
  GameRng loot{0, 1000, 2000};
  const GameRng loot_before = loot;
  EXPECT_TRUE(scrolls::replacement(small_data(), 100, {}, loot).has_value());
  EXPECT_EQ(w.rng, world_before);
  EXPECT_EQ(draws(loot_before, loot), 2u);
}
