#include "rw/core/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using rw_core::channel;
using rw_core::RecvStatus;
using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderThenReportsClosedOnceEverySenderIsGone) {
  auto [tx, rx] = channel<std::string>();
  auto second = tx;  // a copy is a second sender
  ASSERT_TRUE(tx.send("one"));
  ASSERT_TRUE(second.send("two"));
  { auto drop = std::move(tx); }
  // One sender remains: nothing waiting is "empty", not "closed".
  EXPECT_EQ(rx.recv().value, "one");
  EXPECT_EQ(rx.recv().value, "two");
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
  { auto drop = std::move(second); }
  // Values sent before the last sender went are still delivered first.
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
  EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
  EXPECT_EQ(rx.recv_for(1h).status, RecvStatus::Closed);
}

TEST(Channel, ValuesQueuedBeforeTheLastSenderLeftAreStillReceived) {
  auto [tx, rx] = channel<int>();
  ASSERT_TRUE(tx.send(7));
  { auto drop = std::move(tx); }
  auto got = rx.recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got.value, 7);
  EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = channel<std::unique_ptr<int>>();
  ASSERT_TRUE(tx.send(std::make_unique<int>(1)));
  EXPECT_TRUE(tx.connected());
  { auto drop = std::move(rx); }  // drops the queued value too
  EXPECT_FALSE(tx.connected());
  EXPECT_FALSE(tx.send(std::make_unique<int>(2)));
  // A moved-from sender sends nothing.
  auto moved = std::move(tx);
  EXPECT_FALSE(tx.send(nullptr));  // NOLINT(bugprone-use-after-move)
}

TEST(Channel, TimedReceiveWithNothingSentReturnsAfterItsTimeout) {
  auto [tx, rx] = channel<int>();
  const auto start = std::chrono::steady_clock::now();
  const auto got = rx.recv_for(30ms);
  EXPECT_EQ(got.status, RecvStatus::TimedOut);
  EXPECT_FALSE(got.value.has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  // A zero timeout still takes a value that is already there.
  ASSERT_TRUE(tx.send(3));
  EXPECT_EQ(rx.recv_for(0ms).value, 3);
}

TEST(Channel, BlockingReceiveWakesForAValueAndForTheLastSenderLeaving) {
  auto [tx, rx] = channel<int>();
  std::thread sender([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(tx.send(42));
    std::this_thread::sleep_for(10ms);
    // tx goes away with the thread's closure.
  });
  EXPECT_EQ(rx.recv().value, 42);
  EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
  sender.join();
}

TEST(Channel, TwoSendersOnTwoThreadsDeliverEverythingInEachSendersOrder) {
  constexpr int kEach = 20000;
  struct Item {
    int sender;
    int index;
  };
  auto [tx, rx] = channel<Item>();
  std::vector<std::thread> threads;
  for (int s = 0; s < 2; ++s) {
    threads.emplace_back([tx = tx, s]() mutable {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(tx.send({s, i}));
    });
  }
  { auto drop = std::move(tx); }
  int next[2] = {0, 0};
  int total = 0;
  while (auto got = rx.recv()) {
    ASSERT_EQ(got.value->index, next[got.value->sender]) << "sender " << got.value->sender;
    ++next[got.value->sender];
    ++total;
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(total, 2 * kEach);
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
}

TEST(Channel, QueuedValuesHoldingSendersOfTheirOwnChannel) {
  struct Holder {
    std::shared_ptr<rw_core::Sender<Holder>> back;
  };
  {
    auto [tx, rx] = channel<Holder>();
    ASSERT_TRUE(tx.send(Holder{std::make_shared<rw_core::Sender<Holder>>(tx)}));
    { auto drop = std::move(tx); }
    // The queued value keeps a sender alive until it is taken and dropped.
    EXPECT_EQ(rx.recv().status, RecvStatus::Ok);
    EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
  }
  {
    // Dropping the receiver drops the queued value, whose sender then goes
    // away touching the same channel: no deadlock.
    auto [tx, rx] = channel<Holder>();
    ASSERT_TRUE(tx.send(Holder{std::make_shared<rw_core::Sender<Holder>>(tx)}));
    { auto drop = std::move(rx); }
    EXPECT_FALSE(tx.connected());
  }
}

}  // namespace
