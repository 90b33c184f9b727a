// Experience, levels and abilities of figures (data only).
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_game::experience {

// (ability, sub-kind, level)
using AbilityTriple = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;

// One experience change of the tick. Its fields arrive with the experience issue.
struct XpEvent {
  std::uint16_t figure = 0;
  std::uint32_t amount = 0;
  bool operator==(const XpEvent&) const = default;
};
RW_DEBUG_RECORD(XpEvent, figure, amount)

struct XpState {
  std::map<std::uint16_t, std::vector<AbilityTriple>> abilities;  // per figure id
  std::vector<XpEvent> events;                                    // the tick's output
};

// Feeds the experience state into the "xp" section.
void sync_hash(const XpState& xp, world::sync::SyncHasher& h);

}  // namespace rw_game::experience
