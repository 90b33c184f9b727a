// Stand-ins for the operations of other modules that the orders call. Each is
// neutral: it changes nothing, answers none or false, and notes its call for
// the pending-call recorder. The tag names the module that replaces it.
#include "rw/core/text.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/tick_passes.hpp"

namespace rw_game::world {

using pending::note;

// PENDING(FORM)
void leave_formation(World&, std::uint16_t figure) { note(rw_core::cat("leave_formation(", figure, ")")); }

// PENDING(ECO)
void leave_through_door(World&, std::uint16_t figure, Cell toward) {
  note(rw_core::cat("leave_through_door(", figure, ", ", toward.x, ", ", toward.y, ")"));
}

// PENDING(ECO)
void leave_workplace(World&, std::uint16_t figure) { note(rw_core::cat("leave_workplace(", figure, ")")); }

// PENDING(BLD): no building has an entry cell yet.
std::optional<Cell> nearest_entry_cell(const World&, std::uint16_t, std::uint16_t) { return std::nullopt; }

// PENDING(BLD)
bool own_building(const World&, std::uint16_t, std::uint16_t) { return false; }

// PENDING(BLD): no monument has a slot yet.
std::vector<Cell> monument_slots(const World&, std::uint16_t) { return {}; }

// PENDING(BLD)
bool slot_held_by_other(const World&, Cell, std::uint16_t, std::uint16_t) { return false; }

// PENDING(BLD)
std::optional<Cell> building_access(const World&, std::uint16_t, Cell) { return std::nullopt; }

// PENDING(BLD)
std::optional<Cell> monument_attack_spot(const World&, std::uint16_t, std::uint16_t) { return std::nullopt; }

// PENDING(SWITCH): no attack order passes until the attack checks land.
bool attack_order_valid(const World&, std::uint16_t figure, std::uint16_t target, bool force) {
  note(rw_core::cat("attack_order_valid(", figure, ", ", target, ", ", force ? 1 : 0, ")"));
  return false;
}

// PENDING(SWITCH): the pending job stays pending.
std::uint8_t switch_pending(World&, std::uint16_t figure) {
  note(rw_core::cat("switch_pending(", figure, ")"));
  return 0;
}

}  // namespace rw_game::world

namespace rw_game::formation {

// PENDING(FORM): every member is sent to the centre itself.
std::vector<Cell> spread_cells(const map::MapGrid&, Cell centre, std::size_t count) {
  return std::vector<Cell>(count, centre);
}

// PENDING(FORM): orders nobody.
std::vector<std::pair<std::uint16_t, Cell>> order_group_walk(world::World&, std::span<const std::uint16_t> figures,
                                                             Cell to, bool run) {
  pending::note(rw_core::cat("order_group_walk(", figures.size(), ", ", to.x, ", ", to.y, ", ", run ? 1 : 0, ")"));
  return {};
}

}  // namespace rw_game::formation
