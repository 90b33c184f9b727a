#include "rw/render/scene/texture_source.hpp"

#include <algorithm>
#include <thread>

#include "util/env.hpp"
#include "util/math.hpp"

namespace rw_render::texture_source {

std::uint64_t Fetched::size() const {
  if (const auto* data = as_bytes()) return data->size();
  return as_blocks()->bytes();
}

std::uint64_t Outcome::size() const {
  const Fetched* f = fetched();
  return f ? f->size() : 0;
}

Prefetched::Prefetched(std::vector<std::string> names, std::uint64_t budget_bytes) : budget(budget_bytes) {
  slots.reserve(names.size());
  for (std::string& name : names) {
    if (index.contains(name)) continue;
    index.emplace(name, slots.size());
    slots.push_back(Slot{std::move(name)});
  }
}

void Prefetched::release_held(std::uint64_t size) {
  std::uint64_t now = held.load();
  while (!held.compare_exchange_weak(now, now >= size ? now - size : 0)) {
  }
}

void Prefetched::fill(std::size_t threads, const Loader& loader) {
  if (slots.empty()) return;
  const std::size_t workers = std::max<std::size_t>(1, std::min(threads, kMaxThreads));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    while (!cancelled.load()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= slots.size()) break;
      std::string name;
      {
        std::lock_guard lock(mutex);
        if (slots[i].state != State::Pending) continue;
        slots[i].state = State::Loading;
        name = slots[i].name;
      }
      Outcome outcome = loader(name);
      const std::uint64_t size = outcome.size();
      {
        std::unique_lock lock(mutex);
        // An outcome at least as large as the budget is stored at once, so a
        // big texture never blocks the read-ahead.
        if (size < budget) {
          ready.wait(lock, [&] {
            return cancelled.load() || util::saturating_add(held.load(), size) <= budget || slots[i].wanted;
          });
        }
        if (!cancelled.load()) {
          slots[i].state = State::Ready;
          slots[i].outcome = std::move(outcome);
          held.fetch_add(size);
        }
      }
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

std::optional<Outcome> Prefetched::take(std::string_view name) {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  std::unique_lock lock(mutex);
  for (;;) {
    Slot& slot = slots[found->second];
    const State previous = std::exchange(slot.state, State::Taken);
    switch (previous) {
      case State::Ready: {
        std::optional<Outcome> out = std::exchange(slot.outcome, std::nullopt);
        release_held(out ? out->size() : 0);
        lock.unlock();
        ready.notify_all();
        return out;
      }
      case State::Pending:
      case State::Taken:
        return std::nullopt;
      case State::Loading:
        if (cancelled.load()) return std::nullopt;
        slot.state = State::Loading;
        slot.wanted = true;
        ready.notify_all();
        ready.wait(lock);
        break;
    }
  }
}

std::optional<Outcome> Prefetched::take_if_ready(std::string_view name) {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  std::optional<Outcome> out;
  {
    std::lock_guard lock(mutex);
    Slot& slot = slots[found->second];
    if (slot.state != State::Ready) return std::nullopt;
    slot.state = State::Taken;
    out = std::exchange(slot.outcome, std::nullopt);
    release_held(out ? out->size() : 0);
  }
  ready.notify_all();
  return out;
}

void Prefetched::cancel() {
  cancelled.store(true);
  {
    std::lock_guard lock(mutex);
    for (Slot& slot : slots) {
      if (slot.state != State::Ready) continue;
      slot.outcome.reset();
      slot.state = State::Taken;
    }
    held.store(0);
  }
  ready.notify_all();
}

std::uint64_t budget_from_env() {
  const auto mib = util::env_decimal("EMBERLANE_TEXTURE_BUDGET_MIB");
  if (!mib) return kDefaultBudget;
  return util::checked_mul<std::uint64_t>(*mib, std::uint64_t{1} << 20)
      .value_or(std::numeric_limits<std::uint64_t>::max());
}

std::size_t threads_from_env() {
  const auto n = util::env_decimal("EMBERLANE_TEXTURE_THREADS");
  if (!n) return kDefaultThreads;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(*n, 1, kMaxThreads));
}

}  // namespace rw_render::texture_source
