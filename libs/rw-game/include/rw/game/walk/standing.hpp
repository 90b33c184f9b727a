// Standing places: moving a wanted cell to the nearest cell a figure can stand
// on, by walking the shared spiral of offsets outward from it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "rw/game/path_goals.hpp"

namespace rw_game::world {

struct World;
using rw_view::vocab::Cell;

// Who stands where: every figure in play except `excluded` (0 excludes
// nobody), fixed when it works on its spot or is held in place, else a mover;
// the highest id decides a shared cell.
std::map<Cell, path::Occupant> occupants(const World& w, std::uint16_t excluded);

// The nearest cell within the first (2r + 1)² spiral offsets (at most the
// whole table) that is open, in `sector` and free of a fixed occupant; (0, 0)
// for none.
Cell nudge_in_sector(const World& w, std::uint16_t sector, Cell cell, std::uint16_t radius);
// As `nudge_in_sector` in the sector of the figure's cell; (0, 0) also for a
// missing figure.
Cell nudge(const World& w, std::uint16_t id, Cell cell, std::uint16_t radius);
// The nearest standing place for the figure within the first 501 offsets,
// ignoring the figure itself.
std::optional<Cell> standing_place_in_spiral(const World& w, std::uint16_t id, Cell cell);
// A script's walk target: the cell itself for radius 0, else the nearest
// standing place for the figure within the first (2r + 1)² offsets.
std::optional<Cell> script_goto_target(const World& w, std::uint16_t id, Cell cell, std::uint16_t radius);

// Orders the figure to walk to `cell` (running when `run` is set), or to the
// nearest standing place for it when the cell is closed, blocked or in
// another sector (the cell itself when none is found). The result is that of
// giving the walk order.
bool order_walk_near(World& w, std::uint16_t id, Cell cell, bool run);

}  // namespace rw_game::world
