#include "rw/game/figure.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using rw_game::figure::Attribute;
using rw_game::figure::Figure;
using Record = std::vector<std::uint8_t>;

// Test-side record writer, following the engine record's byte layout.
void put(Record& r, std::size_t at, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Record random_record(std::mt19937& rng) {
  Record r(691);
  for (auto& b : r) b = static_cast<std::uint8_t>(rng());
  return r;
}

// ---- the effective-value rule ----------------------------------------------

TEST(FigureAttribute, EffectiveValueRule) {
  struct Case {
    std::int16_t base, bonus;
    std::int8_t percent;
    std::uint16_t effective;
  };
  const Case cases[] = {
      {100, 20, -10, 108},
      {0, 0, 50, 0},          // base + bonus 0: 0 whatever the percent
      {50, -50, 100, 0},
      {10, -30, 100, 0},      // negative sum
      {-10, 20, -10, 9},      // a negative base counts as signed: 10 × 90 / 100
      {-5, 0, 0, 0},
      {-32768, -32768, 0, 0},  // the sum is taken in 32 bits, not wrapped
      {32767, 32767, 100, 65532},  // 131068 cut to 16 bits
      {1, 0, -128, 23592},    // (100 − 128) wraps as unsigned 32-bit: 4294967268 / 100, cut
  };
  for (const Case& c : cases) {
    const Attribute a{c.base, c.bonus, 0, c.percent, 0};
    EXPECT_EQ(a.effective(), c.effective) << c.base << " " << c.bonus << " " << int{c.percent};
  }
}

TEST(FigureAttribute, PercentLeftAndCurrent) {
  EXPECT_EQ((Attribute{50, -50, 0, 0, 0}.percent_left()), 0);
  EXPECT_EQ((Attribute{100, 0, 25, 0, 0}.percent_left()), 75);
  EXPECT_EQ((Attribute{100, 0, 25, 0, 0}.current()), 75);
  EXPECT_EQ((Attribute{100, 0, 150, 0, 0}.percent_left()), -50);  // spent past the maximum
  EXPECT_EQ((Attribute{-20, 120, 25, 0, 0}.percent_left()), 75);   // negative base, signed sum 100
  EXPECT_EQ((Attribute{3, 0, 1, 0, 0}.percent_left()), 66);        // rounds toward zero
  EXPECT_EQ((Attribute{3, 0, 5, 0, 0}.percent_left()), -66);
  EXPECT_EQ((Attribute{0, 0, -7, 0, 0}.current()), 7);
}

// ---- the engine record -----------------------------------------------------

// (offset, width, the figure's value) for every mapped field, written from the
// record layout independently of the reader.
struct Mapped {
  std::size_t at, width;
  std::function<std::uint64_t(const Figure&)> get;
};

std::uint64_t u(std::int64_t v, std::size_t width) {
  return static_cast<std::uint64_t>(v) & (width == 8 ? ~0ull : ((1ull << (8 * width)) - 1));
}

std::vector<Mapped> mapped_fields() {
  std::vector<Mapped> m = {
      {0, 2, [](const Figure& f) { return f.cell.x; }},
      {2, 2, [](const Figure& f) { return f.cell.y; }},
      {4, 2, [](const Figure& f) { return f.leash_cell.x; }},
      {6, 2, [](const Figure& f) { return f.leash_cell.y; }},
      {16, 1, [](const Figure& f) { return f.activity; }},
      {17, 1, [](const Figure& f) { return f.retreat_state; }},
      {18, 2, [](const Figure& f) { return f.building; }},
      {20, 4, [](const Figure& f) { return f.flags; }},
      {24, 1, [](const Figure& f) { return f.race; }},
      {25, 1, [](const Figure& f) { return f.level; }},
      {26, 2, [](const Figure& f) { return f.owner; }},
      {28, 1, [](const Figure& f) { return f.attack_reach_min; }},
      {29, 1, [](const Figure& f) { return f.attack_reach_max; }},
      {30, 2, [](const Figure& f) { return f.master; }},
      {32, 2, [](const Figure& f) { return f.guard_figure; }},
      {34, 4, [](const Figure& f) { return f.npc; }},
      {38, 2, [](const Figure& f) { return f.unit; }},
      {180, 2, [](const Figure& f) { return f.head; }},
      {420, 1, [](const Figure& f) { return f.engine_byte_a; }},
      {421, 1, [](const Figure& f) { return f.good; }},
      {422, 1, [](const Figure& f) { return f.facing; }},
      {423, 1, [](const Figure& f) { return f.last_facing; }},
      {424, 1, [](const Figure& f) { return f.turn; }},
      {425, 1, [](const Figure& f) { return f.facing_extra; }},
      {426, 4, [](const Figure& f) { return f.step_wait; }},
      {430, 1, [](const Figure& f) { return f.blocked_steps; }},
      {506, 1, [](const Figure& f) { return f.engine_byte_b; }},
      {507, 2, [](const Figure& f) { return f.formation; }},
      {509, 1, [](const Figure& f) { return f.ai_group; }},
      {510, 1, [](const Figure& f) { return f.ai_flags; }},
      {511, 4, [](const Figure& f) { return f.engine_long_a; }},
      {515, 2, [](const Figure& f) { return f.scaling; }},
      {517, 1, [](const Figure& f) { return u(f.pace_adjust, 1); }},
      {689, 1, [](const Figure& f) { return f.engine_byte_c; }},
      {690, 1, [](const Figure& f) { return f.set_bonus; }},
  };
  for (std::size_t i = 0; i < 4; ++i) m.push_back({8 + 2 * i, 2, [i](const Figure& f) { return f.job_timer[i]; }});
  const std::size_t stat_at[17] = {40, 46, 52, 58, 64, 72, 78, 86, 94, 100, 106, 112, 118, 124, 130, 136, 142};
  for (std::size_t i = 0; i < 17; ++i) {
    const std::size_t o = stat_at[i];
    m.push_back({o, 2, [i](const Figure& f) { return u(f.stats[i].base, 2); }});
    m.push_back({o + 2, 2, [i](const Figure& f) { return u(f.stats[i].bonus, 2); }});
    m.push_back({o + 4, 1, [i](const Figure& f) { return u(f.stats[i].percent, 1); }});
    m.push_back({o + 5, 1, [i](const Figure& f) { return f.stats[i].extra; }});
    if (i == 4 || i == 6 || i == 7) m.push_back({o + 6, 2, [i](const Figure& f) { return u(f.stats[i].spent, 2); }});
  }
  for (std::size_t i = 0; i < 16; ++i) m.push_back({148 + 2 * i, 2, [i](const Figure& f) { return f.equipment[i]; }});
  using W = rw_game::figure::Weapon;
  const std::function<std::uint16_t(const W&)> weapon[7] = {
      [](const W& w) { return w.damage_min; }, [](const W& w) { return w.damage_max; },
      [](const W& w) { return w.range_min; },  [](const W& w) { return w.range_max; },
      [](const W& w) { return w.speed; },      [](const W& w) { return w.weapon_type; },
      [](const W& w) { return w.material; }};
  for (std::size_t i = 0; i < 7; ++i) {
    m.push_back({392 + 2 * i, 2, [g = weapon[i]](const Figure& f) { return g(f.melee); }});
    m.push_back({406 + 2 * i, 2, [g = weapon[i]](const Figure& f) { return g(f.ranged); }});
  }
  for (std::size_t i = 0; i < 10; ++i) {
    m.push_back({445 + 6 * i, 2, [i](const Figure& f) { return f.hate[i].attacker; }});
    m.push_back({447 + 6 * i, 2, [i](const Figure& f) { return f.hate[i].hate; }});
    m.push_back({449 + 6 * i, 2, [i](const Figure& f) { return f.hate[i].harm; }});
  }
  using J = rw_game::figure::JobRecord;
  const std::function<const J&(const Figure&)> blocks[3] = {[](const Figure& f) -> const J& { return f.job; },
                                                            [](const Figure& f) -> const J& { return f.next_job; },
                                                            [](const Figure& f) -> const J& { return f.third_job; }};
  const std::pair<std::size_t, std::pair<std::size_t, std::function<std::uint16_t(const J&)>>> job_fields[] = {
      {0, {2, [](const J& j) { return j.job; }}},
      {2, {1, [](const J& j) { return j.kind; }}},
      {4, {2, [](const J& j) { return j.job_flags; }}},
      {6, {1, [](const J& j) { return j.pathing_mode; }}},
      {7, {1, [](const J& j) { return j.target_kind; }}},
      {8, {2, [](const J& j) { return j.target; }}},
      {10, {2, [](const J& j) { return j.target_x; }}},
      {12, {2, [](const J& j) { return j.target_y; }}},
      {14, {2, [](const J& j) { return j.ability; }}},
      {16, {2, [](const J& j) { return j.ability_level; }}},
      {28, {1, [](const J& j) { return j.arg; }}},
      {30, {2, [](const J& j) { return j.walk_x; }}},
      {32, {2, [](const J& j) { return j.walk_y; }}},
  };
  for (std::size_t b = 0; b < 3; ++b)
    for (const auto& [off, wf] : job_fields)
      m.push_back({521 + 52 * b + off, wf.first, [blk = blocks[b], g = wf.second](const Figure& f) { return g(blk(f)); }});
  return m;
}

// Every record byte that a figure carries, from the list above.
std::vector<bool> mapped_bytes() {
  std::vector<bool> covered(691, false);
  for (const Mapped& m : mapped_fields())
    for (std::size_t i = 0; i < m.width; ++i) covered[m.at + i] = true;
  return covered;
}

TEST(FigureRecord, EveryFieldIsReadFromItsOffset) {
  // Distinct values per field, so a field read from a neighbour's bytes shows.
  Record r(691, 0);
  const auto fields = mapped_fields();
  std::uint64_t seed = 1;
  std::vector<std::uint64_t> want;
  for (const Mapped& m : fields) {
    std::uint64_t v = (seed++ * 0x9E3779B97F4A7C15ull) >> 13;
    if (m.at >= 422 && m.at <= 424) v &= 7;
    v = u(static_cast<std::int64_t>(v), m.width);
    put(r, m.at, v, m.width);
    want.push_back(v);
  }
  const auto fig = Figure::from_engine_record(r);
  ASSERT_TRUE(fig.has_value());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].get(*fig), want[i]) << "offset " << fields[i].at;
  // The stats without a spent entry keep 0.
  for (std::size_t s : {0, 1, 2, 3, 5, 8, 16}) EXPECT_EQ(fig->stats[s].spent, 0) << s;
}

TEST(FigureRecord, NegativeStatsAndPaceReadSigned) {
  Record r(691, 0);
  put(r, 64, 0xFFF6, 2);  // life base −10
  put(r, 66, 20, 2);      // bonus 20
  put(r, 68, 0xF6, 1);    // percent −10
  put(r, 70, 0xFFFB, 2);  // spent −5
  put(r, 517, 0x9C, 1);   // pace −100
  const auto fig = Figure::from_engine_record(r);
  ASSERT_TRUE(fig.has_value());
  const Attribute& life = fig->stats[rw_game::figure::kLife];
  EXPECT_EQ(life.base, -10);
  EXPECT_EQ(life.percent, -10);
  EXPECT_EQ(life.effective(), 9);
  EXPECT_EQ(life.current(), 14);
  EXPECT_EQ(fig->pace_adjust, -100);
  Record back(691, 0);
  ASSERT_TRUE(fig->write_engine_record(back));
  EXPECT_EQ(back, r);
}

TEST(FigureRecord, RandomRecordsRoundTripWithFacingsMasked) {
  std::mt19937 rng(20261217);
  for (int n = 0; n < 10000; ++n) {
    const Record original = random_record(rng);
    const auto fig = Figure::from_engine_record(original);
    ASSERT_TRUE(fig.has_value());
    EXPECT_LE(fig->facing, 7);
    Record back = original;
    ASSERT_TRUE(fig->write_engine_record(back));
    Record want = original;
    for (std::size_t at : {422, 423, 424}) want[at] &= 7;
    ASSERT_EQ(back, want) << "record " << n;
  }
}

TEST(FigureRecord, WritingKeepsEveryByteTheFigureDoesNotCarry) {
  // A figure with every carried byte set, written into a zeroed record: the
  // carried bytes are set, the ability slots and all other ranges stay zero.
  const Record ones(691, 0xFF);
  const auto fig = Figure::from_engine_record(ones);
  ASSERT_TRUE(fig.has_value());
  Record zero(691, 0);
  ASSERT_TRUE(fig->write_engine_record(zero));
  const auto carried = mapped_bytes();
  for (std::size_t i = 0; i < 691; ++i) {
    const std::uint8_t want = !carried[i] ? 0 : (i >= 422 && i <= 424) ? 7 : 0xFF;
    EXPECT_EQ(zero[i], want) << "byte " << i;
  }
  for (std::size_t i = 182; i < 392; ++i) EXPECT_FALSE(carried[i]) << i;  // ability slots, 362..391
  // And the other way: writing a zero figure over a record of ones clears
  // exactly the carried bytes.
  Record full = ones;
  ASSERT_TRUE(Figure{}.write_engine_record(full));
  for (std::size_t i = 0; i < 691; ++i) EXPECT_EQ(full[i], carried[i] ? 0 : 0xFF) << "byte " << i;
}

TEST(FigureRecord, AbilitySlotsSetTheRangedFlags) {
  struct Case {
    std::vector<std::pair<std::size_t, std::uint16_t>> slots;  // (slot 0..14, id)
    bool type12, type7;
  };
  const Case cases[] = {
      {{}, false, false},
      {{{14, 10002}}, true, false},  // the fifteenth slot, bytes 350 and 351
      {{{0, 10001}}, false, true},
      {{{3, 10001}, {9, 10002}}, true, true},
      {{{2, 10000}, {5, 10003}}, false, false},
  };
  for (const Case& c : cases) {
    Record r(691, 0);
    for (auto [slot, id] : c.slots) put(r, 182 + 12 * slot, id, 2);
    // An id in a slot's second word is not an ability id.
    put(r, 182 + 12 * 6 + 2, 10002, 2);
    const auto fig = Figure::from_engine_record(r);
    ASSERT_TRUE(fig.has_value());
    EXPECT_EQ(fig->ranged_type12, c.type12);
    EXPECT_EQ(fig->ranged_type7, c.type7);
  }
  Record r(691, 0);
  put(r, 350, 10002, 2);
  EXPECT_TRUE(Figure::from_engine_record(r)->ranged_type12);
}

TEST(FigureRecord, OtherLengthsAreRefusedUntouched) {
  Figure fig;
  fig.cell = {3, 4};
  fig.owner = 2;
  for (std::size_t n : {0, 1, 690, 692, 1382}) {
    const Record in(n, 0x5A);
    EXPECT_FALSE(Figure::from_engine_record(in).has_value()) << n;
    Record out(n, 0x5A);
    EXPECT_FALSE(fig.write_engine_record(out)) << n;
    EXPECT_EQ(out, in) << n;
  }
}

TEST(FigureRecord, ReadFigureHasNoRuntimeState) {
  Figure walking;
  walking.cell = {10, 11};
  walking.queued_jobs.push_back({.job = 38});
  walking.saved_job = rw_game::figure::JobRecord{.job = 12};
  walking.route = rw_game::figure::Route{{{1, 2}, {3, 4}}, 1, true};
  walking.manual = rw_game::figure::ManualOrder{7, 10000, 1};
  walking.corpse = rw_game::figure::CorpsePose{};
  walking.hold = 1;
  walking.follow_role = 2;
  walking.ranged_type12 = true;
  Record r(691, 0);
  ASSERT_TRUE(walking.write_engine_record(r));
  const auto fig = Figure::from_engine_record(r);
  ASSERT_TRUE(fig.has_value());
  EXPECT_EQ(fig->cell, walking.cell);
  EXPECT_TRUE(fig->queued_jobs.empty());
  EXPECT_FALSE(fig->saved_job || fig->route || fig->manual || fig->corpse);
  EXPECT_EQ(fig->hold, 0);
  EXPECT_EQ(fig->follow_role, 0);
  EXPECT_FALSE(fig->ranged_type12);  // taken from the ability slots, which the figure never writes
}

}  // namespace
