// The grid path search against a plain textbook A* (binary heap, closed
// set, admissible octile heuristic scaled to the step costs) over the same
// grids and the same start and goal pairs.
#include <benchmark/benchmark.h>

#include <queue>
#include <random>

#include "bench_grids.hpp"
#include "rw/game/path.hpp"

namespace {

using rw_game::map::MapGrid;
using rw_view::vocab::Cell;

constexpr std::uint16_t kEdge = 1024;
constexpr std::size_t kPairs = 32;

const MapGrid& grid_for(int percent) {
  if (percent == 0) {
    static const auto g = benchgrid::scattered(kEdge, 0);
    return g;
  }
  if (percent == 15) {
    static const auto g = benchgrid::scattered(kEdge, 15);
    return g;
  }
  static const auto g = benchgrid::scattered(kEdge, 30);
  return g;
}

// Start and goal pairs about `distance` apart, both open and in one sector.
std::vector<std::pair<Cell, Cell>> pairs_for(const MapGrid& g, int distance) {
  std::vector<std::pair<Cell, Cell>> out;
  std::mt19937 rng(static_cast<std::uint32_t>(distance));
  std::uniform_int_distribution<int> px(1, kEdge - 2 - distance);
  std::uniform_int_distribution<int> py(1, kEdge - 2);
  std::uniform_int_distribution<int> off(-distance / 4, distance / 4);
  while (out.size() < kPairs) {
    const Cell s{static_cast<std::uint16_t>(px(rng)), static_cast<std::uint16_t>(py(rng))};
    const int gy = s.y + off(rng);
    if (gy < 1 || gy > kEdge - 2) continue;
    const Cell t{static_cast<std::uint16_t>(s.x + distance), static_cast<std::uint16_t>(gy)};
    if (!g.passable(s.x, s.y) || !g.passable(t.x, t.y) || g.sector(s.x, s.y) != g.sector(t.x, t.y)) continue;
    out.push_back({s, t});
  }
  return out;
}

void BM_Search(benchmark::State& state) {
  const int percent = static_cast<int>(state.range(0));
  const int distance = static_cast<int>(state.range(1));
  const MapGrid& g = grid_for(percent);
  const auto pairs = pairs_for(g, distance);
  std::size_t no_route = 0;
  for (const auto& [s, t] : pairs) {
    rw_game::path::Search search(g);
    no_route += search.run(s, t).kind == rw_game::path::RouteOutcome::Kind::NoRoute;
  }
  for (auto _ : state) {
    for (const auto& [s, t] : pairs) {
      rw_game::path::Search search(g);
      benchmark::DoNotOptimize(search.run(s, t));
    }
  }
  state.counters["no_route_of_32"] = static_cast<double>(no_route);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pairs.size()));
}

// Textbook A*, its buffers reused between searches.
class AStar {
 public:
  explicit AStar(const MapGrid& g) : g_(g), cost_(g.cells.size()), seen_(g.cells.size(), 0) {}

  std::optional<std::uint32_t> run(Cell s, Cell t) {
    ++stamp_;
    const auto h = [&](Cell c) {
      const std::uint32_t dx = c.x > t.x ? c.x - t.x : t.x - c.x;
      const std::uint32_t dy = c.y > t.y ? c.y - t.y : t.y - c.y;
      return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
    };
    using Item = std::pair<std::uint32_t, std::uint32_t>;  // f, index
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const std::uint32_t si = std::uint32_t{s.y} * kEdge + s.x;
    const std::uint32_t ti = std::uint32_t{t.y} * kEdge + t.x;
    cost_[si] = 0;
    seen_[si] = stamp_;
    open.push({h(s), si});
    while (!open.empty()) {
      const auto [f, i] = open.top();
      open.pop();
      if (i == ti) return cost_[i];
      const Cell c{static_cast<std::uint16_t>(i % kEdge), static_cast<std::uint16_t>(i / kEdge)};
      if (f > cost_[i] + h(c)) continue;  // stale entry
      const std::uint8_t bits = g_.cells[i].path_bits;
      for (std::uint8_t d = 0; d < 8; ++d) {
        if ((bits & (1u << d)) == 0) continue;
        const Cell n = *c.step(d);
        const std::uint32_t ni = std::uint32_t{n.y} * kEdge + n.x;
        const std::uint32_t step = g_.step_cost(g_.cells[ni].tile);
        const std::uint32_t ng = cost_[i] + ((d & 1) ? step + 13 * step / 32 : step);
        if (seen_[ni] == stamp_ && ng >= cost_[ni]) continue;
        seen_[ni] = stamp_;
        cost_[ni] = ng;
        open.push({ng + h(n), ni});
      }
    }
    return std::nullopt;
  }

 private:
  const MapGrid& g_;
  std::vector<std::uint32_t> cost_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
};

void BM_TextbookAStar(benchmark::State& state) {
  const int percent = static_cast<int>(state.range(0));
  const int distance = static_cast<int>(state.range(1));
  const MapGrid& g = grid_for(percent);
  const auto pairs = pairs_for(g, distance);
  AStar astar(g);
  for (auto _ : state) {
    for (const auto& [s, t] : pairs) benchmark::DoNotOptimize(astar.run(s, t));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pairs.size()));
}

void search_args(benchmark::internal::Benchmark* b) {
  for (int percent : {0, 15, 30})
    for (int distance : {18, 64, 256, 1000}) b->Args({percent, distance});
  b->ArgNames({"blocked_pct", "distance"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Search)->Apply(search_args);
BENCHMARK(BM_TextbookAStar)->Apply(search_args);

}  // namespace
