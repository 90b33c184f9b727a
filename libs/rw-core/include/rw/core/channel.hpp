// A queue between threads: any number of senders, one receiver, no bound.
//
//   auto [tx, rx] = rw_core::channel<Job>();
//   std::thread worker([tx = std::move(tx)]() mutable { tx.send(Job{}); });
//   while (auto got = rx.recv()) use(*got.value);
//
// Receiving reports `Closed` once every sender is gone and the queue is empty;
// sending fails once the receiver is gone. Values arrive in each sender's
// sending order. Senders are copied to add senders; the receiver moves only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rw_core {

enum class RecvStatus : std::uint8_t {
  Ok,        // a value was taken
  Empty,     // nothing waiting (polling receive), senders remain
  TimedOut,  // nothing arrived in time (timed receive), senders remain
  Closed,    // nothing waiting and every sender is gone
};

template <class T>
struct Received {
  RecvStatus status = RecvStatus::Closed;
  std::optional<T> value;  // set exactly when status is Ok

  explicit operator bool() const noexcept { return status == RecvStatus::Ok; }
};

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues the value and wakes the receiver. False (the value dropped) when
  // the receiver is gone or this sender was moved from.
  [[nodiscard]] bool send(T value) {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

  // Whether the receiver still exists (it may go away right after).
  bool connected() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void release() noexcept {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // Waits for a value; `Closed` once every sender is gone and nothing is left.
  Received<T> recv() {
    if (!state_) return {};
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
  }

  // Takes a waiting value without blocking: `Empty` when there is none.
  Received<T> try_recv() {
    if (!state_) return {};
    std::unique_lock lock(state_->mutex);
    Received<T> got = take(lock);
    if (got.status == RecvStatus::Closed && state_->senders > 0) got.status = RecvStatus::Empty;
    return got;
  }

  // Waits at most `timeout` for a value: `TimedOut` when none came.
  template <class Rep, class Period>
  Received<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() +
                      std::chrono::ceil<std::chrono::steady_clock::duration>(timeout));
  }

  template <class Clock, class Duration>
  Received<T> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    if (!state_) return {};
    std::unique_lock lock(state_->mutex);
    const bool woke =
        state_->ready.wait_until(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!woke) return {RecvStatus::TimedOut, std::nullopt};
    return take(lock);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  Received<T> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return {};
    Received<T> got{RecvStatus::Ok, std::move(state_->queue.front())};
    state_->queue.pop_front();
    return got;
  }

  void release() noexcept {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    // The queued values are destroyed outside the lock: their destructors may
    // touch the channel (a value holding a sender of it, for one).
    dropped.clear();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel with one sender and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace rw_core
