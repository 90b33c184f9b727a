// Stand-ins for the formation operations that orders call.
#include "rw/core/text.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/tick_passes.hpp"

namespace rw_game::formation {

// PENDING(FORM): orders nobody until the formations module lands.
std::vector<std::pair<std::uint16_t, Cell>> order_group_walk(world::World&, std::span<const std::uint16_t> figures,
                                                             Cell to, bool run) {
  pending::note(rw_core::cat("order_group_walk(", figures.size(), ", ", to.x, ", ", to.y, ", ", run ? 1 : 0, ")"));
  return {};
}

}  // namespace rw_game::formation
