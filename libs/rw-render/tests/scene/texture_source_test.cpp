#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <thread>

#include "rw/render/scene/texture_source.hpp"

namespace {

namespace ts = rw_render::texture_source;
using ts::Outcome;
using ts::Prefetched;
using ts::State;

Outcome bytes_outcome(std::size_t size) { return {ts::Fetched::bytes(std::vector<std::uint8_t>(size, 1))}; }

std::vector<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

State state_of(Prefetched& p, const std::string& name) {
  std::lock_guard lock(p.mutex);
  return p.slots[p.index.at(name)].state;
}

// Polls until `done` holds (bounded, so a fault fails instead of hanging).
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace

TEST(TextureSource, BudgetAndThreadsFromTheEnvironment) {
  const std::pair<const char*, std::uint64_t> budgets[] = {
      {" 64 ", 67'108'864}, {"-5", 268'435'456}, {"abc", 268'435'456}, {"", 268'435'456},
      {"+8", 8'388'608},    {"0", 0},            {"99999999999999999999", 268'435'456},
      {"17592186044416", UINT64_MAX},  // v × 2^20 passes the u64 range
  };
  for (const auto& [text, want] : budgets) {
    ::setenv("EMBERLANE_TEXTURE_BUDGET_MIB", text, 1);
    EXPECT_EQ(ts::budget_from_env(), want) << '"' << text << '"';
  }
  ::unsetenv("EMBERLANE_TEXTURE_BUDGET_MIB");
  EXPECT_EQ(ts::budget_from_env(), 268'435'456u);

  const std::pair<const char*, std::size_t> threads[] = {{"0", 1}, {"100", 32}, {" 4", 4}, {"x", 8}, {"++3", 8}};
  for (const auto& [text, want] : threads) {
    ::setenv("EMBERLANE_TEXTURE_THREADS", text, 1);
    EXPECT_EQ(ts::threads_from_env(), want) << '"' << text << '"';
  }
  ::unsetenv("EMBERLANE_TEXTURE_THREADS");
  EXPECT_EQ(ts::threads_from_env(), 8u);
}

TEST(TextureSource, RepeatedNamesKeepTheirFirstSlot) {
  Prefetched p(names({"a", "b", "a"}), 100);
  ASSERT_EQ(p.slots.size(), 2u);
  EXPECT_EQ(p.index.at("a"), 0u);
  EXPECT_EQ(p.index.at("b"), 1u);
}

TEST(TextureSource, WorkerCountIsClampedToOneThroughThirtyTwo) {
  for (const auto& [asked, want] : {std::pair<std::size_t, std::size_t>{0, 1}, {100, 32}}) {
    std::vector<std::string> list;
    for (int i = 0; i < 64; ++i) list.push_back("t" + std::to_string(i));
    Prefetched p(list, 0);
    std::mutex m;
    std::condition_variable cv;
    std::set<std::thread::id> seen;
    p.fill(asked, [&](const std::string&) {
      std::unique_lock lock(m);
      seen.insert(std::this_thread::get_id());
      cv.notify_all();
      // Hold each worker until all of the wanted count have shown up (or a
      // short time passed), so that every worker takes part.
      cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return seen.size() >= want; });
      return bytes_outcome(1);
    });
    EXPECT_EQ(seen.size(), want) << asked;
  }
}

TEST(TextureSource, BigOutcomesAndAZeroBudgetNeverWait) {
  Prefetched zero(names({"a", "b", "c"}), 0);
  zero.fill(1, [](const std::string&) { return bytes_outcome(10); });
  EXPECT_EQ(zero.held, 30u);

  // 6 bytes are held when the 10-byte outcome comes: it is stored at once.
  Prefetched big(names({"a", "b"}), 10);
  big.fill(1, [](const std::string& name) { return bytes_outcome(name == "a" ? 6 : 10); });
  EXPECT_EQ(big.held, 16u);
  EXPECT_EQ(state_of(big, "b"), State::Ready);
  EXPECT_EQ(big.take("a")->size(), 6u);
  EXPECT_EQ(big.held, 10u);
  EXPECT_EQ(big.take("a"), std::nullopt);  // taken before
  EXPECT_EQ(big.take("zzz"), std::nullopt);
}

TEST(TextureSource, PendingNamesTakenFirstAreSkipped) {
  Prefetched p(names({"a", "b"}), 100);
  EXPECT_EQ(p.take("a"), std::nullopt);
  std::vector<std::string> loaded;
  p.fill(1, [&](const std::string& name) {
    loaded.push_back(name);
    return Outcome::failure("no " + name);
  });
  EXPECT_EQ(loaded, names({"b"}));
  EXPECT_EQ(p.take_if_ready("a"), std::nullopt);
  const auto b = p.take_if_ready("b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b->failure_text(), "no b");
}

TEST(TextureSource, ConsumersAndCancelWakeWorkersWaitingForBudget) {
  auto p = std::make_shared<Prefetched>(names({"a", "b", "c"}), 10);
  std::thread filler([p] { p->fill(1, [](const std::string&) { return bytes_outcome(8); }); });
  // "a" is stored; the worker then waits with "b" until budget frees.
  ASSERT_TRUE(eventually([&] { return state_of(*p, "a") == State::Ready && state_of(*p, "b") == State::Loading; }));
  EXPECT_EQ(p->take_if_ready("b"), std::nullopt);  // not ready: left alone
  // A consumer that needs "b" makes the worker store it over the budget.
  const auto b = p->take("b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->size(), 8u);
  // Now "c" waits for budget (8 held); a cancel wakes the worker, which
  // drops what it holds.
  ASSERT_TRUE(eventually([&] { return state_of(*p, "c") == State::Loading; }));
  p->cancel();
  filler.join();
  EXPECT_EQ(p->held, 0u);
  EXPECT_EQ(state_of(*p, "a"), State::Taken);
  EXPECT_NE(state_of(*p, "c"), State::Ready);
  EXPECT_EQ(p->take("c"), std::nullopt);
}

TEST(TextureSource, TakeWaitsForASlotBeingRead) {
  auto p = std::make_shared<Prefetched>(names({"a"}), 1000);
  std::atomic<bool> release{false};
  std::thread filler([&] {
    p->fill(1, [&](const std::string&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return bytes_outcome(4);
    });
  });
  ASSERT_TRUE(eventually([&] { return state_of(*p, "a") == State::Loading; }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  const auto a = p->take("a");
  releaser.join();
  filler.join();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->size(), 4u);
  EXPECT_EQ(p->held, 0u);
}
