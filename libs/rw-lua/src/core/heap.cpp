#include "core/heap.hpp"

namespace rw_lua::value {

namespace {

template <class F>
class SinkFn final : public RefSink {
 public:
  explicit SinkFn(F f) : f_(std::move(f)) {}
  void operator()(Collectable* c) override { f_(c); }

 private:
  F f_;
};

}  // namespace

Heap::~Heap() {
  // Objects that outlive the heap (held by a host) leave it.
  while (head_) untrack(head_);
}

void Heap::track(Collectable* c) noexcept {
  c->heap_ = this;
  c->gc_prev_ = nullptr;
  c->gc_next_ = head_;
  if (head_) head_->gc_prev_ = c;
  head_ = c;
}

void Heap::untrack(Collectable* c) noexcept {
  if (c->gc_prev_) {
    c->gc_prev_->gc_next_ = c->gc_next_;
  } else {
    head_ = c->gc_next_;
  }
  if (c->gc_next_) c->gc_next_->gc_prev_ = c->gc_prev_;
  c->heap_ = nullptr;
  c->gc_prev_ = c->gc_next_ = nullptr;
}

void Heap::adopt_reachable(const std::vector<Collectable*>& roots) {
  std::vector<Collectable*> stack;
  for_each([&](Collectable* c) { stack.push_back(c); });
  for (Collectable* r : roots) {
    if (r && !r->heap_) {
      track(r);
      stack.push_back(r);
    }
  }
  SinkFn sink([&](Collectable* c) {
    if (!c->heap_) {
      track(c);
      stack.push_back(c);
    }
  });
  while (!stack.empty()) {
    Collectable* c = stack.back();
    stack.pop_back();
    c->each_ref(sink);
  }
}

void Heap::break_cycles() {
  // Count, for every tracked object, the references that do not come from
  // other tracked objects. Objects with such outside references, and
  // everything they reach, stay; the rest is kept alive only by cycles.
  for_each([](Collectable* c) {
    c->gc_refs_ = c->refs_;
    c->gc_mark_ = false;
  });
  SinkFn subtract([this](Collectable* c) {
    if (c->heap_ == this && c->gc_refs_ > 0) --c->gc_refs_;
  });
  for_each([&](Collectable* c) { c->each_ref(subtract); });

  std::vector<Collectable*> stack;
  for_each([&](Collectable* c) {
    if (c->gc_refs_ > 0) {
      c->gc_mark_ = true;
      stack.push_back(c);
    }
  });
  SinkFn mark([&](Collectable* c) {
    if (c->heap_ == this && !c->gc_mark_) {
      c->gc_mark_ = true;
      stack.push_back(c);
    }
  });
  while (!stack.empty()) {
    Collectable* c = stack.back();
    stack.pop_back();
    c->each_ref(mark);
  }

  std::vector<Collectable*> garbage;
  for_each([&](Collectable* c) {
    if (!c->gc_mark_) {
      ++c->refs_;  // held while the cycles are cut
      garbage.push_back(c);
    }
  });
  for (Collectable* c : garbage) c->clear_refs();
  for (Collectable* c : garbage) {
    if (--c->refs_ == 0) {
      if (auto* t = dynamic_cast<Table*>(c)) {
        destroy(t);
      } else if (auto* f = dynamic_cast<LuaFn*>(c)) {
        destroy(f);
      } else {
        delete c;  // other collectables (variable bindings) own nothing else now
      }
    }
  }
}

}  // namespace rw_lua::value
