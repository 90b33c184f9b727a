// Rune heroes of the players (data only).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_game::heroes {

// One hero change of the tick; kind 4: the hero left the map.
struct HeroEvent {
  std::uint8_t kind = 0;
  std::uint8_t slot = 0;
  std::uint16_t player = 0;
  std::uint16_t hero = 0;
  bool operator==(const HeroEvent&) const = default;
};
RW_DEBUG_RECORD(HeroEvent, kind, slot, player, hero)

struct HeroState {
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint16_t> heroes;  // (player, slot) -> figure
  std::vector<HeroEvent> events;                                           // the tick's output
};

// Feeds the hero state into the "heroes" section.
void sync_hash(const HeroState& heroes, world::sync::SyncHasher& h);

}  // namespace rw_game::heroes
