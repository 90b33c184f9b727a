#include "rw/view/vocab.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "rw/core/debug.hpp"

using rw_view::vocab::Cell;
using rw_view::vocab::day_fraction_between;
using rw_view::vocab::Direction;
using rw_view::vocab::FogState;
using rw_view::vocab::Standing;

namespace {

std::string text(const auto& v) {
  std::string out;
  rw_core::debug::fmt(out, v);
  return out;
}

TEST(Cell, StepLeavesNoCoordinateRange) {
  struct Case {
    Cell from;
    Direction d;
    std::optional<Cell> to;
  };
  const Case cases[] = {
      {{0, 5}, 3, std::nullopt},     {{0, 5}, 4, std::nullopt},     {{0, 5}, 5, std::nullopt},
      {{65535, 5}, 0, std::nullopt}, {{65535, 5}, 1, std::nullopt}, {{65535, 5}, 7, std::nullopt},
      {{0, 0}, 6, Cell{0, 1}},       {{0, 0}, 2, std::nullopt},     {{5, 65535}, 6, std::nullopt},
      {{5, 5}, 1, Cell{6, 4}},       {{5, 5}, 5, Cell{4, 6}},       {{5, 5}, 8, Cell{5, 5}},
      {{5, 5}, 200, Cell{5, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.from.step(c.d), c.to) << text(c.from) << " d=" << int{c.d};
}

TEST(Cell, OppositeStepReturns) {
  const Cell cells[] = {{0, 0}, {1, 1}, {65535, 65535}, {0, 65535}, {300, 7}};
  for (const Cell& c : cells) {
    for (Direction d = 0; d < 8; ++d) {
      const auto n = c.step(d);
      if (!n) continue;
      EXPECT_EQ(n->step(static_cast<Direction>((d + 4) % 8)), c);
    }
  }
}

TEST(Cell, OrdersByXThenYAndPrintsAsRecord) {
  const std::set<Cell> cells{{2, 0}, {1, 9}, {1, 3}};
  std::string all;
  for (const Cell& c : cells) all += text(c) + ";";
  EXPECT_EQ(all, "Cell { x: 1, y: 3 };Cell { x: 1, y: 9 };Cell { x: 2, y: 0 };");
}

TEST(Vocabulary, EnumerationTexts) {
  EXPECT_EQ(text(Standing::Friendly) + text(Standing::Neutral) + text(Standing::Hostile), "FriendlyNeutralHostile");
  EXPECT_EQ(text(FogState::Unexplored) + text(FogState::Explored) + text(FogState::Visible),
            "UnexploredExploredVisible");
}

TEST(DayClock, FractionOfTheDay) {
  EXPECT_FLOAT_EQ(day_fraction_between(0, 0.0f), static_cast<float>(4200.0 / 14400.0));
  EXPECT_EQ(day_fraction_between(10200, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(day_fraction_between(10199, 0.5f), static_cast<float>(14399.5 / 14400.0));
  EXPECT_EQ(day_fraction_between(10199, 1.0f), 0.0f);  // wraps
  // The fraction is clamped.
  EXPECT_EQ(day_fraction_between(5, 7.0f), day_fraction_between(5, 1.0f));
  EXPECT_EQ(day_fraction_between(5, -3.0f), day_fraction_between(5, 0.0f));
  EXPECT_TRUE(std::isnan(day_fraction_between(5, std::numeric_limits<float>::quiet_NaN())));
  // The tick counter wraps in unsigned arithmetic instead of overflowing.
  const float late = day_fraction_between(std::numeric_limits<std::uint64_t>::max(), 0.0f);
  EXPECT_GE(late, 0.0f);
  EXPECT_LT(late, 1.0f);
}

}  // namespace
