#include "core/value_lists.hpp"

#include <cstddef>
#include <utility>

namespace rw_lua::detail {

namespace {

// Lists kept per thread, and the largest storage worth keeping.
constexpr std::size_t kKeptLists = 64;
constexpr std::size_t kKeptCapacity = 256;

// Set once the thread's pool is gone, so that lists dropped later during
// thread exit are simply freed.
thread_local bool t_pool_gone = false;

struct Pool {
  std::vector<std::vector<Value>> lists;
  ~Pool() { t_pool_gone = true; }
};
thread_local Pool t_pool;

}  // namespace

std::vector<Value> take_values() {
  if (t_pool_gone || t_pool.lists.empty()) return {};
  std::vector<Value> v = std::move(t_pool.lists.back());
  t_pool.lists.pop_back();
  return v;
}

void give_values(std::vector<Value>&& values) noexcept {
  std::vector<Value> v = std::move(values);
  if (v.capacity() == 0 || v.capacity() > kKeptCapacity || t_pool_gone) return;
  // Dropping the values may run code that gives lists back too; the list
  // joins the pool only once it is empty.
  v.clear();
  if (t_pool.lists.size() >= kKeptLists) return;
  if (t_pool.lists.capacity() == 0) t_pool.lists.reserve(kKeptLists);
  t_pool.lists.push_back(std::move(v));
}

Value first_of(std::vector<Value>&& values) {
  Value v = values.empty() ? Value() : std::move(values.front());
  give_values(std::move(values));
  return v;
}

}  // namespace rw_lua::detail
