// The view filter and the players' fogs of war (data only).
#pragma once

#include <cstdint>
#include <map>

#include "rw/game/fog.hpp"

namespace rw_game::visibility {

struct Visibility {
  std::map<std::uint16_t, fog::FogOfWar> fogs;  // by player
  std::uint64_t revision = 0;
  bool enabled = false;
  bool lan = false;
};

}  // namespace rw_game::visibility

namespace rw_game::visibility {
// Feeds the switches and every player's fog.
void sync_hash(const Visibility& v, world::sync::SyncHasher& h);
}  // namespace rw_game::visibility
