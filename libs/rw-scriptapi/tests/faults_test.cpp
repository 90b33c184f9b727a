#include <gtest/gtest.h>

#include "rw/lua/error.hpp"
#include "rw/scriptapi/coverage.hpp"
#include "rw/scriptapi/faults.hpp"

namespace rw_scriptapi {
namespace {

Fault fault_at(std::string file, std::uint32_t line, std::string message = "boom") {
  Fault f;
  f.file = std::move(file);
  f.line = line;
  f.script = "map script";
  f.message = std::move(message);
  return f;
}

TEST(Faults, OfTakesPlaceTracebackAndHostFromTheError) {
  auto e = rw_lua::LuaError::runtime("quest.lua:12: attempt to call a nil value");
  for (int i = 0; i < 6; ++i) e.traceback().push_back({"quest.lua", "f" + std::to_string(i), 10u + i});
  e.note() = "SetVariableInt";
  Fault f = Fault::of("definition of quest.lua", e);
  EXPECT_EQ(f.file, "quest.lua");
  EXPECT_EQ(f.line, 12u);
  EXPECT_EQ(f.traceback.size(), 4u);
  EXPECT_EQ(f.message_text(),
            "lua error: quest.lua:12: quest.lua:12: attempt to call a nil value\n"
            "  in host call `SetVariableInt'\n"
            "  while running definition of quest.lua\n"
            "  traceback: f0 at quest.lua:10 <- f1 at quest.lua:11 <- f2 at quest.lua:12 <- f3 at quest.lua:13");

  Fault bare = Fault::of("a script call", rw_lua::LuaError::runtime("no place here"));
  EXPECT_EQ(bare.at(), "unlocated");
  EXPECT_EQ(bare.message_text(), "lua error: unlocated: no place here\n  while running a script call");
}

TEST(Faults, PlaceTextCoversEveryCombination) {
  EXPECT_EQ(fault_at("a.lua", 3).at(), "a.lua:3");
  EXPECT_EQ(fault_at("a.lua", 0).at(), "a.lua");
  EXPECT_EQ(fault_at("", 3).at(), "line 3");
  EXPECT_EQ(fault_at("", 0).at(), "unlocated");
}

TEST(Faults, RepeatsAtOnePlaceAreSummarisedOncePerInterval) {
  Faults faults;
  std::vector<std::string> lines;
  auto tick = [&](std::uint64_t now, bool fault) {
    if (fault) {
      if (auto t = faults.report(fault_at("a.lua", 7))) lines.push_back(*t);
    }
    for (const auto& m : faults.flush(now, false)) lines.push_back(m.text);
  };
  for (std::uint64_t t = 1; t <= 5; ++t) tick(t, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], fault_at("a.lua", 7).message_text());
  EXPECT_EQ(lines[1], "lua error: a.lua:7: boom (1 more times, 2 in all)");
  EXPECT_EQ(faults.next_flush, 52u);
  tick(51, false);
  EXPECT_EQ(lines.size(), 2u);
  tick(52, false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "lua error: a.lua:7: boom (3 more times, 5 in all)");
  EXPECT_EQ(faults.feed.size(), 3u);
  EXPECT_FALSE(faults.feed[0].summary);
  EXPECT_TRUE(faults.feed[2].summary);
  EXPECT_EQ(faults.seen_at("a.lua", 7), 5u);
  EXPECT_EQ(faults.seen_at("a.lua", 8), 0u);
}

TEST(Faults, ForcedFlushMovesTheIntervalOnlyWithPendingPlaces) {
  Faults faults;
  faults.next_flush = 100;
  EXPECT_TRUE(faults.flush(10, true).empty());
  EXPECT_EQ(faults.next_flush, 100u);
  (void)faults.report(fault_at("a.lua", 1));
  (void)faults.report(fault_at("a.lua", 1));
  EXPECT_TRUE(faults.flush(10, false).empty());
  EXPECT_EQ(faults.flush(10, true).size(), 1u);
  EXPECT_EQ(faults.next_flush, 60u);
  faults.next_flush = UINT64_MAX - 10;
  (void)faults.report(fault_at("a.lua", 1));
  EXPECT_EQ(faults.flush(UINT64_MAX - 10, false).size(), 1u);
  EXPECT_EQ(faults.next_flush, UINT64_MAX);
}

TEST(Faults, PlacesPastTheBoundAreCountedAndNotedFirst) {
  Faults faults;
  for (std::uint32_t i = 1; i <= 512; ++i) ASSERT_TRUE(faults.report(fault_at("a.lua", i)));
  (void)faults.report(fault_at("a.lua", 1));
  EXPECT_FALSE(faults.report(fault_at("a.lua", 513)));
  EXPECT_EQ(faults.over, 1u);
  EXPECT_EQ(faults.counts.size(), 512u);
  // Not due: the note and the pending repeat both wait.
  faults.next_flush = 10;
  EXPECT_TRUE(faults.flush(5, false).empty());
  auto out = faults.flush(10, false);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].text,
            "lua error: 1 further failures at places beyond the 512 the console tracks (counted, not shown)");
  EXPECT_EQ(out[1].text, "lua error: a.lua:1: boom (1 more times, 2 in all)");
  EXPECT_EQ(faults.over, 0u);
  EXPECT_EQ(faults.feed.size(), 256u);
  EXPECT_EQ(faults.feed.back(), out[1]);
}

TEST(Faults, UnlocatedFaultsShareOnePlaceAndTheFeedKeepsTheNewest) {
  Faults faults;
  EXPECT_TRUE(faults.report(fault_at("", 0, "one")));
  EXPECT_FALSE(faults.report(fault_at("", 0, "two")));
  EXPECT_EQ(faults.seen_at("", 0), 2u);
  // The short text of a place is its first fault's.
  EXPECT_EQ(faults.flush(0, true).at(0).text, "lua error: unlocated: one (1 more times, 2 in all)");

  Faults many;
  for (std::uint32_t i = 1; i <= 300; ++i) (void)many.report(fault_at("b.lua", i));
  ASSERT_EQ(many.feed.size(), 256u);
  EXPECT_EQ(many.feed.front().text, fault_at("b.lua", 45).message_text());
  EXPECT_EQ(many.feed.back().text, fault_at("b.lua", 300).message_text());
}

TEST(Coverage, GapsSortByCountThenNameAndKeepTheFirstTick) {
  Coverage c;
  c.now = 10;
  c.hit_noop("b");
  c.hit_noop("b");
  c.hit_noop("a");
  c.now = 20;
  c.hit_noop("a");
  for (int i = 0; i < 5; ++i) c.hit_noop("c");
  c.hit_unbound("a");
  c.hit_unbound("a");
  c.hit_bound("globals");
  c.hit_fired("Condition");
  auto gaps = c.gaps();
  std::vector<Gap> want = {{"c", "recorded no-op", 5, 20},
                           {"a", "recorded no-op", 2, 10},
                           {"a", "unbound", 2, 10},
                           {"b", "recorded no-op", 2, 10}};
  EXPECT_EQ(gaps, want);
  EXPECT_EQ(c.bound.at("globals"), 1u);
  EXPECT_EQ(c.fired.at("Condition"), 1u);
  EXPECT_EQ(c.first_tick.count("globals"), 0u);
}

}  // namespace
}  // namespace rw_scriptapi
