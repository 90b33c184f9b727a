#include "rw/game/path_goals.hpp"

#include <algorithm>

namespace rw_game::path {

std::uint32_t octile(Cell a, Cell b) noexcept {
  const std::uint32_t dx = a.x > b.x ? a.x - b.x : b.x - a.x;
  const std::uint32_t dy = a.y > b.y ? a.y - b.y : b.y - a.y;
  return std::max(dx, dy) + 13 * std::min(dx, dy) / 32;
}

// ---- goal sets ----------------------------------------------------------

namespace {

std::optional<std::uint64_t> bit_index(const GoalSet& set, Cell cell) noexcept {
  if (cell.x < set.origin.x || cell.y < set.origin.y) return std::nullopt;
  const std::uint64_t dx = cell.x - set.origin.x;
  const std::uint64_t dy = cell.y - set.origin.y;
  if (dx >= set.width || dy >= set.height) return std::nullopt;
  const std::uint64_t index = std::uint64_t{set.width} * dy + dx;
  if (index / 64 >= set.bits.size()) return std::nullopt;
  return index;
}

// The box and candidate walk shared by both goal shapes; `accept` gets the
// candidate, its offsets and its cell record.
template <class Accept>
GoalSet goal_box(const map::MapGrid& grid, Cell centre, std::int32_t radius, Accept accept) {
  const std::uint32_t r = radius < 0 ? 0 : static_cast<std::uint32_t>(radius);
  const std::uint64_t side64 = 2 * std::uint64_t{r} + 1;
  const std::uint32_t side = side64 > 0xFFFFFFFF ? 0 : static_cast<std::uint32_t>(side64);
  GoalSet set;
  if (r > 65535) {
    set.origin = centre;
  } else {
    set.origin = Cell{static_cast<std::uint16_t>(centre.x > r ? centre.x - r : 0),
                      static_cast<std::uint16_t>(centre.y > r ? centre.y - r : 0)};
  }
  set.width = side;
  set.height = side;
  const std::uint64_t cells = std::uint64_t{side} * side;
  set.bits.assign(static_cast<std::size_t>((cells + 63) / 64), 0);
  // Candidates outside 0..65535 or the grid never count, so the walk covers
  // only the part of the box that meets the grid.
  const std::int64_t reach = r;
  const std::int64_t ylo = std::max<std::int64_t>(-reach, -std::int64_t{centre.y});
  const std::int64_t yhi = std::min<std::int64_t>(reach, std::int64_t{grid.edge} - 1 - centre.y);
  const std::int64_t xlo = std::max<std::int64_t>(-reach, -std::int64_t{centre.x});
  const std::int64_t xhi = std::min<std::int64_t>(reach, std::int64_t{grid.edge} - 1 - centre.x);
  for (std::int64_t dy = ylo; dy <= yhi; ++dy) {
    for (std::int64_t dx = xlo; dx <= xhi; ++dx) {
      const Cell c{static_cast<std::uint16_t>(centre.x + dx), static_cast<std::uint16_t>(centre.y + dy)};
      const auto i = grid.index_of(c.x, c.y);
      if (!i) continue;
      const map::CellState& state = grid.cells[*i];
      if (accept(c, dx, dy, state)) set.insert(c, state.sector);
    }
  }
  return set;
}

}  // namespace

void GoalSet::insert(Cell cell, std::uint16_t sector) {
  const auto index = bit_index(*this, cell);
  if (!index) return;
  std::uint64_t& word = bits[*index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (*index % 64);
  if ((word & bit) != 0) return;
  word |= bit;
  ++count;
  if (!has_sector(sector)) sectors.push_back(sector);
}

bool GoalSet::contains(Cell cell) const noexcept {
  const auto index = bit_index(*this, cell);
  return index && (bits[*index / 64] >> (*index % 64) & 1) != 0;
}

bool GoalSet::has_sector(std::uint16_t sector) const noexcept {
  return std::find(sectors.begin(), sectors.end(), sector) != sectors.end();
}

GoalSet ring_goals(const map::MapGrid& grid, Cell centre, std::uint32_t inner, std::int32_t radius,
                   const OccupantLookup& occupant) {
  const std::uint64_t inner_bound = inner <= 1 ? inner : std::uint64_t{inner} + 1;
  return goal_box(grid, centre, radius, [&](Cell c, std::int64_t dx, std::int64_t dy, const map::CellState& s) {
    const std::uint64_t chebyshev = static_cast<std::uint64_t>(std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy));
    if (chebyshev < inner_bound || s.path_bits == 0 || (s.flags & (map::BLOCKED | map::WORK_MARK)) != 0) return false;
    const auto who = occupant ? occupant(c) : std::nullopt;
    return who != Occupant::Fixed;
  });
}

GoalSet approach_goals(const map::MapGrid& grid, Cell centre, std::uint32_t min_distance, std::int32_t radius,
                       std::uint16_t sector, const OccupiedTest& occupied) {
  std::uint32_t limit = 2;
  const std::uint64_t r = radius < 0 ? 0 - std::uint64_t(std::uint32_t(radius)) : std::uint64_t(radius);
  const std::uint64_t square = r * r;  // the radius is signed: r * r of its magnitude
  if (square >= 3) limit = square > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(square);
  return goal_box(grid, centre, radius, [&](Cell c, std::int64_t dx, std::int64_t dy, const map::CellState& s) {
    if (dx == 0 && dy == 0) return false;
    if (static_cast<std::uint64_t>(dx * dx + dy * dy) > limit || (s.flags & map::BLOCKED) != 0) return false;
    if (octile(c, centre) < min_distance) return false;
    if (radius == 1) return !(occupied && occupied(c));
    return s.sector == sector;
  });
}

// ---- route code ---------------------------------------------------------

NextStep next_step(PathCode code, Direction heading) noexcept {
  const std::uint32_t word = code.value;
  std::uint32_t turn = 0;  // modulo 8
  std::uint32_t width = 2;
  switch (word >> 30) {
    case 0b00: turn = 7; break;
    case 0b10: turn = 0; break;
    case 0b11: turn = 1; break;
    default:
      width = 4;
      switch ((word >> 28) & 3) {
        case 0b00: turn = 6; break;
        case 0b01: turn = 5; break;
        case 0b10: turn = 2; break;
        default: turn = 3; break;
      }
  }
  std::uint32_t rest = word << width;
  if (rest == 0x80000000u) rest = 0;
  return {static_cast<Direction>((heading + turn) & 7), PathCode{rest}};
}

namespace {

struct TurnCode {
  std::uint32_t bits;
  std::uint32_t width;
};

// The code of a turn; nothing for a reversal.
std::optional<TurnCode> turn_code(Direction previous, Direction next) noexcept {
  switch ((next - previous) & 7) {
    case 0: return TurnCode{0b10, 2};
    case 1: return TurnCode{0b11, 2};
    case 7: return TurnCode{0b00, 2};
    case 2: return TurnCode{0b0110, 4};
    case 3: return TurnCode{0b0111, 4};
    case 6: return TurnCode{0b0100, 4};
    case 5: return TurnCode{0b0101, 4};
    default: return std::nullopt;
  }
}

struct Coder {
  std::uint32_t pos = 32;
  std::uint32_t bits = 0;
  Direction prev = 0;
  bool stopped = false;

  // Codes the directions in order while room is left; false at a reversal.
  void code(const std::vector<Direction>& dirs, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && pos >= 5; ++i) {
      const auto t = turn_code(prev, dirs[i]);
      if (!t) {
        stopped = true;
        return;
      }
      pos -= t->width;
      bits |= t->bits << pos;
      prev = dirs[i];
    }
  }
};

}  // namespace

std::optional<std::pair<PathCode, Direction>> encode_halves(const std::vector<Direction>& first,
                                                            const std::vector<Direction>& second,
                                                            bool stop_after_first) {
  if (first.empty()) {
    if (second.empty()) return std::nullopt;
    return encode_halves({second.front()}, std::vector<Direction>(second.begin() + 1, second.end()),
                         stop_after_first && second.size() == 1);
  }
  Coder coder;
  coder.prev = first.front();
  coder.code(first, 1, first.size());
  if (!stop_after_first && !coder.stopped && coder.pos >= 5 && !second.empty()) {
    // A cautious budget: every taken step counts as a straight step (2)
    // only when it repeats the one before it.
    std::uint32_t budget = coder.pos;
    std::size_t taken = 0;
    Direction before = coder.prev;
    while (taken < second.size() && budget >= 5) {
      const Direction d = second[taken++];
      budget -= d == before ? 2 : 4;
      before = d;
    }
    coder.code(second, 0, taken);
  }
  if (coder.pos < 32) coder.bits |= std::uint32_t{1} << (coder.pos - 1);
  return std::pair{PathCode{coder.bits}, first.front()};
}

}  // namespace rw_game::path
