// Step collision: the one step a walking figure takes in a tick, and whether
// it takes the cell, waits, swaps places, retries or gives up. A walker never
// steps onto a cell where a live figure in play stands; the only way onto
// such a cell is a swap. Figures meet in id order, so the lower id decides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rw/view/vocab.hpp"

namespace rw_game::world {

struct World;
class Planner;
using rw_view::vocab::Cell;

// The walk step's answers.
enum WalkStep : std::uint8_t { kStillWalking = 0, kWalkArrived = 1, kWalkNoWay = 2 };

// One walk step: plan, test the step, carry out the verdict (step, wait,
// swap). Still walking also covers waiting and a step held back by the plan
// allowance.
std::uint8_t walk_step(World& w, std::uint16_t id, Planner& planner);

// What the step test decides for a direction.
struct StepVerdict {
  enum Kind : std::uint8_t { kStep = 0, kWait = 1, kSwap = 2, kGiveUp = 3 };
  std::uint8_t verdict = kGiveUp;
  rw_view::vocab::Direction direction = 0;
  std::uint16_t partner = 0;  // the figure to swap with
  bool operator==(const StepVerdict&) const = default;
};

// Tests the step in direction `d` with the route word `code` after it;
// `following` tells that the step continues a stored route. Stores the route
// word and heading in the figure whatever the verdict.
StepVerdict check_step(World& w, std::uint16_t id, rw_view::vocab::Direction d, std::uint32_t code, bool following);

// Forgets the figure's route word, forced step and block count, and its
// region route; with `clear` also its region-route flag.
void drop_plan(World& w, std::uint16_t id, bool clear);

// The first figure in id order other than `excluded` that stands in play on
// the cell.
std::optional<std::uint16_t> figure_at(const World& w, Cell c, std::uint16_t excluded);

// The first acceptable direction of the greedy order from `from` to `to`:
// open, inside the map's inner cells and free of other figures.
std::optional<rw_view::vocab::Direction> greedy_step(const World& w, std::uint16_t id, Cell from, Cell to);

// The direction the figure is about to step in, for drawing; nothing written.
rw_view::vocab::Direction peek_next_direction(const World& w, std::uint16_t id);

}  // namespace rw_game::world

namespace rw_game::collision {

// Three directions toward `to` by preference: the straight direction of the
// larger offset before the diagonal when the path is steep, else the diagonal
// first; none when the cells are the same.
std::optional<std::array<rw_view::vocab::Direction, 3>> greedy_order(rw_view::vocab::Cell from,
                                                                       rw_view::vocab::Cell to);

}  // namespace rw_game::collision
