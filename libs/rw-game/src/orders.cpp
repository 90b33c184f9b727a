#include "rw/game/orders.hpp"

#include "rw/game/world.hpp"

namespace rw_game::orders {

bool issue(World&, std::uint16_t, const Order&, bool) { return false; }
bool place_order(World&, std::uint16_t, const Order&, bool) { return false; }
figure::JobRecord order_record(const World&, const Order&, Cell, std::uint16_t) { return {}; }
bool advance_queued_order(World&, std::uint16_t) { return false; }
bool unqueue_walk(World&, std::uint16_t, Cell) { return false; }
std::vector<std::pair<std::uint16_t, Cell>> queue_group_walk(World&, std::span<const std::uint16_t>, Cell, bool) {
  return {};
}
bool walk_mark(const World&, std::uint16_t, Cell) { return false; }
std::optional<TrailStop> stop_of(const World&, const figure::JobRecord&) { return std::nullopt; }
Trail trail_stops(const World&, std::uint16_t) { return {}; }
std::vector<Cell> walk_cells(const World&, Cell from, Cell) { return {from}; }

bool order_walk(World& w, std::uint16_t figure, std::uint16_t x, std::uint16_t y, bool run) {
  return issue(w, figure, order::Walk{Cell{x, y}, run}, false);
}
bool order_attack(World& w, std::uint16_t figure, std::uint16_t target) {
  return issue(w, figure, order::Attack{target, false, false}, false);
}
bool order_attack_checked(World& w, std::uint16_t figure, std::uint16_t target, bool force, bool strong) {
  return issue(w, figure, order::Attack{target, force, strong}, false);
}
bool order_attack_building(World& w, std::uint16_t figure, std::uint16_t building) {
  return issue(w, figure, order::AttackBuilding{building, false}, false);
}
bool order_attack_monument(World& w, std::uint16_t figure, std::uint16_t monument) {
  return issue(w, figure, order::AttackMonument{monument, false}, false);
}
bool order_attack_monument_checked(World& w, std::uint16_t figure, std::uint16_t monument, bool force) {
  return issue(w, figure, order::AttackMonument{monument, force}, false);
}
bool order_talk(World& w, std::uint16_t figure, std::uint16_t target) {
  return issue(w, figure, order::Talk{target}, false);
}
bool order_cast(World& w, std::uint16_t figure, std::uint16_t spell, std::uint16_t target) {
  return issue(w, figure, order::Cast{cast_target::Figure{target}, spell}, false);
}
bool order_stop(World& w, std::uint16_t figure) { return issue(w, figure, order::Stop{}, false); }

}  // namespace rw_game::orders
