// Feeds arbitrary saved quad-tree nodes to the checks; a tree they accept
// must then survive lookups, route searches and updates without hanging.
//
// Input: edge selector byte, node count byte, then per node: four u16
// children, u16 parent, u16 size, u16 cx, u16 cy, u16 value, a neighbour
// count byte and that many u16 neighbours; then a freed count byte and
// (u16 index, u16 reusable_at) pairs.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rw/game/map.hpp"
#include "rw/game/quad.hpp"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::optional<std::uint16_t> u16() {
    if (size - at < 2) return std::nullopt;
    const auto v = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    return v;
  }
  std::optional<std::uint8_t> u8() {
    if (at >= size) return std::nullopt;
    return data[at++];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rw_game::quad;
  Input in{data, size};
  const auto selector = in.u8();
  const auto count = in.u8();
  if (!selector || !count) return 0;
  constexpr std::uint16_t kEdges[] = {16, 32, 64, 100};
  const std::uint16_t edge = kEdges[*selector % 4];
  std::vector<QuadNode> nodes;
  for (std::size_t i = 0; i < *count; ++i) {
    QuadNode n;
    for (auto& c : n.children) {
      const auto v = in.u16();
      if (!v) return 0;
      c = *v;
    }
    const auto parent = in.u16(), sz = in.u16(), cx = in.u16(), cy = in.u16(), value = in.u16();
    const auto adjacent = in.u8();
    if (!parent || !sz || !cx || !cy || !value || !adjacent) return 0;
    n.parent = *parent;
    n.size = *sz;
    n.cx = *cx;
    n.cy = *cy;
    n.value = *value;
    for (std::size_t a = 0; a < *adjacent; ++a) {
      const auto v = in.u16();
      if (!v) return 0;
      n.adjacent.push(*v);
    }
    nodes.push_back(std::move(n));
  }
  std::vector<FreedNode> freed;
  if (const auto freed_count = in.u8()) {
    for (std::size_t i = 0; i < *freed_count; ++i) {
      const auto index = in.u16(), at = in.u16();
      if (!index || !at) return 0;
      freed.push_back({*index, *at});
    }
  }
  auto tree = QuadTree::from_nodes(std::move(nodes), std::move(freed), edge);
  if (!tree) return 0;
  auto grid = rw_game::map::MapGrid::flat(edge);
  for (std::uint16_t y = 0; y < edge; y += 3) (void)tree->leaf_at(static_cast<std::uint16_t>(y / 2), y);
  (void)tree->route({1, 1}, {static_cast<std::uint16_t>(edge - 2), static_cast<std::uint16_t>(edge - 2)});
  grid.cells[grid.cells.size() / 3].flags |= rw_game::map::BLOCKED;
  (void)grid.refresh_region_changed(0, 0, static_cast<std::uint16_t>(edge - 1), static_cast<std::uint16_t>(edge - 1));
  UniformCache cache;
  tree->update(grid, 0, 0, static_cast<std::uint16_t>(edge - 1), static_cast<std::uint16_t>(edge - 1), cache, 700);
  tree->collapse(0, 1, 1400);
  (void)tree->route({1, 1}, {static_cast<std::uint16_t>(edge - 2), 1});
  return 0;
}
