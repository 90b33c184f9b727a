#include "rw/game/map.hpp"

#include <algorithm>

#include "rw/core/text.hpp"

namespace rw_game::map {

namespace {

constexpr std::uint8_t kStraightAndDiagonal = 8;

struct Neighbour {
  std::size_t index;
  Cell cell;
};

constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// The neighbour of c in direction d (0..7) when it lies in the grid.
inline std::optional<Neighbour> neighbour(const MapGrid& g, Cell c, Direction d) noexcept {
  const int nx = c.x + kDx[d];
  const int ny = c.y + kDy[d];
  if (nx < 0 || ny < 0 || nx >= g.edge || ny >= g.edge) return std::nullopt;
  const std::size_t i = static_cast<std::size_t>(ny) * g.edge + static_cast<std::size_t>(nx);
  if (i >= g.cells.size()) return std::nullopt;
  return Neighbour{i, Cell{static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny)}};
}

Cell cell_at(std::size_t i, std::uint16_t edge) noexcept {
  return Cell{static_cast<std::uint16_t>(i % edge), static_cast<std::uint16_t>(i / edge)};
}

// Floods first in, first out from the cells queued, through path bits;
// `join` decides (and marks) whether a neighbour reached joins the queue.
template <class Join>
void flood_by_path_bits(const MapGrid& g, std::vector<std::size_t>& queue, Join&& join) {
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::size_t i = queue[head];
    const Cell c = cell_at(i, g.edge);
    for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
      if ((g.cells[i].path_bits & (1u << d)) == 0) continue;
      const auto n = neighbour(g, c, d);
      if (n && join(n->index)) queue.push_back(n->index);
    }
  }
}

std::uint16_t next_sector(std::uint16_t s) noexcept { return s >= kLastSector ? kLastSector : s + 1; }

}  // namespace

std::string MapError::display() const {
  switch (kind) {
    case Kind::NoTileLayer: return "the map has no tile layer (chunk 0x2)";
    case Kind::NoTileTable: return "the map has no tile table (chunk 3)";
    case Kind::EdgeTooLarge: return rw_core::cat("the map's edge of ", edge, " cells is above the limit of ", kMaxEdge);
  }
  return {};
}

rw_core::Error MapError::to_error() const {
  return rw_core::Error(kind == Kind::EdgeTooLarge ? rw_core::ErrorKind::Limit : rw_core::ErrorKind::Parse, display());
}

// ---- accessors ----------------------------------------------------------

TileEntry MapGrid::tile(std::uint8_t index) const noexcept { return index < tiles.size() ? tiles[index] : TileEntry{}; }

std::uint16_t MapGrid::flags(std::uint16_t x, std::uint16_t y) const noexcept {
  const auto i = index_of(x, y);
  return i ? cells[*i].flags : 0;
}

std::uint16_t MapGrid::sector(std::uint16_t x, std::uint16_t y) const noexcept {
  const auto i = index_of(x, y);
  return i ? cells[*i].sector : 0;
}

std::uint8_t MapGrid::cell_tile(std::uint16_t x, std::uint16_t y) const noexcept {
  const auto i = index_of(x, y);
  return i ? cells[*i].tile : 0;
}

std::uint16_t MapGrid::height(std::uint16_t x, std::uint16_t y) const noexcept {
  if (x >= edge || y >= edge) return 0;
  const std::size_t i = std::size_t{y} * edge + x;
  return i < heights.size() ? heights[i] : 0;
}

bool MapGrid::tile_impassable(std::uint8_t t) const noexcept {
  return t < tiles.size() && (tiles[t][kTileImpassable] & 1) != 0;
}

std::uint8_t MapGrid::step_cost(std::uint8_t t) const noexcept { return t < tiles.size() ? tiles[t][kTileStepCost] : 0; }

bool MapGrid::open_at(std::size_t i) const noexcept {
  const CellState& c = cells[i];
  return (c.flags & BLOCKED) == 0 && c.tile != 0 && !tile_impassable(c.tile);
}

bool MapGrid::passable(std::uint16_t x, std::uint16_t y) const noexcept {
  const auto i = index_of(x, y);
  return i && open_at(*i);
}

bool MapGrid::set_dynamic(std::uint16_t x, std::uint16_t y, std::uint16_t f, std::uint16_t s, std::uint8_t bits) {
  const auto i = index_of(x, y);
  if (!i) return false;
  cells[*i].flags = f;
  cells[*i].sector = s;
  cells[*i].path_bits = bits;
  return true;
}

// ---- connectivity -------------------------------------------------------

std::uint8_t MapGrid::path_bits_of(std::uint16_t x, std::uint16_t y) const noexcept {
  const auto i = index_of(x, y);
  if (!i || !open_at(*i)) return 0;
  std::uint8_t bits = 0;
  for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
    const auto n = neighbour(*this, Cell{x, y}, d);
    if (n && open_at(n->index)) bits = static_cast<std::uint8_t>(bits | (1u << d));
  }
  return bits;
}

void MapGrid::recompute_path_bits() {
  std::vector<std::uint8_t> open(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) open[i] = open_at(i) ? 1 : 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::uint8_t bits = 0;
    if (open[i] != 0) {
      const Cell c = cell_at(i, edge);
      for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
        const auto n = neighbour(*this, c, d);
        if (n && open[n->index] != 0) bits = static_cast<std::uint8_t>(bits | (1u << d));
      }
    }
    cells[i].path_bits = bits;
  }
}

void MapGrid::label_sectors() {
  for (CellState& c : cells) c.sector = 0;
  std::uint16_t label = 1;
  std::vector<std::size_t> queue;
  for (std::size_t start = 0; start < cells.size(); ++start) {
    if (cells[start].sector != 0 || cells[start].path_bits == 0 || cells[start].tile == 0) continue;
    cells[start].sector = label;
    queue.assign(1, start);
    flood_by_path_bits(*this, queue, [&](std::size_t i) {
      if (cells[i].sector != 0) return false;
      cells[i].sector = label;
      return true;
    });
    label = next_sector(label);
  }
}

std::optional<CellRect> MapGrid::refresh_region_changed(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                                                        std::uint16_t y1) {
  // (Every constructor gives the grid edge x edge cells.)
  if (edge == 0 || cells.size() < std::size_t{edge} * edge) return std::nullopt;
  const Cell low{static_cast<std::uint16_t>(x0 == 0 ? 0 : x0 - 1), static_cast<std::uint16_t>(y0 == 0 ? 0 : y0 - 1)};
  const auto grow = [&](std::uint16_t v) {
    const std::uint32_t up = std::min<std::uint32_t>(std::uint32_t{v} + 1, 0xFFFF);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(up, edge - 1u));
  };
  const Cell high{grow(x1), grow(y1)};
  if (high.x < low.x || high.y < low.y) return std::nullopt;

  // The path bits every cell of the rectangle had before the change, row by row.
  std::vector<std::uint8_t> before;
  before.reserve(std::size_t{high.x - low.x + 1u} * (high.y - low.y + 1u));
  bool changed = false;
  for (std::uint32_t y = low.y; y <= high.y; ++y) {
    for (std::uint32_t x = low.x; x <= high.x; ++x) {
      const std::size_t i = y * std::size_t{edge} + x;
      before.push_back(cells[i].path_bits);
      const std::uint8_t bits = path_bits_of(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      if (bits != cells[i].path_bits) {
        cells[i].path_bits = bits;
        changed = true;
      }
    }
  }
  if (changed) return relabel_around(low, high, before);
  // No connection changed, but a cell may have opened among closed ones
  // with the sector it had when it closed.
  Cell box_low{0xFFFF, 0xFFFF};
  Cell box_high{0, 0};
  if (!separate_cut_off(low, high, box_low, box_high)) return std::nullopt;
  return CellRect{low, high};
}

namespace {

// Marks of the connectivity search, kept between calls on this thread so a
// repair costs what it visits, not the size of the grid. A cell belongs to
// group g of the running search when its mark is `base + g`.
struct SearchMarks {
  std::vector<std::uint32_t> mark;
  std::uint32_t next = 1;

  // Fresh mark values for `groups` groups on a grid of `count` cells; answers
  // the first of them.
  std::uint32_t begin(std::size_t count, std::uint32_t groups) {
    if (mark.size() != count || next > 0xFFFFFFFFu - groups) {
      mark.assign(count, 0);
      next = 1;
    }
    const std::uint32_t base = next;
    next += groups;
    return base;
  }
};
thread_local SearchMarks tls_marks;

std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t k) {
  while (parent[k] != k) {
    parent[k] = parent[parent[k]];
    k = parent[k];
  }
  return k;
}

// The smallest label from 1 that no open cell holds by `used` (counts per
// label), now held; 0 once none below 0xfffe is left.
std::uint16_t fresh_label(std::vector<std::uint32_t>& used) {
  std::size_t label = 1;
  while (label < used.size() && used[label] != 0) ++label;
  if (label >= 0xFFFE) label = 0;
  if (label >= used.size()) used.resize(label + 1, 0);
  ++used[label];
  return static_cast<std::uint16_t>(label);
}

}  // namespace

bool MapGrid::separate_cut_off(Cell low, Cell high, Cell& box_low, Cell& box_high) {
  bool any = false;
  std::optional<std::vector<std::uint32_t>> held;
  for (std::uint32_t y = low.y; y <= high.y; ++y) {
    for (std::uint32_t x = low.x; x <= high.x; ++x) {
      const std::size_t i = y * std::size_t{edge} + x;
      if (cells[i].path_bits != 0 || cells[i].sector == 0 || !open_at(i)) continue;
      if (!held) held = open_sector_counts();
      std::uint32_t& n = (*held)[cells[i].sector];  // counts the cell itself
      if (n <= 1) continue;
      --n;
      cells[i].sector = fresh_label(*held);
      any = true;
      box_low = Cell{std::min<std::uint16_t>(box_low.x, static_cast<std::uint16_t>(x)),
                     std::min<std::uint16_t>(box_low.y, static_cast<std::uint16_t>(y))};
      box_high = Cell{std::max<std::uint16_t>(box_high.x, static_cast<std::uint16_t>(x)),
                      std::max<std::uint16_t>(box_high.y, static_cast<std::uint16_t>(y))};
    }
  }
  return any;
}

std::vector<std::uint32_t> MapGrid::open_sector_counts() const {
  std::vector<std::uint32_t> counts;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].path_bits == 0 && !open_at(i)) continue;
    const std::uint16_t s = cells[i].sector;
    if (s >= counts.size()) counts.resize(std::size_t{s} + 1, 0);
    ++counts[s];
  }
  return counts;
}

// Repairs the sectors of every region that has a cell in the rectangle, whose
// path bits have just been recomputed (`before` holds the old ones).
//
// The regions are numbered as a scan of the rectangle meets them: each takes
// the smallest label, not yet taken in this repair, that one of its cells
// connected before the change carried; failing that, the smallest label no
// open cell holds. A split keeps its label in the part met first; a join
// takes the smallest of the joined labels. Cells that had no path bits before
// bring no label: a closed cell keeps the sector it had when it closed, and
// reopening it must not hand that stale number to a region while another
// region still holds it. Every region's label then comes from the cells of
// one former region, or is new, so no two regions share a label.
//
// The work stays near the change: the regions meeting the rectangle are told
// apart by flooding them side by side from the rectangle, one cell each in
// turn, until all but one have either met another or run out; only cells
// whose label changes are visited again.
CellRect MapGrid::relabel_around(Cell low, Cell high, const std::vector<std::uint8_t>& before) {
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  const std::size_t width = std::size_t{high.x} - low.x + 1;
  const std::size_t count = before.size();
  const auto cell_index = [&](std::size_t k) {
    return (low.y + k / width) * std::size_t{edge} + low.x + k % width;
  };
  const auto in_rect = [&](Cell c) { return c.x >= low.x && c.x <= high.x && c.y >= low.y && c.y <= high.y; };
  const auto rect_offset = [&](Cell c) { return static_cast<std::size_t>(c.y - low.y) * width + (c.x - low.x); };

  // Cells of the rectangle that connect, joined where they meet inside it.
  std::vector<std::uint32_t> parent(count);
  for (std::size_t k = 0; k < count; ++k) parent[k] = static_cast<std::uint32_t>(k);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = cell_index(k);
    const Cell c = cell_at(i, edge);
    for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
      if ((cells[i].path_bits & (1u << d)) == 0) continue;
      const auto n = neighbour(*this, c, d);
      if (!n || !in_rect(n->cell)) continue;
      const std::uint32_t a = find_root(parent, static_cast<std::uint32_t>(k));
      const std::uint32_t b = find_root(parent, static_cast<std::uint32_t>(rect_offset(n->cell)));
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<std::uint32_t> group(count, kNone);  // per connected cell of the rectangle
  std::vector<std::uint32_t> group_of_root(count, kNone);
  std::uint32_t groups = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (cells[cell_index(k)].path_bits == 0) continue;
    std::uint32_t& g = group_of_root[find_root(parent, static_cast<std::uint32_t>(k))];
    if (g == kNone) g = groups++;
    group[k] = g;
  }

  // Groups that are one region outside the rectangle are found by flooding
  // from all of them in turn until at most one is left that has neither met
  // another nor run out of cells.
  std::vector<std::uint32_t> merged(groups);
  for (std::uint32_t g = 0; g < groups; ++g) merged[g] = g;
  if (groups > 1) {
    struct Flood {
      std::vector<std::size_t> queue;
      std::size_t head = 0;
      bool done = false;
    };
    std::vector<Flood> floods(groups);
    std::vector<std::uint32_t>& mark = tls_marks.mark;
    const std::uint32_t base = tls_marks.begin(cells.size(), groups);
    for (std::size_t k = 0; k < count; ++k) {
      if (group[k] == kNone) continue;
      mark[cell_index(k)] = base + group[k];
      floods[group[k]].queue.push_back(cell_index(k));
    }
    std::uint32_t active = groups;
    while (active > 1) {
      for (std::uint32_t g = 0; g < groups && active > 1; ++g) {
        Flood& f = floods[g];
        if (merged[g] != g || f.done) continue;
        if (f.head == f.queue.size()) {
          f.done = true;
          --active;
          continue;
        }
        const std::size_t i = f.queue[f.head++];
        const Cell c = cell_at(i, edge);
        for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
          if ((cells[i].path_bits & (1u << d)) == 0) continue;
          const auto n = neighbour(*this, c, d);
          if (!n) continue;
          std::uint32_t& m = mark[n->index];
          if (m < base || m - base >= groups) {
            m = base + g;
            f.queue.push_back(n->index);
            continue;
          }
          const std::uint32_t other = find_root(merged, m - base);
          if (other == g) continue;
          Flood& o = floods[other];
          f.queue.insert(f.queue.end(), o.queue.begin() + static_cast<std::ptrdiff_t>(o.head), o.queue.end());
          if (!o.done) --active;
          o = Flood{};
          merged[other] = g;
        }
      }
    }
  }

  // Each region's connected cells in the rectangle, regions in scan order.
  std::vector<std::vector<std::size_t>> regions;
  std::vector<std::uint32_t> region_of(groups, kNone);
  for (std::size_t k = 0; k < count; ++k) {
    if (group[k] == kNone) continue;
    std::uint32_t& r = region_of[find_root(merged, group[k])];
    if (r == kNone) {
      r = static_cast<std::uint32_t>(regions.size());
      regions.emplace_back();
    }
    regions[r].push_back(k);
  }

  std::vector<bool> claimed(0x10000, false);
  std::optional<std::vector<std::uint32_t>> in_use;
  std::vector<std::uint16_t> labels;
  labels.reserve(regions.size());
  for (const auto& region : regions) {
    std::uint32_t label = 0x10000;
    for (std::size_t k : region) {
      const std::uint16_t s = cells[cell_index(k)].sector;
      if (before[k] != 0 && s != 0 && !claimed[s] && s < label) label = s;
    }
    if (label == 0x10000) {
      if (!in_use) in_use = open_sector_counts();
      label = fresh_label(*in_use);
    }
    claimed[label] = true;
    labels.push_back(static_cast<std::uint16_t>(label));
  }

  bool any = false;
  Cell box_low{0xFFFF, 0xFFFF};
  Cell box_high{0, 0};
  const auto relabel = [&](std::size_t i, std::uint16_t label) {
    cells[i].sector = label;
    const Cell c = cell_at(i, edge);
    any = true;
    box_low = Cell{std::min(box_low.x, c.x), std::min(box_low.y, c.y)};
    box_high = Cell{std::max(box_high.x, c.x), std::max(box_high.y, c.y)};
  };
  // Every cell of a region whose label differs is reached from the rectangle
  // through cells whose label differs too: each part of a former region that
  // the region took in, and every cell that newly connects, has a cell in it.
  std::vector<std::size_t> queue;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const std::uint16_t label = labels[r];
    queue.clear();
    for (std::size_t k : regions[r]) {
      const std::size_t i = cell_index(k);
      if (cells[i].sector == label) continue;
      relabel(i, label);
      queue.push_back(i);
    }
    flood_by_path_bits(*this, queue, [&](std::size_t i) {
      if (cells[i].sector == label) return false;
      relabel(i, label);
      return true;
    });
  }

  if (separate_cut_off(low, high, box_low, box_high)) any = true;
  if (!any) return {low, high};
  return {Cell{std::min(low.x, box_low.x), std::min(low.y, box_low.y)},
          Cell{std::max(high.x, box_high.x), std::max(high.y, box_high.y)}};
}

void MapGrid::finish_splits(const std::vector<bool>& reachable) {
  std::uint16_t e = 0;
  for (const CellState& c : cells) e = std::max(e, c.sector);
  std::vector<std::size_t> collected;
  for (std::size_t i = 0; i < cells.size() && i < reachable.size(); ++i) {
    if (!reachable[i]) continue;
    CellState& c = cells[i];
    if ((c.flags & BLOCKED) != 0) {
      for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
        const auto n = neighbour(*this, cell_at(i, edge), d);
        if (n && !(n->index < reachable.size() && reachable[n->index])) collected.push_back(n->index);
      }
    } else if (c.sector == 0 && c.tile != 0 && !tile_impassable(c.tile)) {
      e = next_sector(e);
      c.sector = e;
    }
  }
  for (std::size_t i : collected) cells[i].flags = static_cast<std::uint16_t>(cells[i].flags & ~TERRAIN_CLOSED);
}

// ---- terrain costs ------------------------------------------------------

void MapGrid::apply_terrain_costs(const GroundTable& ground) {
  const auto lookup = [&](std::uint32_t key) -> std::pair<std::uint8_t, std::uint8_t> {
    const auto it = ground.find(static_cast<std::uint16_t>(key));
    return key <= 0xFFFF && it != ground.end() ? it->second : std::pair<std::uint8_t, std::uint8_t>{0, 0};
  };
  for (std::size_t i = 0; i < tiles.size() && i < kTileCount; ++i) {
    const std::size_t o = i < 224 ? i : i - 223;
    const TileEntry base = o < tiles.size() ? tiles[o] : TileEntry{};
    const std::uint8_t u = base[0];
    const std::uint8_t t = base[2];
    const auto [f, e] = lookup(static_cast<std::uint32_t>(o));
    TileEntry& entry = tiles[i];
    std::uint32_t cost = 0;
    std::uint8_t flags = 0;
    bool apply = false;
    if (entry[4] == 0) {
      cost = f;
      flags = e;
      apply = true;
    } else {
      const auto [v, bits] = lookup(u);
      const std::uint32_t w = e != 0 ? entry[3] : 0;
      std::uint32_t h = w + (bits != 0 ? entry[4] : 0);
      if (entry[5] == 0) {
        cost = (std::uint32_t{f} + v) / 2;
        flags = static_cast<std::uint8_t>(e | bits);
      } else {
        const auto [p, q] = lookup(t);
        if (q != 0) {
          h += entry[5];
          flags = static_cast<std::uint8_t>(e | bits | q);
        } else {
          flags = static_cast<std::uint8_t>(e | bits);
        }
        cost = (std::uint32_t{f} + v + p) / 3;
      }
      apply = h >= 127;
    }
    entry[kTileStepCost] = static_cast<std::uint8_t>(cost);
    if (apply) entry[kTileTerrainFlags] = static_cast<std::uint8_t>(entry[kTileTerrainFlags] | flags);
  }
}

// ---- construction -------------------------------------------------------

MapGrid MapGrid::flat(std::uint16_t edge) {
  MapGrid g;
  g.edge = edge;
  const std::size_t n = std::size_t{edge} * edge;
  g.cells.assign(n, CellState{0, 0, 0, 1});
  g.heights.assign(n, 0);
  TileEntry entry{};
  entry[kTileBorderVariant] = 1;
  entry[kTileGroup] = 1;
  entry[kTileStepCost] = 10;
  g.tiles.assign(kTileCount, entry);
  g.recompute_path_bits();
  g.label_sectors();
  return g;
}

rw_map::Expected<MapGrid, MapError> MapGrid::from_map(const rw_map::MapDocument& document) {
  return from_map_with(document, nullptr);
}

namespace {

// Group value of a cell: the group tile of its current tile (0 past the table).
std::uint8_t group_of(const MapGrid& g, const CellState& c) noexcept { return g.tile(c.tile)[kTileGroup]; }

void mark_borders(MapGrid& g) {
  std::vector<std::size_t> band;
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    const std::uint8_t own = group_of(g, g.cells[i]);
    for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
      const auto n = neighbour(g, cell_at(i, g.edge), d);
      if (n && group_of(g, g.cells[n->index]) != own) {
        band.push_back(i);
        break;
      }
    }
  }
  for (std::size_t i : band) g.cells[i].flags |= BORDER;
  band.clear();
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    if ((g.cells[i].flags & (BORDER | BORDER_NEAR)) != 0) continue;
    const std::uint8_t own = group_of(g, g.cells[i]);
    for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
      const auto n = neighbour(g, cell_at(i, g.edge), d);
      if (n && (g.cells[n->index].flags & BORDER) != 0 && group_of(g, g.cells[n->index]) == own) {
        band.push_back(i);
        break;
      }
    }
  }
  for (std::size_t i : band) g.cells[i].flags |= BORDER_NEAR;
  for (CellState& c : g.cells)
    if ((c.flags & (BORDER | BORDER_NEAR)) != 0) c.tile = g.tile(c.tile)[kTileBorderVariant];
}

void flood_water(MapGrid& g, const std::vector<rw_map::RegionSeed>& seeds) {
  const std::uint32_t limit = g.edge < 5 ? 0 : g.edge - 5u;
  const auto in_band = [&](Cell c) { return c.x >= 5 && c.x <= limit && c.y >= 5 && c.y <= limit; };
  std::vector<std::uint32_t> joined(g.cells.size(), 0);  // body number + 1 of the flood that took it
  std::vector<std::size_t> flood;
  std::vector<std::size_t> shore;
  std::uint32_t body = 0;
  for (const rw_map::RegionSeed& seed : seeds) {
    ++body;
    const Cell s{seed.word0, seed.word1};
    const std::uint32_t threshold = std::uint32_t{g.height(s.x, s.y)} + seed.word2;
    flood.clear();
    if (const auto si = g.index_of(s.x, s.y)) {
      joined[*si] = body;
      flood.push_back(*si);
    }
    for (std::size_t head = 0; head < flood.size(); ++head) {
      const Cell c = cell_at(flood[head], g.edge);
      for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
        const auto n = neighbour(g, c, d);
        if (!n || !in_band(n->cell) || joined[n->index] == body || g.heights[n->index] >= threshold) continue;
        joined[n->index] = body;
        flood.push_back(n->index);
      }
    }
    bool dropped = false;
    for (std::size_t i : flood) {
      const CellState& c = g.cells[i];
      if (!in_band(cell_at(i, g.edge)) || (c.flags & (SHORE | WATER | BUILDING_FIELD | OBJECT_ANCHOR)) != 0 ||
          c.tile == 0 || ((c.flags & SHALLOW_ONLY) != 0 && std::uint32_t{g.heights[i]} + 50 < threshold)) {
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    shore.clear();
    for (std::size_t i : flood) {
      for (Direction d = 0; d < kStraightAndDiagonal; ++d) {
        const auto n = neighbour(g, cell_at(i, g.edge), d);
        if (n && in_band(n->cell) && g.heights[n->index] >= threshold) shore.push_back(n->index);
      }
    }
    for (std::size_t i : flood) {
      g.cells[i].flags |= WATER;
      if (std::uint32_t{g.heights[i]} + 50 < threshold) g.cells[i].flags |= BLOCKED;
    }
    for (std::size_t i : shore) g.cells[i].flags |= SHORE;
  }
}

}  // namespace

rw_map::Expected<MapGrid, MapError> MapGrid::from_map_with(const rw_map::MapDocument& document,
                                                          const FootprintCatalog* footprints) {
  const auto& layer = document.views.tile_layer;
  if (!layer) return rw_map::unexpected(MapError{MapError::Kind::NoTileLayer, 0});
  if (layer->side > kMaxEdge) return rw_map::unexpected(MapError{MapError::Kind::EdgeTooLarge, layer->side});
  const std::size_t count = std::size_t{layer->side} * layer->side;
  // A layer must hold every cell it declares.
  if (layer->tiles.size() < count) return rw_map::unexpected(MapError{MapError::Kind::NoTileLayer, 0});
  const auto table = document.chunks_with(rw_map::ids::kGround);
  if (table.empty()) return rw_map::unexpected(MapError{MapError::Kind::NoTileTable, 0});

  MapGrid g;
  g.edge = layer->side;
  g.cells.resize(count);
  for (std::size_t i = 0; i < count; ++i) g.cells[i].tile = layer->tiles[i];
  auto heights = document.height_field();
  if (heights && heights->size() == count) {
    g.heights = std::move(*heights);
  } else {
    g.heights.assign(count, 0);
  }

  const rw_map::MapChunk& ground = *table.front();
  g.tiles.assign(kTileCount, TileEntry{});
  for (std::size_t i = 0; i < kTileCount; ++i) {
    if (ground.payload.size() < 14 * i + 14) break;
    std::copy_n(ground.payload.begin() + static_cast<std::ptrdiff_t>(14 * i), 14, g.tiles[i].begin());
    if (ground.version < 3) g.tiles[i][kTileImpassable] &= 0xFE;
  }

  for (const rw_map::FlaggedCell& c : document.views.bridge_cells)
    if (const auto i = g.index_of(c.low, c.high)) g.cells[*i].flags |= MAP_CLOSED;
  for (const rw_map::FlaggedCell& c : document.views.flagged_cells)
    if (const auto i = g.index_of(c.low, c.high)) g.cells[*i].flags |= FLAGGED;

  for (CellState& c : g.cells) {
    c.tile = g.tile(c.tile)[kTileGroup];
    c.flags = static_cast<std::uint16_t>(c.flags & ~(BORDER | BORDER_NEAR));
  }
  mark_borders(g);

  for (std::size_t i = 0; i < count; ++i) {
    const Cell c = cell_at(i, g.edge);
    if ((g.cells[i].flags & MAP_CLOSED) != 0 && c.x >= 2 && c.y >= 2 && c.x + 3u <= g.edge && c.y + 3u <= g.edge)
      g.cells[i].flags |= BLOCKED;
  }
  flood_water(g, document.views.region_seeds);

  g.recompute_path_bits();
  g.label_sectors();
  std::vector<bool> reachable(count);
  for (std::size_t i = 0; i < count; ++i) {
    reachable[i] = g.cells[i].sector != 0;
    if (!reachable[i]) g.cells[i].flags |= TERRAIN_CLOSED;
  }

  if (footprints != nullptr) footprint::place_from_map(g, document, *footprints);

  for (const rw_map::CellPatch& p : document.views.cell_patches) {
    const auto i = g.index_of(p.x, p.y);
    if (!i) continue;
    if ((p.value & 1) != 0) g.cells[*i].flags |= BLOCKED;
    if ((p.value & 2) != 0) g.cells[*i].flags |= FLAGGED;
  }
  g.recompute_path_bits();
  g.label_sectors();
  g.finish_splits(reachable);
  return g;
}

}  // namespace rw_game::map
