// Stand-ins for the experience module. PENDING(HERO): replaced by the issue
// that lands heroes, loot, experience and trade.
#include "rw/game/experience_ops.hpp"
#include "rw/game/experience.hpp"

namespace rw_game::experience {

// PENDING(HERO): no figure is known as an avatar yet.
std::optional<std::uint16_t> avatar_of(const world::World&, std::uint16_t) { return std::nullopt; }

// PENDING(HERO): feeds nothing until the experience state's section is pinned.
void sync_hash(const XpState&, world::sync::SyncHasher&) {}

}  // namespace rw_game::experience
