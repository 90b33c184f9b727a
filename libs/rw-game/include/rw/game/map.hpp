// The walk grid of one map: which cells can be walked, how they connect
// (path bits and sectors), what entering a cell costs, how high the ground
// is and what stands on it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/core/error.hpp"
#include "rw/game/sync_fwd.hpp"
#include "rw/map/document.hpp"
#include "rw/map/expected.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game {

// The footprint catalogue of map objects and buildings (footprint module).
class FootprintCatalog;

namespace map {

using rw_view::vocab::Cell;
using rw_view::vocab::Direction;

// Flag bits of CellState::flags.
inline constexpr std::uint16_t BUILDING_ANCHOR = 0x0001;
inline constexpr std::uint16_t BUILDING_FIELD = 0x0002;
inline constexpr std::uint16_t BLOCKED = 0x0004;
inline constexpr std::uint16_t FLAGGED = 0x0008;
inline constexpr std::uint16_t SHALLOW_ONLY = 0x0010;  // no writer; limits flooding
inline constexpr std::uint16_t OBJECT_ANCHOR = 0x0020;
inline constexpr std::uint16_t WATER = 0x0040;
inline constexpr std::uint16_t TERRAIN_CLOSED = 0x0080;
inline constexpr std::uint16_t WORK_MARK = 0x0100;
inline constexpr std::uint16_t BORDER = 0x0200;
inline constexpr std::uint16_t BORDER_NEAR = 0x0400;
inline constexpr std::uint16_t SHORE = 0x0800;
inline constexpr std::uint16_t MAP_CLOSED = 0x1000;
inline constexpr std::uint16_t SHADOW = 0x2000;

// Sector labels run 1..kLastSector; later sectors share the last label.
inline constexpr std::uint16_t kLastSector = 0xFFFD;
// The largest map edge a grid is built for (the fog raster's limit).
inline constexpr std::uint16_t kMaxEdge = 4096;
inline constexpr std::size_t kTileCount = 255;

struct CellState {
  std::uint16_t flags = 0;
  std::uint16_t sector = 0;  // 0: none
  std::uint8_t path_bits = 0;
  std::uint8_t tile = 0;  // 0: the void tile
  bool operator==(const CellState&) const = default;
};
static_assert(sizeof(CellState) == 6);

// 14 bytes copied from the map's tile table. Byte 6: border variant tile;
// 7: group tile; 10: step cost; 11: terrain flags; 12 bit 0: impassable.
using TileEntry = std::array<std::uint8_t, 14>;
inline constexpr std::size_t kTileBorderVariant = 6;
inline constexpr std::size_t kTileGroup = 7;
inline constexpr std::size_t kTileStepCost = 10;
inline constexpr std::size_t kTileTerrainFlags = 11;
inline constexpr std::size_t kTileImpassable = 12;

struct MapError {
  enum class Kind { NoTileLayer, NoTileTable, EdgeTooLarge };
  Kind kind = Kind::NoTileLayer;
  std::uint32_t edge = 0;  // EdgeTooLarge: the map's edge

  std::string display() const;
  rw_core::Error to_error() const;  // Limit for EdgeTooLarge, Parse otherwise
  bool operator==(const MapError&) const = default;
};

// Ground cost table: ground id -> (block value, cultivation flags).
using GroundTable = std::map<std::uint16_t, std::pair<std::uint8_t, std::uint8_t>>;

// An inclusive cell rectangle (minimum corner, maximum corner).
using CellRect = std::pair<Cell, Cell>;

class MapGrid {
 public:
  std::vector<CellState> cells;        // edge x edge, row by row
  std::vector<std::uint16_t> heights;  // one per cell
  std::vector<TileEntry> tiles;        // 255 entries
  std::map<Cell, std::uint16_t> blockers;
  std::uint16_t edge = 0;

  static rw_map::Expected<MapGrid, MapError> from_map_with(const rw_map::MapDocument& document,
                                                          const FootprintCatalog* footprints);
  static rw_map::Expected<MapGrid, MapError> from_map(const rw_map::MapDocument& document);
  static MapGrid flat(std::uint16_t edge);

  // The entry, or all zero past the table.
  TileEntry tile(std::uint8_t index) const noexcept;
  // Index of (x, y) when it lies in the grid.
  std::optional<std::size_t> index_of(std::uint16_t x, std::uint16_t y) const noexcept {
    if (x >= edge || y >= edge) return std::nullopt;
    const std::size_t i = std::size_t{y} * edge + x;
    if (i >= cells.size()) return std::nullopt;
    return i;
  }
  bool contains(std::uint16_t x, std::uint16_t y) const noexcept { return index_of(x, y).has_value(); }
  std::uint16_t flags(std::uint16_t x, std::uint16_t y) const noexcept;
  std::uint16_t sector(std::uint16_t x, std::uint16_t y) const noexcept;
  std::uint8_t cell_tile(std::uint16_t x, std::uint16_t y) const noexcept;
  std::uint16_t height(std::uint16_t x, std::uint16_t y) const noexcept;
  bool passable(std::uint16_t x, std::uint16_t y) const noexcept;
  // Whether the cell's tile entry marks it impassable (never for tile 255).
  bool tile_impassable(std::uint8_t tile) const noexcept;
  // Step cost of entering a cell of this tile (0 past the table).
  std::uint8_t step_cost(std::uint8_t tile) const noexcept;

  bool set_dynamic(std::uint16_t x, std::uint16_t y, std::uint16_t flags, std::uint16_t sector, std::uint8_t path_bits);
  void recompute_path_bits();
  void label_sectors();
  // After cells of the inclusive rectangle changed BLOCKED or tile: repairs
  // path bits around it and the sectors of the regions touching it; nothing
  // when no path bit changed, else the rectangle of every cell whose path
  // bits or sector may have changed. Afterwards every region of connected
  // cells has a sector no other open cell holds; a cell closed by the change
  // keeps its old value (test BLOCKED and passable before trusting it).
  std::optional<CellRect> refresh_region_changed(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                                                 std::uint16_t y1);
  void apply_terrain_costs(const GroundTable& ground);

  // Gives isolated open cells their own sectors and reopens the terrain
  // edges next to stamped footprints; `reachable` holds, per cell, whether
  // it had a sector before stamping.
  void finish_splits(const std::vector<bool>& reachable);

 private:
  bool open_at(std::size_t index) const noexcept;
  std::uint8_t path_bits_of(std::uint16_t x, std::uint16_t y) const noexcept;
  CellRect relabel_around(Cell low, Cell high, const std::vector<std::uint8_t>& before);
  // Gives each open cell of the rectangle that has no path bits a sector of
  // its own when another open cell holds its sector; widens the box over
  // every cell changed and tells whether there was one.
  bool separate_cut_off(Cell low, Cell high, Cell& box_low, Cell& box_high);
  // How many open cells hold each sector label.
  std::vector<std::uint32_t> open_sector_counts() const;
};

// Feeds the walk grid into a sync hasher.
void sync_hash(const MapGrid& grid, world::sync::SyncHasher& h);

}  // namespace map

namespace footprint {
// Stamps the document's map objects and buildings into the grid; supplied by
// the footprint module together with the catalogue.
void place_from_map(map::MapGrid& grid, const rw_map::MapDocument& document, const FootprintCatalog& catalog);
}  // namespace footprint

}  // namespace rw_game
