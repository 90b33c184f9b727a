// The grid path search: bidirectional from a cell to a cell, or one-sided
// from a cell toward a goal set. Each side keeps its nodes unsorted in a
// fixed circular queue and approximates best-first order by a band
// threshold; per-cell marks carry a generation so that no search clears
// them. Marks and queues are pooled per thread and never change a result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rw/game/map.hpp"
#include "rw/game/path_goals.hpp"

namespace rw_game::path {

inline constexpr std::uint32_t kQueueSize = 10000;
inline constexpr std::uint32_t kOriginCost = 2;
inline constexpr std::uint32_t kUnsetCost = 0x1FFFFFFF;
inline constexpr std::uint32_t kMeetLimit = 65535;
inline constexpr std::size_t kLongestChain = 999;
inline constexpr std::size_t kSpareQueues = 4;
inline constexpr Direction kOriginArrival = 32;

struct Mark {
  std::uint32_t cost = 0;
  std::uint16_t generation = 0;
  Direction arrival = 0;  // kOriginArrival at a side's origin
};

struct Marks {
  std::vector<Mark> from_start;
  std::vector<Mark> from_goal;
  std::uint16_t generation = 1;

  // The thread's marks for `cells` cells under a new generation (fresh ones
  // when the thread holds none of that size).
  static Marks take(std::size_t cells);
};

struct Node {
  std::uint32_t cost = 0;
  std::uint32_t estimate = 0;
  Cell cell;
  std::uint32_t total() const noexcept { return cost + estimate; }
};

// One searching side: a circular queue of kQueueSize nodes.
class Side {
 public:
  explicit Side(Node first);
  ~Side();
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  bool empty() const noexcept { return head_ == tail_; }
  std::uint32_t threshold() const noexcept { return threshold_; }
  std::uint32_t next_min() const noexcept { return next_min_; }
  // Appends without a test for room (the oldest pending nodes are overwritten).
  void append(Node node) noexcept;
  // Takes the node at the head; when it is not put off, `expand` runs on it.
  template <class Expand>
  void turn(Expand&& expand);

 private:
  void advance(std::uint32_t total) noexcept;

  std::vector<Node> queue_;
  std::uint32_t head_ = 0;
  std::uint32_t tail_ = 1;
  std::uint32_t band_end_ = 1;
  std::uint32_t threshold_ = 0;
  std::uint32_t next_min_ = kUnsetCost;
};

template <class Expand>
void Side::turn(Expand&& expand) {
  const Node node = queue_[head_];
  const std::uint32_t t = node.total();
  // Put off: 3 * (threshold + threshold / 8) + 3, in the queue's u32 arithmetic.
  if (t > 3u * (threshold_ + threshold_ / 8) + 3u) {
    append(node);
  } else {
    expand(node);
  }
  advance(t);
}

// Outcome of a route search.
struct RouteOutcome {
  enum class Kind : std::uint8_t { RouteFound, AtGoal, NoRoute };
  Kind kind = Kind::NoRoute;
  Direction first = 0;  // RouteFound: the route's first direction
  PathCode code;        // RouteFound: the route's turns

  static RouteOutcome found(PathCode code, Direction first) { return {Kind::RouteFound, first, code}; }
  static RouteOutcome at_goal() { return {Kind::AtGoal, 0, {}}; }
  static RouteOutcome no_route() { return {Kind::NoRoute, 0, {}}; }
  bool operator==(const RouteOutcome&) const = default;
};

// Extra cost of entering a cell; empty means none.
using CostRule = std::function<std::uint32_t(Cell)>;

// The extra cost of route planning for an occupant of a cell at octile
// distance `distance` from the search's start.
std::uint32_t occupant_cost(std::optional<Occupant> occupant, std::uint32_t distance) noexcept;

enum class GoalShape : std::uint8_t { Approach, Ring };

class Search {
 public:
  Search(const map::MapGrid& grid, CostRule rule = {});
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  RouteOutcome run(Cell start, Cell goal);
  std::optional<std::uint32_t> steps(Cell start, Cell goal);
  RouteOutcome run_goals(Cell start, Cell centre, const GoalSet& goals, std::uint32_t radius, GoalShape shape);

  std::optional<std::vector<Direction>> chain_from_start(Cell cell) const;
  std::optional<std::vector<Direction>> chain_to_goal(Cell cell) const;

  const Marks& marks() const noexcept { return marks_; }

 private:
  struct Meeting {
    int side;
    Cell from;
    Direction d;
    Cell to;
  };
  // The two halves of the bidirectional route, or nothing.
  std::optional<std::pair<std::vector<Direction>, std::vector<Direction>>> meet_halves(Cell start, Cell goal,
                                                                                      bool& stop_after_first);
  std::uint32_t enter_cost(std::size_t index, Direction d, Cell cell) const;
  bool current(const Mark& m) const noexcept { return m.generation == marks_.generation; }

  Marks marks_;
  const map::MapGrid& grid_;
  CostRule rule_;
};

}  // namespace rw_game::path
