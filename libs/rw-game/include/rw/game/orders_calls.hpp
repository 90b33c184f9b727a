// Operations of other modules that the orders call. Until their modules land
// they are neutral stand-ins (src/pending/orders_calls.cpp) that change
// nothing and note their call for the pending-call recorder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rw/game/figure.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::map {
class MapGrid;
}

namespace rw_game::world {

struct World;
using rw_view::vocab::Cell;

// Formations.
void leave_formation(World& w, std::uint16_t figure);
// Strategy economy.
void leave_through_door(World& w, std::uint16_t figure, Cell toward);
void leave_workplace(World& w, std::uint16_t figure);
// Strategy buildings and monuments.
std::optional<Cell> nearest_entry_cell(const World& w, std::uint16_t building, std::uint16_t figure);
bool own_building(const World& w, std::uint16_t figure, std::uint16_t building);
std::vector<Cell> monument_slots(const World& w, std::uint16_t monument);
bool slot_held_by_other(const World& w, Cell slot, std::uint16_t monument, std::uint16_t figure);
std::optional<Cell> building_access(const World& w, std::uint16_t building, Cell from);
std::optional<Cell> monument_attack_spot(const World& w, std::uint16_t figure, std::uint16_t monument);
// Job switch and attack entry handlers.
bool attack_order_valid(const World& w, std::uint16_t figure, std::uint16_t target, bool force);
// 0 no figure, 1 switched, 2 switched and the figure's step ends this tick.
std::uint8_t switch_pending(World& w, std::uint16_t figure);

}  // namespace rw_game::world

namespace rw_game::formation {
// One standing cell per member around `centre`, in member order.
std::vector<rw_view::vocab::Cell> spread_cells(const map::MapGrid& grid, rw_view::vocab::Cell centre,
                                               std::size_t count);
}  // namespace rw_game::formation

namespace rw_game::combat {
// Puts a hate entry into the figure's table: with `add` an entry for the same
// attacker grows by the new values (saturating at 65,535), without it is
// overwritten; a new attacker takes the first free slot, or replaces the
// weakest entry (lowest harm, then lowest hate) when it is stronger.
void insert_hate(figure::Figure& f, figure::HateEntry entry, bool add);
}  // namespace rw_game::combat
