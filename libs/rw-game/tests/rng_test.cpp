#include <gtest/gtest.h>

#include <vector>

#include "rw/game/rng.hpp"

using rw_game::rng::GameRng;
using rw_game::rng::RngRolls;
using rw_game::rng::SwingInput;

TEST(GameRng, RawAndBoundedDrawsFromTheStartWords) {
  GameRng rng;
  std::vector<std::uint16_t> raw;
  for (int i = 0; i < 5; ++i) raw.push_back(rng.draw(0xFFFF));
  EXPECT_EQ(raw, (std::vector<std::uint16_t>{59583, 65099, 64788, 63839, 47251}));
  EXPECT_EQ(rng, (GameRng{47251, 49253, 24542}));

  GameRng bounded;
  std::vector<std::uint16_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(bounded.draw(100));
  EXPECT_EQ(got, (std::vector<std::uint16_t>{91, 85, 95, 99, 75}));
}

TEST(GameRng, ScaledValueStaysInTheFirstWord) {
  GameRng zero;
  EXPECT_EQ(zero.draw(0), 0);
  EXPECT_EQ(zero.a, 0);
  // The next draw starts from a = 0: r = (0 + b) ^ c.
  GameRng expect = zero;
  const std::uint16_t r = static_cast<std::uint16_t>(expect.b ^ expect.c);
  EXPECT_EQ(zero.draw(0xFFFF), r);

  GameRng raw;
  const std::uint16_t v = raw.draw(0xFFFF);
  EXPECT_EQ(raw.a, v);
}

TEST(RngRolls, SwingDrawsTwiceAndClampsDamage) {
  // max below min: the span is 0, two draws, min damage.
  GameRng rng;
  RngRolls rolls;
  auto [damage, hit] = rolls.swing(rng, SwingInput{1, 2, 100, 50, 10});
  EXPECT_EQ(damage, 50);
  EXPECT_TRUE(hit);
  GameRng twice;
  twice.draw(0);
  const std::uint16_t roll = twice.draw(100);
  EXPECT_EQ(rng, twice);
  EXPECT_EQ(rolls.last_hit_roll(), roll);

  // A span of 65535 takes the raw draw; the damage never passes 65535.
  GameRng full;
  RngRolls r3;
  EXPECT_EQ(r3.swing(full, SwingInput{1, 2, 100, 0, 0xFFFF}).first, 59583);
  GameRng building, building_once;
  building_once.draw(10);
  EXPECT_EQ(r3.swing_building(building, SwingInput{1, 2, 100, 5, 15}), 5 + GameRng{}.draw(10));
  EXPECT_EQ(building, building_once);  // no hit roll
  r3.set_last_hit_roll(7);
  EXPECT_EQ(r3.last_hit_roll(), 7);
}

TEST(RngRolls, HitReactionBands) {
  // A maximum life of 0 still draws once.
  {
    GameRng rng, once;
    once.draw(100);
    RngRolls rolls;
    EXPECT_FALSE(rolls.hit_reaction(rng, 1, 2, 500, 0));
    EXPECT_EQ(rng, once);
  }
  // 40 % of the life always reacts; 1.9 % never; 2 % (chance 0) only on a roll of 0.
  GameRng rng;
  RngRolls rolls;
  int reacted_at_two = 0, zero_rolls = 0;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_TRUE(rolls.hit_reaction(rng, 1, 2, 400, 1000));
    GameRng b2 = rng;
    const bool r2 = rolls.hit_reaction(rng, 1, 2, 20, 1000);
    if (b2.draw(100) == 0) ++zero_rolls;
    if (r2) ++reacted_at_two;
    EXPECT_FALSE(rolls.hit_reaction(rng, 1, 2, 19, 1000));
  }
  EXPECT_EQ(reacted_at_two, zero_rolls);
  // Resisting compares the chance with one draw.
  GameRng res;
  EXPECT_TRUE(rolls.resisted(res, {1, 2, 3, 100}));
}

TEST(GameRng, DebugText) {
  EXPECT_EQ(rw_core::debug::to_debug(GameRng{}), "GameRng { a: 43821, b: 44821, c: 45821 }");
}
