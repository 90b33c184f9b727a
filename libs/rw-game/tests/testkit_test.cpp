#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

  // A change made to the first world only, after the scenario's step of one
  // tick, shows up at that tick in the section that holds it.
  struct Case {
    const char* what;
    std::uint64_t tick;
    std::function<void(World&)> change;
    const char* section;
  };
  const Case cases[] = {
      {"a figure value", 6, [](World& w) { w.figures.at(2).stats[rw_game::figure::kLife].extra = 1; }, "figures"},
      {"an extra draw (the random words)", 3, [](World& w) { w.rng.draw(5); }, "core"},
      // The runner takes the tick outputs after every tick: a heartbeat left
      // on one side only differs there, and none is left behind.
      {"a heartbeat", 4, [](World& w) { w.respawn_heartbeats.push_back(2); }, "outputs"},
      {"a loot event", 5, [](World& w) { w.loot.events.push_back(rw_game::loot::loot_event::Dropped{1, {}}); },
       "outputs"},
      {"a strategy event", 6, [](World& w) { w.rts.events.push_back(rw_game::rts::rts_event::UpgradeDone{}); },
       "outputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World first = twin(), second = twin();
    const auto step = [&](World& w) {
      kit::golden_step(w);
      if (&w == &first && w.tick == c.tick) c.change(w);
    };
    const auto diverged = kit::run_twins(first, second, step, 40);
    ASSERT_TRUE(diverged);
    EXPECT_EQ(diverged->tick, c.tick);
    EXPECT_EQ(diverged->section, c.section);
    EXPECT_TRUE(first.respawn_heartbeats.empty() && first.loot.events.empty() && first.rts.events.empty());
  }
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

  // The first scenario tick draws at least five times per placed figure: two
  // for its walk goal, two for the swing, one for the reaction.
  World w = twin();
  const auto start = w.rng;
  kit::golden_step(w);
  const auto drawn = kit::count_draws(start, w.rng);
  ASSERT_TRUE(drawn);
  EXPECT_GE(*drawn, 2u * 5u);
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
