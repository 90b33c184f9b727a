// Small synthetic maps and grids. Map documents are assembled from chunk
// payloads written byte by byte in the map's documented layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rw/game/map.hpp"
#include "rw/map/document.hpp"

namespace gridfix {

using rw_game::map::Cell;
using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 14>;

inline void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A tile entry with a group tile, a border variant and a step cost.
inline Entry tile_entry(std::uint8_t group, std::uint8_t border, std::uint8_t cost = 10, bool impassable = false) {
  Entry e{};
  e[6] = border;
  e[7] = group;
  e[10] = cost;
  e[12] = impassable ? 1 : 0;
  return e;
}

struct MapFixture {
  std::uint16_t edge = 0;
  Bytes tiles;                // edge * edge tile indices (shorter to cut the layer)
  std::vector<Entry> table;   // the tile table
  std::uint16_t table_version = 3;
  bool with_layer = true;
  bool with_table = true;
  std::vector<std::uint16_t> heights;  // edge * edge, or empty
  std::vector<Cell> closed;
  std::vector<Cell> flagged;
  struct Seed {
    Cell cell;
    std::uint16_t level;
  };
  std::vector<Seed> seeds;
  struct Patch {
    std::uint8_t flag;
    Cell cell;
  };
  std::vector<Patch> patches;

  // An edge x edge map of tile 1, whose entry groups as 1 with variant 1.
  static MapFixture open(std::uint16_t edge) {
    MapFixture f;
    f.edge = edge;
    f.tiles.assign(std::size_t{edge} * edge, 1);
    f.table = {Entry{}, tile_entry(1, 1)};
    return f;
  }
  std::uint8_t& tile(std::uint16_t x, std::uint16_t y) { return tiles[std::size_t{y} * edge + x]; }

  static rw_map::MapChunk chunk(std::uint32_t id, Bytes payload, std::uint16_t version = 1) {
    rw_map::MapChunk c;
    c.payload = std::move(payload);
    c.id = id;
    c.index = static_cast<std::uint16_t>(id >> 16);
    c.kind = static_cast<std::uint16_t>(id & 0xFFFF);
    c.version = version;
    return c;
  }

  std::vector<rw_map::MapChunk> chunks() const {
    std::vector<rw_map::MapChunk> out;
    if (with_layer) {
      Bytes p;
      put16(p, edge);
      p.push_back(0);
      p.insert(p.end(), tiles.begin(), tiles.end());
      out.push_back(chunk(0x02, std::move(p)));
    }
    if (with_table) {
      Bytes p;
      for (const Entry& e : table) p.insert(p.end(), e.begin(), e.end());
      out.push_back(chunk(0x03, std::move(p), table_version));
    }
    if (!heights.empty()) {
      for (std::uint16_t y = 0; y < edge; ++y) {
        Bytes p;
        for (std::uint16_t x = 0; x < edge; ++x) put16(p, heights[std::size_t{y} * edge + x]);
        out.push_back(chunk(rw_map::ids::slot_id(y), std::move(p)));
      }
    }
    const auto cell_list = [&](std::uint32_t id, const std::vector<Cell>& cells) {
      if (cells.empty()) return;
      Bytes p;
      for (Cell c : cells) {
        put16(p, c.x);
        put16(p, c.y);
      }
      out.push_back(chunk(id, std::move(p)));
    };
    cell_list(0x2A, closed);
    cell_list(0x38, flagged);
    if (!seeds.empty()) {
      Bytes p{static_cast<std::uint8_t>(seeds.size())};
      for (const Seed& s : seeds) {
        put16(p, s.cell.x);
        put16(p, s.cell.y);
        put16(p, s.level);
        p.push_back(0);
      }
      out.push_back(chunk(0x28, std::move(p)));
    }
    if (!patches.empty()) {
      Bytes p;
      put32(p, static_cast<std::uint32_t>(patches.size()));
      for (const Patch& q : patches) {
        p.push_back(q.flag);
        put16(p, q.cell.x);
        put16(p, q.cell.y);
      }
      out.push_back(chunk(0x3C, std::move(p)));
    }
    return out;
  }

  rw_map::MapDocument document() const {
    rw_map::MapDocument doc;
    doc.chunks = chunks();
    auto [views, notes] = rw_map::MapDocument::project(doc.chunks);
    doc.views = std::move(views);
    doc.notes = std::move(notes);
    return doc;
  }

  rw_game::map::MapGrid grid() const { return rw_game::map::MapGrid::from_map(document()).value(); }
};

// A flat grid with the listed cells closed, path bits and sectors computed.
inline rw_game::map::MapGrid walled(std::uint16_t edge, const std::vector<Cell>& walls) {
  auto g = rw_game::map::MapGrid::flat(edge);
  for (Cell c : walls) g.cells[std::size_t{c.y} * edge + c.x].flags |= rw_game::map::BLOCKED;
  g.recompute_path_bits();
  g.label_sectors();
  return g;
}

// A grid drawn as rows of text: '#' closed, anything else open.
inline rw_game::map::MapGrid drawn(const std::vector<std::string>& rows) {
  std::vector<Cell> walls;
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') walls.push_back(Cell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
  return walled(static_cast<std::uint16_t>(rows.size()), walls);
}

}  // namespace gridfix
