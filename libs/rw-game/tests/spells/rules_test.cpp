#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "rw/game/figure.hpp"
#include "rw/game/spells.hpp"
#include "rw/game/spells/rules.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace spells = rw_game::spells;
using rw_game::figure::Figure;
using rw_game::rng::GameRng;
using spells::Offset;

TEST(SpellRules, SelfCastLinesAndValidTargets) {
  std::set<std::uint16_t> self;
  for (std::uint32_t line = 0; line <= 0xFFFF; ++line) {
    if (spells::is_self_cast(static_cast<std::uint16_t>(line))) self.insert(static_cast<std::uint16_t>(line));
  }
  const std::set<std::uint16_t> want = {88,  89,  91,  94,  95,  97,  98,  102, 103, 104, 107, 110, 111, 113,
                                        114, 115, 127, 129, 131, 148, 149, 150, 151, 152, 153, 154, 155, 156,
                                        157, 158, 192, 220, 221, 222};
  EXPECT_EQ(self, want);

  for (std::uint32_t cls = 0; cls < 256; ++cls) {
    for (const std::uint16_t job : {0, 42, 68, 69, 70, 134, 135, 136}) {
      const bool proof = cls == 6 || cls == 7 || cls == 22 || cls == 23 || cls == 24 || cls == 30 ||
                         (cls == 15 && (job == 68 || job == 69 || job == 134 || job == 135));
      EXPECT_EQ(spells::valid_spell_target(job, static_cast<std::uint8_t>(cls)), !proof)
          << "class " << cls << " job " << job;
    }
  }
}

TEST(SpellRules, CellInCastRange) {
  spells::SpellRow row;
  row.min_range = 2;
  row.max_range = 5;
  struct Case {
    std::uint16_t x2, y2;
    bool want;
  };
  const Case cases[] = {
      {10, 10, false},  // the caster's own cell
      {11, 11, false},  // 2 < 4
      {12, 10, true},   // exactly the least
      {13, 14, true},   // 25: exactly the greatest
      {14, 14, false},  // 32
      {6, 7, true},     // differences taken either way
  };
  for (const Case& c : cases) EXPECT_EQ(spells::cell_in_cast_range(row, 10, 10, c.x2, c.y2), c.want) << c.x2 << "," << c.y2;

  row.min_range = 0;
  EXPECT_TRUE(spells::cell_in_cast_range(row, 7, 7, 7, 7));
  // 65535² + 363² lies just past 2³²: a far cell stays far.
  row.max_range = 30;
  EXPECT_FALSE(spells::cell_in_cast_range(row, 0, 0, 65535, 363));
}

namespace {

Figure resisting(std::int16_t fire, std::int16_t ice, std::uint8_t level, std::uint16_t owner) {
  Figure f;
  f.stats[rw_game::figure::kFireResistance].base = fire;
  f.stats[rw_game::figure::kIceResistance].base = ice;
  f.stats[rw_game::figure::kMindResistance].base = 40;
  f.stats[rw_game::figure::kBlackResistance].base = 60;
  f.level = level;
  f.owner = owner;
  return f;
}

}  // namespace

TEST(SpellRules, ResistChance) {
  Figure caster;
  caster.level = 10;
  struct Case {
    const char* what;
    std::int16_t fire, ice;
    std::uint8_t target_level;
    std::uint16_t owner;
    std::uint8_t school, mode;
    bool scaled;
    std::uint32_t percent;
    bool with_caster;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"no resistance, equal levels: d 15, h 15", 0, 0, 10, 0, 1, 0, false, 0, true, 7},
      {"501 or more", 501, 0, 10, 0, 1, 0, false, 0, true, 100},
      {"band up to 70", 70, 0, 10, 0, 1, 0, false, 0, true, 30},   // 15 × 70 / 35
      {"band up to 120", 100, 0, 10, 0, 1, 0, false, 0, true, 37},  // 15 × 100 / 40
      {"band up to 180", 180, 0, 10, 0, 1, 0, false, 0, true, 60},
      {"band up to 250", 250, 0, 10, 0, 1, 0, false, 0, true, 75},
      {"band up to 500", 500, 0, 10, 0, 1, 0, false, 0, true, 75},  // 5 × 15
      {"capped at 100", 500, 0, 30, 0, 1, 0, false, 0, true, 100},  // 5 × 115
      {"fire and ice: the lesser", 300, 20, 10, 0, 5, 0, false, 0, true, 10},
      {"mind magic", 0, 0, 10, 0, 4, 0, false, 0, true, 17},          // 15 × 40 / 35
      {"black magic", 0, 0, 10, 0, 3, 0, false, 0, true, 25},         // 15 × 60 / 35
      {"no school", 400, 400, 10, 0, 9, 0, false, 0, true, 7},
      {"scaled by shelter", 100, 0, 10, 0, 1, 0, true, 50, true, 21},  // d 50: 15 × 50 / 35
      {"scaled small", 100, 0, 10, 0, 1, 0, true, 1, true, 0},         // d 1
      {"mode 2 owned", 30, 0, 10, 3, 1, 2, false, 0, true, 5},
      {"mode 2 unowned", 30, 0, 10, 0, 1, 2, false, 0, true, 15},
      {"mode 1 owned", 30, 0, 10, 3, 1, 1, false, 0, true, 50},
      {"mode 1 unowned", 30, 0, 10, 0, 1, 1, false, 0, true, 0},
      {"higher target", 30, 0, 12, 0, 1, 0, false, 0, true, 25},   // h = 2 × 5 + 15
      {"lower target", 30, 0, 6, 0, 1, 0, false, 0, true, 11},     // h = 15 − 4
      {"much lower target", 30, 0, 1, 0, 1, 0, false, 0, true, 6}, // h = 15 − 9
      {"far lower target", 30, 0, 0, 3, 1, 2, false, 0, true, 0},  // h = 5 − 10, at least 0
      {"no caster: level 0", 30, 0, 2, 0, 1, 0, false, 0, false, 25},
  };
  for (const Case& c : cases) {
    const Figure target = resisting(c.fire, c.ice, c.target_level, c.owner);
    EXPECT_EQ(spells::resist_chance(c.with_caster ? &caster : nullptr, target, c.school, c.mode, c.scaled, c.percent),
              c.want)
        << c.what;
  }
}

TEST(SpellRules, SpiralHasTheListedStartAndNearestFirstOrder) {
  const auto s = spells::spiral();
  ASSERT_EQ(s.size(), 10001u);
  const std::vector<Offset> first = {{0, 0},  {1, 0},   {0, 1},   {-1, 0}, {0, -1}, {1, 1},  {-1, 1},
                                     {-1, -1}, {1, -1}, {2, 0},   {0, 2},  {-2, 0}, {0, -2}, {1, 2},
                                     {-2, 1}, {-1, -2}, {2, -1},  {2, 1},  {-1, 2}, {-2, -1}, {1, -2}};
  EXPECT_EQ(std::vector(s.begin(), s.begin() + 21), first);
  std::set<std::pair<int, int>> seen;
  int last = 0;
  for (const Offset& o : s) {
    const int d = o.dx * o.dx + o.dy * o.dy;
    EXPECT_GE(d, last);
    last = d;
    EXPECT_TRUE(seen.insert({o.dx, o.dy}).second) << o.dx << "," << o.dy;
  }
}

TEST(SpellRules, SpiralPrefixStopsAtTheTablesEnd) {
  const auto all = spells::spiral();
  for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{10000}, std::uint64_t{10001},
                                std::uint64_t{10002}, std::uint64_t{4} * 255 * 256,
                                std::numeric_limits<std::uint64_t>::max()}) {
    const auto p = spells::spiral_prefix(n);
    EXPECT_EQ(p.size(), std::min<std::uint64_t>(n, 10001)) << n;
    EXPECT_EQ(p.data(), all.data());
  }
}

// Eight threads ask for the spiral at once as its first users (each test runs
// in a process of its own): every one sees the same, whole table.
TEST(SpellRules, SpiralIsBuiltOnceForConcurrentFirstUsers) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<const Offset*> seen(kThreads);
  std::vector<Offset> lasts(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      const auto s = spells::spiral();
      seen[static_cast<std::size_t>(i)] = s.data();
      lasts[static_cast<std::size_t>(i)] = s.back();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
  for (const Offset& o : lasts) EXPECT_EQ(o, spells::spiral().back());
}

TEST(SpellRules, ControlStrength) {
  namespace mind = spells::mind;
  for (const std::uint32_t b : {0u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(mind::control_strength(0, b), 600) << b;
  for (std::uint32_t k = 1; k <= 65; ++k) EXPECT_EQ(mind::control_strength(k * 40, 0), 1100) << k;
  EXPECT_EQ(mind::control_strength(66 * 40, 0), 600);  // 66,100 cut to 16 bits is 564
  EXPECT_EQ(mind::control_strength(0xFFFFFFFFu, 0xFFFFFFFFu), 600);  // the divisor does not wrap to 0

  // The integer form equals (k + 0.1) × 1000 in double, truncated, for every
  // k below 16,385 (past that the double's rounding ends in ...099).
  for (std::uint32_t k = 0; k < 16385; ++k) {
    const auto x = static_cast<std::int64_t>((static_cast<double>(k) + 0.1) * 1000.0);
    const auto want = std::clamp<std::uint16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(x)), 600, 1100);
    ASSERT_EQ(mind::control_strength(k * 42 + 41, 1), want) << "k " << k;
  }
}

TEST(SpellRules, DispelBands) {
  const std::array<std::uint32_t, 3> bands = {5, 10, 20};
  // At or below the first band: true without a draw; above the third: false without one.
  for (const std::uint32_t level : {0u, 5u, 21u, 1000u}) {
    GameRng rng;
    const GameRng before = rng;
    EXPECT_EQ(spells::magic::dispel_bands(rng, bands, level), level <= 5) << level;
    EXPECT_EQ(rng, before) << level;
  }
  // Between: one draw moved as draw(100) moves it, the unscaled output against the band's threshold.
  struct Case {
    std::uint32_t level;
    GameRng rng;
    bool want;
  };
  const Case cases[] = {
      {6, GameRng{0, 0, 46069}, false},   // exactly the threshold
      {10, GameRng{0, 0, 46070}, true},
      {11, GameRng{0, 0, 59047}, false},
      {20, GameRng{0, 0, 59048}, true},
      {15, GameRng{100, 200, 50000}, false},  // 300 ^ 50000 = 49788 ≤ 59047
  };
  for (const Case& c : cases) {
    GameRng rng = c.rng;
    GameRng as_drawn = c.rng;
    as_drawn.draw(100);
    EXPECT_EQ(spells::magic::dispel_bands(rng, bands, c.level), c.want) << c.level;
    EXPECT_EQ(rng, as_drawn) << c.level;
  }
}

TEST(SpellRules, CombatArtItems) {
  const std::uint8_t indices[] = {1, 2, 4, 6, 14, 17};
  const std::uint16_t want[3][6] = {{3211, 3212, 3213, 3214, 7315, 7316},
                                    {3207, 3208, 3209, 3210, 7315, 7314},
                                    {3215, 3212, 3216, 3217, 7315, 7316}};
  for (std::uint32_t kind = 0; kind < 256; ++kind) {
    for (std::uint32_t index = 0; index < 256; ++index) {
      std::optional<std::uint16_t> expected;
      if (kind >= 1 && kind <= 3) {
        for (std::size_t i = 0; i < 6; ++i) {
          if (indices[i] == index) expected = want[kind - 1][i];
        }
      }
      EXPECT_EQ(spells::abilities::combat_art_item(static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(index)),
                expected)
          << kind << "/" << index;
    }
  }
}
