// What only the game's loaders need of the views: which placements they pass
// over, and the light map prefix read as the seat layout of 2-, 3- and
// 4-player setups.
#include "rw/map/views.hpp"

namespace rw_map {

bool ObjectPlacement::is_loader_skipped() const noexcept {
  return type == 825 || type == 826 || type == 833 || type == 834;
}

std::optional<SeatSections> LightmapPrefix::sections() const {
  SeatSections out;
  std::size_t next = 0;
  if (tagged) {
    if (groups.empty()) return std::nullopt;
    out.header = groups[0];
    next = 1;
  }
  // After the optional header: one slot each for 2, 3 and 4 seats, either a
  // single empty group (no such section) or exactly k groups.
  for (auto [k, section] : {std::pair{std::size_t{2}, &out.two}, {3, &out.three}, {4, &out.four}}) {
    if (next == groups.size()) return std::nullopt;
    if (groups[next].empty()) {
      ++next;
      continue;
    }
    if (groups.size() - next < k) return std::nullopt;
    for (std::size_t i = 0; i < k; ++i) section->push_back(groups[next + i]);
    next += k;
  }
  if (next != groups.size()) return std::nullopt;
  return out;
}

std::vector<const Marker*> LightmapPrefix::seats() const {
  std::vector<const Marker*> out;
  auto take = [&](std::span<const Marker> group) {
    for (const Marker& m : group) out.push_back(&m);
  };
  const auto s = sections();
  if (s && tagged) {
    if (!s->header.empty()) {
      take(s->header);
    } else {
      for (const auto* section : {&s->four, &s->three, &s->two}) {
        if (section->empty()) continue;
        for (auto group : *section) take(group);
        break;
      }
    }
  } else if (!groups.empty()) {
    take(groups[0]);
  }
  return out;
}

}  // namespace rw_map
