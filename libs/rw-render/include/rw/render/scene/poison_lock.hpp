// A value behind a mutex that remembers a failed holder. C++ mutexes do not
// notice when the scope holding them is left by an exception; this wrapper
// does, and marks itself poisoned then, so that the art store's shared state
// can take the path meant for a store whose lock a failing thread held (as a
// rule: go on without the cache). The lock is still taken and released as
// usual; poisoning only sets a flag that every later holder can read.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace rw_render::sync {

template <class T>
class PoisonLock {
 public:
  template <class... Args>
  explicit PoisonLock(Args&&... args) : value_(std::forward<Args>(args)...) {}
  PoisonLock(const PoisonLock&) = delete;
  PoisonLock& operator=(const PoisonLock&) = delete;

  // Holds the lock for its lifetime. Leaving its scope by an exception
  // poisons the lock.
  class Guard {
   public:
    explicit Guard(PoisonLock& owner)
        : owner_(&owner), held_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true, std::memory_order_release);
    }

    // Whether a holder before this one failed while holding the lock.
    bool poisoned() const { return owner_->poisoned_.load(std::memory_order_acquire); }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    PoisonLock* owner_;
    std::unique_lock<std::mutex> held_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }
  bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace rw_render::sync
