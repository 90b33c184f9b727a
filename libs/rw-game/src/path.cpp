#include "rw/game/path.hpp"

#include <algorithm>
#include <utility>

namespace rw_game::path {

namespace {

// Per-thread pools; they only save allocations.
thread_local std::optional<Marks> MARKS;
thread_local std::vector<std::vector<Node>> QUEUES;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) noexcept {
  return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

bool on_outer_band(Cell c, std::uint16_t edge) noexcept {
  return c.x == 0 || c.y == 0 || c.x + 1u >= edge || c.y + 1u >= edge;
}

// The steps out of a taken node: its cost (its own current mark's cost when
// it has one), then every direction whose path bit is set and whose cell
// lies in the grid off the outer band.
template <class Step>
void each_step(const map::MapGrid& grid, const std::vector<Mark>& own, std::uint16_t generation, const Node& node,
               Step&& step) {
  std::uint32_t g = node.cost;
  const Cell c = node.cell;
  const auto ci = grid.index_of(c.x, c.y);
  if (ci && own[*ci].generation == generation) g = own[*ci].cost;
  const std::uint8_t bits = ci ? grid.cells[*ci].path_bits : 0;
  for (Direction d = 0; d < 8; ++d) {
    if ((bits & (1u << d)) == 0) continue;
    const auto n = c.step(d);
    if (!n || on_outer_band(*n, grid.edge)) continue;
    const auto ni = grid.index_of(n->x, n->y);
    if (!ni) continue;
    step(g, c, d, *n, *ni);
  }
}

}  // namespace

Marks Marks::take(std::size_t cells) {
  std::optional<Marks> held = std::exchange(MARKS, std::nullopt);
  if (held && held->from_start.size() == cells && held->from_goal.size() == cells) {
    held->generation = static_cast<std::uint16_t>(held->generation + 1);
    if (held->generation == 0) {
      std::fill(held->from_start.begin(), held->from_start.end(), Mark{});
      std::fill(held->from_goal.begin(), held->from_goal.end(), Mark{});
      held->generation = 1;
    }
    return std::move(*held);
  }
  held.reset();
  Marks fresh;
  fresh.from_start.assign(cells, Mark{});
  fresh.from_goal.assign(cells, Mark{});
  fresh.generation = 1;
  return fresh;
}

std::uint32_t occupant_cost(std::optional<Occupant> occupant, std::uint32_t distance) noexcept {
  if (!occupant) return 0;
  if (*occupant == Occupant::Fixed) return 500;
  return distance >= 1 && distance <= 5 ? 60 - 10 * distance : 0;
}

// ---- a side's banded queue ---------------------------------------------

Side::Side(Node first) {
  if (!QUEUES.empty()) {
    std::vector<Node> spare = std::move(QUEUES.back());
    QUEUES.pop_back();
    if (spare.size() == kQueueSize) queue_ = std::move(spare);
  }
  if (queue_.size() != kQueueSize) queue_.assign(kQueueSize, Node{});
  queue_[0] = first;
  threshold_ = first.total();
}

Side::~Side() {
  if (queue_.size() == kQueueSize && QUEUES.size() < kSpareQueues) QUEUES.push_back(std::move(queue_));
}

void Side::append(Node node) noexcept {
  queue_[tail_] = node;
  tail_ = tail_ + 1 == kQueueSize ? 0 : tail_ + 1;
  next_min_ = std::min(next_min_, node.total());
}

void Side::advance(std::uint32_t total) noexcept {
  head_ = head_ + 1 == kQueueSize ? 0 : head_ + 1;
  if (head_ == band_end_) {
    threshold_ = next_min_;
    next_min_ = kUnsetCost;
    band_end_ = tail_;
  } else {
    threshold_ = std::min(threshold_, total);
  }
}


// ---- the search ---------------------------------------------------------

Search::Search(const map::MapGrid& grid, CostRule rule)
    : marks_(Marks::take(std::size_t{grid.edge} * grid.edge)), grid_(grid), rule_(std::move(rule)) {}

Search::~Search() { MARKS = std::move(marks_); }

std::uint32_t Search::enter_cost(std::size_t index, Direction d, Cell cell) const {
  const std::uint32_t c = grid_.step_cost(grid_.cells[index].tile);
  const std::uint32_t base = (d & 1) != 0 ? c + 13 * c / 32 : c;
  return base + (rule_ ? rule_(cell) : 0);
}

std::optional<std::vector<Direction>> Search::chain_from_start(Cell cell) const {
  std::vector<Direction> dirs;
  for (;;) {
    const auto i = grid_.index_of(cell.x, cell.y);
    if (!i || *i >= marks_.from_start.size() || !current(marks_.from_start[*i])) return std::nullopt;
    const Direction arrival = marks_.from_start[*i].arrival;
    if (arrival == kOriginArrival) break;
    if (dirs.size() == kLongestChain) return std::nullopt;
    dirs.push_back(arrival);
    const auto back = cell.step(static_cast<Direction>(arrival ^ 4));
    if (!back) return std::nullopt;
    cell = *back;
  }
  std::reverse(dirs.begin(), dirs.end());
  return dirs;
}

std::optional<std::vector<Direction>> Search::chain_to_goal(Cell cell) const {
  std::vector<Direction> dirs;
  for (;;) {
    const auto i = grid_.index_of(cell.x, cell.y);
    if (!i || *i >= marks_.from_goal.size() || !current(marks_.from_goal[*i])) return std::nullopt;
    const Direction arrival = marks_.from_goal[*i].arrival;
    if (arrival == kOriginArrival) break;
    if (dirs.size() == kLongestChain) return std::nullopt;
    const auto onward = static_cast<Direction>(arrival ^ 4);
    dirs.push_back(onward);
    const auto next = cell.step(onward);
    if (!next) return std::nullopt;
    cell = *next;
  }
  return dirs;
}

std::optional<std::pair<std::vector<Direction>, std::vector<Direction>>> Search::meet_halves(Cell start, Cell goal,
                                                                                             bool& stop_after_first) {
  const auto goal_index = grid_.index_of(goal.x, goal.y);
  const std::uint16_t sector = goal_index ? grid_.cells[*goal_index].sector : 0;
  const std::uint32_t estimate = octile(start, goal);
  const std::uint16_t gen = marks_.generation;

  Side sides[2] = {Side(Node{kOriginCost, estimate, start}), Side(Node{kOriginCost, estimate, goal})};
  const Cell targets[2] = {goal, start};
  std::vector<Mark>* own_marks[2] = {&marks_.from_start, &marks_.from_goal};
  if (const auto i = grid_.index_of(start.x, start.y)) marks_.from_start[*i] = Mark{kOriginCost, gen, kOriginArrival};
  if (goal_index) marks_.from_goal[*goal_index] = Mark{kOriginCost, gen, kOriginArrival};

  std::uint32_t best = kUnsetCost;
  std::uint32_t meets = 0;
  std::optional<Meeting> meeting;

  const auto expand_side = [&](int s) {
    Side& side = sides[s];
    std::vector<Mark>& own = *own_marks[s];
    std::vector<Mark>& other = *own_marks[1 - s];
    const std::uint32_t other_threshold = sides[1 - s].threshold();
    side.turn([&](const Node& node) {
      each_step(grid_, own, gen, node, [&](std::uint32_t g, Cell c, Direction d, Cell n, std::size_t ni) {
        Mark& mine = own[ni];
        if (current(mine) && g >= mine.cost) return;
        const map::CellState& state = grid_.cells[ni];
        if (state.sector != sector || state.path_bits == 0) return;
        const std::uint32_t g2 = g + enter_cost(ni, d, n);
        if (current(mine)) {
          if (g2 < mine.cost) mine = Mark{g2, gen, d};
          return;
        }
        if (current(other[ni])) {
          const std::uint32_t total = g2 + other[ni].cost;
          if (total < best) {
            best = total;
            meeting = Meeting{s, c, d, n};
          }
          if (meets == 0) {
            meets = n == goal ? kMeetLimit : 1;
          } else if (meets < kMeetLimit) {
            ++meets;
          }
          return;
        }
        const std::uint32_t h2 = octile(n, targets[s]);
        if (meets != 0 && (saturating_add(g2, other_threshold) >= best || g2 + h2 >= best)) return;
        mine = Mark{g2, gen, d};
        side.append(Node{g2, h2, n});
      });
    });
  };

  while (!(sides[0].empty() && sides[1].empty()) && meets != kMeetLimit) {
    if (!sides[0].empty()) expand_side(0);
    if (!sides[1].empty() && meets != kMeetLimit) expand_side(1);
  }
  if (!meeting) return std::nullopt;

  const Meeting& m = *meeting;
  stop_after_first = m.to == goal;
  std::vector<Direction> first;
  std::vector<Direction> second;
  if (m.side == 1) {
    auto a = chain_from_start(m.to);
    auto b = chain_to_goal(m.from);
    if (!a || !b) return std::nullopt;
    first = std::move(*a);
    second.push_back(static_cast<Direction>(m.d ^ 4));
    second.insert(second.end(), b->begin(), b->end());
  } else {
    auto a = chain_from_start(m.from);
    auto b = chain_to_goal(m.to);
    if (!a || !b) return std::nullopt;
    first = std::move(*a);
    first.push_back(m.d);
    second = std::move(*b);
  }
  return std::pair{std::move(first), std::move(second)};
}

RouteOutcome Search::run(Cell start, Cell goal) {
  if (start == goal) return RouteOutcome::at_goal();
  bool stop = false;
  const auto halves = meet_halves(start, goal, stop);
  if (!halves) return RouteOutcome::no_route();
  const auto code = encode_halves(halves->first, halves->second, stop);
  if (!code) return RouteOutcome::no_route();
  return RouteOutcome::found(code->first, code->second);
}

std::optional<std::uint32_t> Search::steps(Cell start, Cell goal) {
  if (start == goal) return 0;
  bool stop = false;
  const auto halves = meet_halves(start, goal, stop);
  if (!halves) return std::nullopt;
  return static_cast<std::uint32_t>(halves->first.size() + halves->second.size());
}

RouteOutcome Search::run_goals(Cell start, Cell centre, const GoalSet& goals, std::uint32_t radius, GoalShape shape) {
  if (goals.contains(start)) return RouteOutcome::at_goal();
  const auto si = grid_.index_of(start.x, start.y);
  const std::uint16_t sector = si ? grid_.cells[*si].sector : 0;
  if (!goals.has_sector(sector)) return RouteOutcome::no_route();

  const std::uint16_t gen = marks_.generation;
  std::vector<Mark>& own = marks_.from_start;
  Side side(Node{kOriginCost, octile(start, centre), start});
  if (shape == GoalShape::Approach && si) own[*si] = Mark{kOriginCost, gen, kOriginArrival};

  std::uint32_t best = kUnsetCost;
  bool reached = false;
  std::optional<Cell> goal;
  while (!side.empty()) {
    side.turn([&](const Node& node) {
      each_step(grid_, own, gen, node, [&](std::uint32_t g, Cell, Direction d, Cell n, std::size_t ni) {
        const map::CellState& state = grid_.cells[ni];
        Mark& mine = own[ni];
        if (goals.contains(n)) {
          if (state.sector != sector || state.path_bits == 0) return;
          const std::uint32_t g2 = g + enter_cost(ni, d, n);
          reached = true;
          if (g2 < best) {
            mine = Mark{g2, gen, d};
            best = g2;
            goal = n;
          }
          return;
        }
        if (current(mine) && g >= mine.cost) return;
        if (state.sector != sector || state.path_bits == 0) return;
        const std::uint32_t g2 = g + enter_cost(ni, d, n);
        if (current(mine)) {
          if (g2 < mine.cost) mine = Mark{g2, gen, d};
          return;
        }
        const std::uint32_t h2 = octile(n, centre);
        if (reached) {
          const std::uint32_t ahead = g2 + h2 > radius ? g2 + h2 - radius : 0;
          if (saturating_add(g2, side.next_min()) >= best || ahead >= best) return;
        }
        mine = Mark{g2, gen, d};
        side.append(Node{g2, h2, n});
      });
    });
  }
  if (!goal) return RouteOutcome::no_route();

  std::vector<Direction> route;
  Cell cell = *goal;
  while (cell != start) {
    const auto i = grid_.index_of(cell.x, cell.y);
    if (!i || !current(own[*i]) || route.size() == kLongestChain) return RouteOutcome::no_route();
    const Direction arrival = own[*i].arrival;
    route.push_back(arrival);
    const auto back = cell.step(static_cast<Direction>(arrival ^ 4));
    if (!back) return RouteOutcome::no_route();
    cell = *back;
  }
  std::reverse(route.begin(), route.end());
  if (shape == GoalShape::Approach) {
    const std::size_t n = route.size();
    const std::size_t keep = n <= 3 ? n : n <= 5 ? 3 : n <= 8 ? 4 : 5;
    route.resize(keep);
  }
  if (route.empty()) return RouteOutcome::no_route();
  const auto code = encode_halves(route, {}, false);
  return RouteOutcome::found(code->first, code->second);
}

}  // namespace rw_game::path
