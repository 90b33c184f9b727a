#include "rw/scriptapi/coverage.hpp"

#include <algorithm>

namespace rw_scriptapi {

namespace {

void raise(std::map<std::string, std::uint64_t>& counts, const std::string& name) {
  auto& n = counts[name];
  if (n != UINT64_MAX) ++n;
}

}  // namespace

void Coverage::hit_bound(const std::string& name) { raise(bound, name); }
void Coverage::hit_fired(const std::string& name) { raise(fired, name); }

void Coverage::hit_noop(const std::string& name) {
  raise(noop, name);
  first_tick.try_emplace(name, now);
}

void Coverage::hit_unbound(const std::string& name) {
  raise(unbound, name);
  first_tick.try_emplace(name, now);
}

void Coverage::hit_unevaluated(const std::string& name) {
  raise(unevaluated, name);
  first_tick.try_emplace(name, now);
}

std::vector<Gap> Coverage::gaps() const {
  std::vector<Gap> rows;
  auto add = [&](const std::map<std::string, std::uint64_t>& counts, const char* kind) {
    for (const auto& [name, count] : counts) {
      auto first = first_tick.find(name);
      rows.push_back(Gap{name, kind, count, first == first_tick.end() ? 0 : first->second});
    }
  };
  add(noop, "recorded no-op");
  add(unbound, "unbound");
  add(unevaluated, "unevaluated");
  std::stable_sort(rows.begin(), rows.end(), [](const Gap& a, const Gap& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.name < b.name;
  });
  return rows;
}

}  // namespace rw_scriptapi
