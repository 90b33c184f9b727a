// One player's fog of war (data only).
#pragma once

#include <cstdint>
#include <vector>

#include "rw/game/sync_fwd.hpp"

namespace rw_game::fog {

struct FogOfWar {
  std::vector<std::uint8_t> cells;  // side x side: 0 unexplored, 1 explored, 2 visible
  std::vector<std::uint8_t> lit;
  std::vector<std::uint8_t> timer;
  std::uint32_t pending = 0;
  std::uint16_t side = 0;
  bool lan = false;
};

// Feeds the fog into a sync hasher.
void sync_hash(const FogOfWar& fog, world::sync::SyncHasher& h);

}  // namespace rw_game::fog
