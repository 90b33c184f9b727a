// Stand-ins for the experience module. PENDING(HERO): replaced by the issue
// that lands heroes, loot, experience and trade.
#include "rw/game/experience_ops.hpp"

namespace rw_game::experience {

// PENDING(HERO): no figure is known as an avatar yet.
std::optional<std::uint16_t> avatar_of(const world::World&, std::uint16_t) { return std::nullopt; }

}  // namespace rw_game::experience
