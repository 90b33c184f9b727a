#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rw/game/figure_record.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace kit = rw_game::testkit;
namespace wsync = rw_game::world::sync;
using rw_game::world::World;

namespace {

World twin() {
  return kit::WorldBuilder({"....", ".#..", "..~.", "...."}).figure(1, 0, 0, 1).figure(2, 3, 3, 2, 4).build();
}

std::uint64_t figure_hash(const rw_game::figure::Figure& f) {
  wsync::SyncHasher h;
  wsync::hash_figure(h, f);
  return h.finish();
}

}  // namespace

TEST(TestKit, TextArtWorld) {
  const World w = twin();
  EXPECT_EQ(w.grid.edge, 4);
  EXPECT_FALSE(w.grid.passable(1, 1));
  EXPECT_TRUE(w.grid.passable(0, 0));
  EXPECT_EQ(w.figures.at(2).race, 4);
  EXPECT_EQ(w.figures.at(1).cell, (rw_view::vocab::Cell{0, 0}));
  EXPECT_THROW(kit::WorldBuilder({"...", ".."}).build(), std::invalid_argument);
}

TEST(TestKit, TwinWorldsNameTheFirstTickAndSection) {
  World a = twin(), b = twin();
  EXPECT_EQ(kit::run_twins(a, b, kit::golden_step, 40), std::nullopt);

  // A step that differs on one side at tick 6 shows up in "figures".
  World c = twin(), d = twin();
  bool left = true;
  const auto step = [&](World& w) {
    kit::golden_step(w);
    if (left && w.tick == 6) w.figures.at(2).stats[rw_game::figure::kLife].extra = 1;
    left = !left;
  };
  const auto diverged = kit::run_twins(c, d, step, 40);
  ASSERT_TRUE(diverged);
  EXPECT_EQ(diverged->tick, 6u);
  EXPECT_EQ(diverged->section, "figures");

  // An extra draw on one side shows up in "core" (the random words).
  World e = twin(), f = twin();
  bool first = true;
  const auto extra_draw = [&](World& w) {
    kit::golden_step(w);
    if (first && w.tick == 3) w.rng.draw(5);
    first = !first;
  };
  const auto drew = kit::run_twins(e, f, extra_draw, 10);
  ASSERT_TRUE(drew);
  EXPECT_EQ(drew->tick, 3u);
  EXPECT_EQ(drew->section, "core");

  // The runner takes the tick outputs after every tick: a heartbeat left on
  // one side only is a divergence in "outputs", and none is left behind.
  World g = twin(), h = twin();
  bool once = true;
  const auto beat = [&](World& w) {
    kit::golden_step(w);
    if (once && w.tick == 4) w.respawn_heartbeats.push_back(2);
    once = !once;
  };
  const auto beaten = kit::run_twins(g, h, beat, 10);
  ASSERT_TRUE(beaten);
  EXPECT_EQ(beaten->tick, 4u);
  EXPECT_EQ(beaten->section, "outputs");
  EXPECT_TRUE(g.respawn_heartbeats.empty());
}

TEST(TestKit, DrawCounterReplaysTheGenerator) {
  rw_game::rng::GameRng rng;
  const auto before = rng;
  rng.draw(100);
  rng.draw(0);
  rng.draw(0xFFFF);
  EXPECT_EQ(kit::count_draws(before, rng), 3u);
  EXPECT_EQ(kit::count_draws(before, before), 0u);
  EXPECT_EQ(kit::count_draws(rng, before, 50), std::nullopt);

  // One scenario tick draws four times per placed figure: its step, two for the swing, the reaction.
  World w = twin();
  const auto start = w.rng;
  kit::golden_step(w);
  EXPECT_EQ(kit::count_draws(start, w.rng), 2u * 4u);
}

TEST(TestKit, GoldenSequenceMatchesTheCommittedOne) {
  std::ifstream in(RW_TEST_SOURCE_DIR "/../testkit/golden.txt");
  ASSERT_TRUE(in) << "golden.txt missing";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(kit::golden_sequence(300), want.str());
}

TEST(HashFigure, EveryRecordFieldAndEveryOuterPartCounts) {
  const rw_game::figure::Figure base;
  const std::uint64_t h0 = figure_hash(base);
  std::size_t fields = 0;
  for (std::size_t n = 0;; ++n) {
    rw_game::figure::Figure f = base;
    std::size_t i = 0, offset = 0;
    bool changed = false;
    rw_game::figure::record::visit(f, [&](std::size_t at, auto& field) {
      if (i++ == n) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(field + 1);
        offset = at;
        changed = true;
      }
    });
    if (!changed) break;
    ++fields;
    // Two engine values the peers do not compare: the byte at 420 and the
    // word at 511.
    if (offset == 420 || offset == 511) {
      EXPECT_EQ(figure_hash(f), h0) << "record offset " << offset;
    } else {
      EXPECT_NE(figure_hash(f), h0) << "record offset " << offset;
    }
  }
  EXPECT_GT(fields, 150u);

  const auto differs = [&](auto&& change, const char* what) {
    rw_game::figure::Figure f = base;
    change(f);
    EXPECT_NE(figure_hash(f), h0) << what;
  };
  differs([](auto& f) { f.stats[rw_game::figure::kArmour].spent = 1; }, "spent kept outside the record");
  differs([](auto& f) { f.ranged_type12 = true; }, "first action flag");
  differs([](auto& f) { f.ranged_type7 = true; }, "second action flag");
  differs([](auto& f) { f.saved_job = rw_game::figure::JobRecord{}; }, "work job");
  differs([](auto& f) { f.queued_jobs.emplace_back(); }, "queued jobs");
  differs([](auto& f) { f.manual = rw_game::figure::ManualOrder{}; }, "manual");
  differs([](auto& f) { f.hold = 1; }, "own byte");
  differs([](auto& f) { f.follow_role = 1; }, "follower role");
  differs([](auto& f) { f.route = rw_game::figure::Route{}; }, "waypoints");
  differs([](auto& f) { f.corpse = rw_game::figure::CorpsePose{}; }, "corpse pose");
}
