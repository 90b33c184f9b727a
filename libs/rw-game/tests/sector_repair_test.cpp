// Random changes to walk grids: after each one the repaired sectors must
// partition the grid as a full relabel does, and the region quad tree,
// updated as the world's blocking refresh does it, must stay sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <random>

#include "quad_checks.hpp"
#include "rw/game/map.hpp"
#include "rw/game/quad.hpp"

namespace {

using rw_game::map::BLOCKED;
using rw_game::map::CellRect;
using rw_game::map::MapGrid;
using rw_game::quad::QuadTree;
using rw_game::quad::UniformCache;
using rw_view::vocab::Cell;

// The sectors of connected cells must map one to one onto those of a full
// relabel; an open cell without path bits has sector 0 or one no other open
// cell holds.
void expect_partition(const MapGrid& g) {
  MapGrid whole = g;
  whole.recompute_path_bits();
  whole.label_sectors();
  constexpr std::uint32_t kUnset = 0x10000;
  std::uint16_t top = 0;
  for (std::size_t i = 0; i < g.cells.size(); ++i) top = std::max({top, g.cells[i].sector, whole.cells[i].sector});
  std::vector<std::uint32_t> ours_to_whole(std::size_t{top} + 1, kUnset);
  std::vector<std::uint32_t> whole_to_ours(std::size_t{top} + 1, kUnset);
  std::vector<std::uint32_t> open_holders(std::size_t{top} + 1, 0);
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    const auto& c = g.cells[i];
    const std::uint16_t w = whole.cells[i].sector;
    if (c.path_bits != whole.cells[i].path_bits) FAIL() << "path bits of cell " << i;
    const auto x = static_cast<std::uint16_t>(i % g.edge);
    const auto y = static_cast<std::uint16_t>(i / g.edge);
    if (g.passable(x, y)) ++open_holders[c.sector];
    if (c.path_bits == 0) continue;
    if (c.sector == 0) FAIL() << "connected cell " << i << " has no sector";
    if (ours_to_whole[c.sector] == kUnset) ours_to_whole[c.sector] = w;
    if (whole_to_ours[w] == kUnset) whole_to_ours[w] = c.sector;
    if (ours_to_whole[c.sector] != w) FAIL() << "sector " << c.sector << " spans two regions at cell " << i;
    if (whole_to_ours[w] != c.sector)
      FAIL() << "one region holds sectors " << whole_to_ours[w] << " and " << c.sector << " at cell " << i;
  }
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    const auto& c = g.cells[i];
    const auto x = static_cast<std::uint16_t>(i % g.edge);
    const auto y = static_cast<std::uint16_t>(i / g.edge);
    if (c.path_bits != 0 || c.sector == 0 || !g.passable(x, y)) continue;
    if (open_holders[c.sector] != 1) FAIL() << "cut-off cell " << i << " shares sector " << c.sector;
  }
}

TEST(SectorRepair, RandomChangesMatchAFullRelabel) {
  struct Run {
    std::uint16_t edge;
    int closed_percent;  // of the starting grid
    std::uint32_t seed;
    int changes;
  };
  const Run runs[] = {{64, 35, 1, 1000}, {64, 55, 2, 800}, {37, 45, 3, 700}, {16, 40, 4, 500}};
  for (const Run& run : runs) {
    SCOPED_TRACE(::testing::Message() << "edge " << run.edge << " seed " << run.seed);
    std::mt19937 rng(run.seed);
    const auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    MapGrid g = MapGrid::flat(run.edge);
    for (auto& c : g.cells)
      if (roll(100) < run.closed_percent) c.flags |= BLOCKED;
    g.recompute_path_bits();
    g.label_sectors();
    UniformCache cache;
    QuadTree tree = QuadTree::build_with(g, cache);
    std::uint32_t stamp = 0;

    for (int step = 0; step < run.changes; ++step) {
      SCOPED_TRACE(::testing::Message() << "change " << step);
      // Mostly single cells toggled, sometimes a block closed or opened whole.
      const auto x0 = static_cast<std::uint16_t>(roll(run.edge));
      const auto y0 = static_cast<std::uint16_t>(roll(run.edge));
      const bool block = roll(5) == 0;
      const auto x1 = static_cast<std::uint16_t>(block ? std::min(run.edge - 1, x0 + roll(4)) : x0);
      const auto y1 = static_cast<std::uint16_t>(block ? std::min(run.edge - 1, y0 + roll(4)) : y0);
      const bool close = block ? roll(2) == 0 : (g.flags(x0, y0) & BLOCKED) == 0;
      for (std::uint16_t y = y0; y <= y1; ++y) {
        for (std::uint16_t x = x0; x <= x1; ++x) {
          auto& f = g.cells[std::size_t{y} * run.edge + x].flags;
          f = close ? static_cast<std::uint16_t>(f | BLOCKED) : static_cast<std::uint16_t>(f & ~BLOCKED);
        }
      }
      const auto grown_low = Cell{static_cast<std::uint16_t>(x0 == 0 ? 0 : x0 - 1),
                                  static_cast<std::uint16_t>(y0 == 0 ? 0 : y0 - 1)};
      const auto grown_high = Cell{static_cast<std::uint16_t>(std::min(x1 + 1, run.edge - 1)),
                                   static_cast<std::uint16_t>(std::min(y1 + 1, run.edge - 1))};
      const auto rect = g.refresh_region_changed(x0, y0, x1, y1);
      stamp += 50;
      if (rect) {
        // As the world does: the tree follows the grown rectangle and every relabelled cell.
        const Cell low{std::min(rect->first.x, grown_low.x), std::min(rect->first.y, grown_low.y)};
        const Cell high{std::max(rect->second.x, grown_high.x), std::max(rect->second.y, grown_high.y)};
        tree.update(g, low.x, low.y, high.x, high.y, cache, stamp);
      } else {
        cache.invalidate_region(g.edge, grown_low.x, grown_low.y, grown_high.x, grown_high.y);
      }
      ASSERT_NO_FATAL_FAILURE(expect_partition(g));
      // The tree's full check copies every node: every few changes is enough.
      if (step % 16 == 0 || step + 1 == run.changes) {
        ASSERT_NO_FATAL_FAILURE(quadcheck::expect_consistent(tree, g));
      }
    }
  }
}

}  // namespace
