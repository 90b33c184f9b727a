// Invariants of a region quad tree over its walk grid, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rw/game/quad.hpp"

namespace quadcheck {

inline std::vector<std::uint32_t> adj(const rw_game::quad::QuadNode& n) { return n.adjacent.to_vector(); }

// Every sectored cell covered by a leaf lies in a leaf of its sector, and
// neighbour lists are live leaves that list each other.
inline void expect_consistent(const rw_game::quad::QuadTree& t, const rw_game::map::MapGrid& g) {
  for (std::uint16_t y = 0; y < g.edge; ++y) {
    for (std::uint16_t x = 0; x < g.edge; ++x) {
      const auto leaf = t.leaf_at(x, y);
      if (!leaf || g.sector(x, y) == 0 || t.nodes[*leaf].value == g.sector(x, y)) continue;
      FAIL() << "the leaf over " << x << "," << y << " holds " << t.nodes[*leaf].value << ", the cell sector "
             << g.sector(x, y);
    }
  }
  for (std::uint32_t i = 0; i < t.nodes.size(); ++i) {
    const rw_game::quad::QuadNode& n = t.nodes[i];
    if (n.size == 0 || !n.is_leaf()) continue;
    for (std::size_t k = 0; k < n.adjacent.size(); ++k) {
      const std::uint32_t a = n.adjacent[k];
      const rw_game::quad::QuadNode& m = t.nodes[a];
      bool listed = false;
      for (std::size_t j = 0; j < m.adjacent.size() && !listed; ++j) listed = m.adjacent[j] == i;
      if (m.size == 0 || !m.is_leaf() || !listed) FAIL() << "neighbours " << i << " <-> " << a;
    }
  }
  ASSERT_TRUE(rw_game::quad::QuadTree::from_nodes(t.nodes, t.freed, g.edge));
}

}  // namespace quadcheck
