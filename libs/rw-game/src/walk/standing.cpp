#include "rw/game/walk/standing.hpp"

#include "rw/game/orders.hpp"
#include "rw/game/spells/rules.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

constexpr std::uint64_t kStandingPlaceEntries = 501;

// (2r + 1)², which the spiral prefix bounds at the table's size.
std::uint64_t square_entries(std::uint16_t radius) {
  const std::uint64_t side = 2 * std::uint64_t{radius} + 1;
  return side * side;
}

std::uint16_t sector_of(const World& w, Cell c) { return w.grid.sector(c.x, c.y); }

// The first cell of the spiral prefix around `cell` that is open, in
// `sector` and without a fixed occupant.
std::optional<Cell> first_standing_place(const World& w, std::uint16_t sector, Cell cell, std::uint64_t entries,
                                         std::uint16_t excluded) {
  const auto taken = occupants(w, excluded);
  for (const spells::Offset& o : spells::spiral_prefix(entries)) {
    const std::int32_t x = std::int32_t{cell.x} + o.dx;
    const std::int32_t y = std::int32_t{cell.y} + o.dy;
    if (x < 0 || y < 0 || x >= w.grid.edge || y >= w.grid.edge) continue;
    const Cell c{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    const auto i = w.grid.index_of(c.x, c.y);
    if (!i) continue;
    const map::CellState& s = w.grid.cells[*i];
    if (s.path_bits == 0 || (s.flags & map::WORK_MARK) != 0 || s.sector != sector) continue;
    const auto who = taken.find(c);
    if (who != taken.end() && who->second == path::Occupant::Fixed) continue;
    return c;
  }
  return std::nullopt;
}

}  // namespace

std::map<Cell, path::Occupant> occupants(const World& w, std::uint16_t excluded) {
  std::map<Cell, path::Occupant> out;
  for (const auto& [id, f] : w.figures) {
    if (id != excluded && walk_fields::stands(f)) out[f.cell] = walk_fields::occupant_kind(f);
  }
  return out;
}

Cell nudge_in_sector(const World& w, std::uint16_t sector, Cell cell, std::uint16_t radius) {
  return first_standing_place(w, sector, cell, square_entries(radius), 0).value_or(Cell{0, 0});
}

Cell nudge(const World& w, std::uint16_t id, Cell cell, std::uint16_t radius) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return {0, 0};
  return nudge_in_sector(w, sector_of(w, it->second.cell), cell, radius);
}

std::optional<Cell> standing_place_in_spiral(const World& w, std::uint16_t id, Cell cell) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return std::nullopt;
  return first_standing_place(w, sector_of(w, it->second.cell), cell, kStandingPlaceEntries, id);
}

std::optional<Cell> script_goto_target(const World& w, std::uint16_t id, Cell cell, std::uint16_t radius) {
  if (radius == 0) return cell;
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return std::nullopt;
  return first_standing_place(w, sector_of(w, it->second.cell), cell, square_entries(radius), id);
}

bool order_walk_near(World& w, std::uint16_t id, Cell cell, bool run) {
  constexpr std::uint16_t kBlocked = 0x0004;
  if (const auto it = w.figures.find(id); it != w.figures.end()) {
    const auto index = w.grid.index_of(cell.x, cell.y);
    const bool good = index && w.grid.cells[*index].path_bits != 0 && (w.grid.cells[*index].flags & kBlocked) == 0 &&
                      w.grid.cells[*index].sector == sector_of(w, it->second.cell);
    if (!good) cell = standing_place_in_spiral(w, id, cell).value_or(cell);
  }
  return orders::issue(w, id, orders::order::Walk{cell, run}, false);
}

}  // namespace rw_game::world
