// Deterministic synthetic grids for the benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "rw/game/map.hpp"

namespace benchgrid {

// An open square with `percent` of its cells closed at random (fixed seed).
inline rw_game::map::MapGrid scattered(std::uint16_t edge, int percent, std::uint32_t seed = 7) {
  auto g = rw_game::map::MapGrid::flat(edge);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> roll(0, 99);
  if (percent > 0) {
    for (auto& c : g.cells)
      if (roll(rng) < percent) c.flags |= rw_game::map::BLOCKED;
  }
  g.recompute_path_bits();
  g.label_sectors();
  return g;
}

// An open square with closed rectangles (walls and ponds) over about
// `percent` of its area.
inline rw_game::map::MapGrid blobs(std::uint16_t edge, int percent, std::uint32_t seed = 11) {
  auto g = rw_game::map::MapGrid::flat(edge);
  std::mt19937 rng(seed);
  const std::size_t target = g.cells.size() * static_cast<std::size_t>(percent) / 100;
  std::size_t closed = 0;
  std::uniform_int_distribution<int> pos(0, edge - 1);
  std::uniform_int_distribution<int> side(2, 24);
  while (closed < target) {
    const int x0 = pos(rng), y0 = pos(rng), w = side(rng), h = side(rng);
    for (int y = y0; y < y0 + h && y < edge; ++y)
      for (int x = x0; x < x0 + w && x < edge; ++x) {
        auto& c = g.cells[static_cast<std::size_t>(y) * edge + static_cast<std::size_t>(x)];
        if ((c.flags & rw_game::map::BLOCKED) == 0) ++closed;
        c.flags |= rw_game::map::BLOCKED;
      }
  }
  g.recompute_path_bits();
  g.label_sectors();
  return g;
}

}  // namespace benchgrid
