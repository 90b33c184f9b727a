// The list of collectable objects a state made, and the cycle breaking that
// runs when the state is dropped.
#pragma once

#include <vector>

#include "rw/lua/value.hpp"

namespace rw_lua::value {

class Heap {
 public:
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  // Adds an object that belongs to no heap yet.
  void track(Collectable* c) noexcept;
  void untrack(Collectable* c) noexcept;
  // Tracks an object unless a heap (this or another) tracks it already.
  void adopt(Collectable* c) noexcept {
    if (!c->heap_) track(c);
  }

  // Adds every untracked object reachable from `roots` or from what is
  // tracked already.
  void adopt_reachable(const std::vector<Collectable*>& roots);

  // Frees the tracked objects that only other tracked objects keep alive
  // (reference cycles nothing outside holds), by emptying them.
  void break_cycles();

 private:
  template <class F>
  void for_each(F&& f) {
    for (Collectable* c = head_; c; c = c->gc_next_) f(c);
  }
  Collectable* head_ = nullptr;
};

}  // namespace rw_lua::value
