#include "core/value_lists.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace rw_lua::detail {

namespace {

// Lists kept per thread, and the largest storage worth keeping.
constexpr std::size_t kKeptLists = 64;
constexpr std::size_t kKeptCapacity = 256;

struct Pool {
  std::vector<std::vector<Value>> lists;
  ~Pool();
};

// The thread's pool, made on first use; the plain pointer needs no guard on
// every access. Once the pool is gone (thread exit), lists are simply freed.
thread_local Pool* t_pool = nullptr;
thread_local bool t_pool_gone = false;

Pool::~Pool() {
  t_pool = nullptr;
  t_pool_gone = true;
}

Pool* pool() {
  if (t_pool) [[likely]] return t_pool;
  if (t_pool_gone) return nullptr;
  static thread_local Pool owner;
  try {
    owner.lists.reserve(kKeptLists);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  t_pool = &owner;
  return t_pool;
}

}  // namespace

std::vector<Value> take_values() {
  Pool* p = t_pool;
  if (!p || p->lists.empty()) return {};
  std::vector<Value> v = std::move(p->lists.back());
  p->lists.pop_back();
  return v;
}

void give_values(std::vector<Value>&& values) noexcept {
  std::vector<Value> v = std::move(values);
  if (v.capacity() == 0 || v.capacity() > kKeptCapacity) return;
  // Dropping the values may run code that gives lists back too; the list
  // joins the pool only once it is empty.
  v.clear();
  Pool* p = pool();
  // The pool's own storage was reserved up front: this never allocates.
  if (!p || p->lists.size() >= kKeptLists) return;
  p->lists.push_back(std::move(v));
}

Value first_of(std::vector<Value>&& values) {
  Value v = values.empty() ? Value() : std::move(values.front());
  give_values(std::move(values));
  return v;
}

}  // namespace rw_lua::detail
