// Builds a walk grid from arbitrary map bytes, then exercises the sector
// repair, a path search and the quad tree on what came out.
#include <cstddef>
#include <cstdint>

#include "rw/game/map.hpp"
#include "rw/game/path.hpp"
#include "rw/game/quad.hpp"
#include "rw/map/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = rw_map::MapDocument::parse(rw_map::ByteSpan(data, size));
  if (!doc) return 0;
  auto grid = rw_game::map::MapGrid::from_map(*doc);
  if (!grid) return 0;
  rw_game::map::MapGrid& g = *grid;
  if (g.edge == 0 || g.edge > 256) return 0;
  const std::uint16_t last = static_cast<std::uint16_t>(g.edge - 1);
  g.cells[g.cells.size() / 2].flags ^= rw_game::map::BLOCKED;
  (void)g.refresh_region_changed(static_cast<std::uint16_t>(last / 2), 0, last, last);
  {
    rw_game::path::Search search(g);
    (void)search.run({1, 1}, {last, last});
  }
  rw_game::quad::UniformCache cache;
  auto tree = rw_game::quad::QuadTree::build_with(g, cache);
  (void)tree.route({1, 1}, {last, last});
  return 0;
}
