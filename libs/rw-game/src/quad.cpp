#include "rw/game/quad.hpp"

#include <algorithm>
#include <deque>

namespace rw_game::quad {

namespace {

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) noexcept {
  return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

// Floor division of a signed value by a positive divisor.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

bool open_cell(const map::MapGrid& g, std::int32_t x, std::int32_t y) noexcept {
  return x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF &&
         g.passable(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

// The sector of a cell in the grid, or nothing outside it.
std::optional<std::uint16_t> sector_at(const map::MapGrid& g, std::int32_t x, std::int32_t y) noexcept {
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return std::nullopt;
  const auto i = g.index_of(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (!i) return std::nullopt;
  return g.cells[*i].sector;
}

}  // namespace

// ---- neighbour lists ----------------------------------------------------

void Adjacent::push(std::uint32_t index) {
  if (count_ < kInline) {
    inline_[count_++] = index;
  } else {
    overflow_.push_back(index);
  }
}

void Adjacent::remove(std::uint32_t index) {
  const std::size_t n = size();
  std::size_t at = 0;
  while (at < n && (*this)[at] != index) ++at;
  if (at == n) return;
  if (at < kInline) {
    for (std::size_t i = at; i + 1 < kInline; ++i) inline_[i] = inline_[i + 1];
    if (overflow_.empty()) {
      --count_;
    } else {
      inline_[kInline - 1] = overflow_.front();
      overflow_.erase(overflow_.begin());
    }
  } else {
    overflow_.erase(overflow_.begin() + static_cast<std::ptrdiff_t>(at - kInline));
  }
}

std::vector<std::uint32_t> Adjacent::to_vector() const {
  std::vector<std::uint32_t> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

Adjacent Adjacent::from(const std::vector<std::uint32_t>& entries) {
  Adjacent a;
  for (std::uint32_t e : entries) a.push(e);
  return a;
}

void Adjacent::clear() noexcept {
  count_ = 0;
  overflow_.clear();
}

Box box_of(const QuadNode& node) noexcept {
  if (node.size == 1) return Box{node.cx, node.cy, node.cx + 1, node.cy + 1};
  const std::int32_t h = node.size / 2;
  return Box{node.cx - h, node.cy - h, node.cx + h, node.cy + h};
}

// ---- the uniformity test ------------------------------------------------

Answer uniform(const map::MapGrid& grid, const QuadNode& node) {
  const std::int32_t s = node.size;
  const std::int32_t h = s / 2;
  const std::int32_t x0 = node.cx - h;
  const std::int32_t x1 = node.cx + h - 1;
  const std::int32_t y0 = node.cy - h;
  const std::int32_t y1 = node.cy + h - 1;

  std::uint16_t reference = 0;
  if (const auto centre = sector_at(grid, node.cx, node.cy); centre && *centre != 0) {
    reference = *centre;
  } else if (s <= 1) {
    return {0, false};
  } else {
    for (std::int32_t y = y0; y <= y1 && reference == 0; ++y)
      for (std::int32_t x = x0; x <= x1 && reference == 0; ++x)
        if (const auto sec = sector_at(grid, x, y)) reference = *sec;
    if (reference == 0) return {0, false};
  }
  if (s == 1) return {reference, true};

  constexpr Answer kMixed{0, true};
  std::int32_t closed = 0;
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      if (const auto sec = sector_at(grid, x, y); sec && *sec != 0 && *sec != reference) return kMixed;
      if (open_cell(grid, x, y)) continue;
      ++closed;
      const bool edge_x = x == x0 || x == x1;
      const bool edge_y = y == y0 || y == y1;
      if (edge_x && edge_y) return kMixed;
      if (edge_x || edge_y) {
        for (rw_view::vocab::Direction d = 0; d < 8; ++d)
          if (!open_cell(grid, x + rw_view::vocab::direction_dx(d), y + rw_view::vocab::direction_dy(d)))
            return kMixed;
      }
      if (closed >= s) return kMixed;
    }
  }
  return {reference, true};
}

// ---- the uniform cache --------------------------------------------------

void UniformCache::reset(std::uint16_t e) {
  levels.clear();
  known = 0;
  edge = e;
  for (std::uint32_t d = kSmallestCachedBlock; d <= e; d *= 2) {
    Level level;
    level.size = static_cast<std::uint16_t>(d);
    level.dim = (std::uint64_t{e} + d - 1) / d;
    level.entries.assign(static_cast<std::size_t>(level.dim * level.dim), Entry{});
    levels.push_back(std::move(level));
  }
}

void UniformCache::invalidate_region(std::uint16_t e, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                                     std::uint16_t y1) {
  if (edge != e) reset(e);
  for (Level& level : levels) {
    const std::int64_t d = level.size;
    const std::int64_t half = d / 2;
    const std::int64_t last = static_cast<std::int64_t>(level.dim) - 1;
    const std::int64_t r0 = std::max<std::int64_t>(0, floor_div(std::int64_t{y0} - half - 2, d));
    const std::int64_t r1 = std::min(last, floor_div(std::int64_t{y1} + half + 1, d));
    const std::int64_t c0 = std::max<std::int64_t>(0, floor_div(std::int64_t{x0} - half - 2, d));
    const std::int64_t c1 = std::min(last, floor_div(std::int64_t{x1} + half + 1, d));
    for (std::int64_t r = r0; r <= r1; ++r) {
      for (std::int64_t c = c0; c <= c1; ++c) {
        Entry& entry = level.entries[static_cast<std::size_t>(r * static_cast<std::int64_t>(level.dim) + c)];
        if (entry.state != 2 && known > 0) --known;
        entry.state = 2;
      }
    }
  }
}

Answer UniformCache::answer(const map::MapGrid& grid, const QuadNode& node) {
  if (edge != grid.edge) reset(grid.edge);
  const std::uint32_t s = node.size;
  const std::uint32_t half = s / 2;
  const bool power = s >= kSmallestCachedBlock && (s & (s - 1)) == 0;
  if (power && node.cx >= half && node.cy >= half && (node.cx - half) % s == 0 && (node.cy - half) % s == 0) {
    std::size_t level_index = 0;
    for (std::uint32_t d = kSmallestCachedBlock; d < s; d *= 2) ++level_index;
    if (level_index < levels.size()) {
      Level& level = levels[level_index];
      const std::uint64_t col = (node.cx - half) / s;
      const std::uint64_t row = (node.cy - half) / s;
      if (col < level.dim && row < level.dim) {
        Entry& entry = level.entries[static_cast<std::size_t>(row * level.dim + col)];
        if (entry.state != 2) return {entry.value, entry.state == 1};
        const Answer a = uniform(grid, node);
        entry = Entry{a.first, static_cast<std::uint8_t>(a.second ? 1 : 0)};
        ++known;
        return a;
      }
    }
  }
  return uniform(grid, node);
}

// ---- building -----------------------------------------------------------

QuadTree QuadTree::build(const map::MapGrid& grid) {
  UniformCache cache;
  return build_with(grid, cache);
}

QuadTree QuadTree::build_with(const map::MapGrid& grid, UniformCache& cache, std::optional<std::size_t> hint) {
  QuadTree tree;
  const std::uint16_t e = grid.edge;
  const std::size_t reserve = hint ? *hint + *hint / 8 + 64 : std::size_t{e} * e / 2;
  tree.nodes.reserve(reserve);
  QuadNode root;
  root.size = e;
  root.cx = static_cast<std::uint16_t>(e / 2);
  root.cy = static_cast<std::uint16_t>(e / 2);
  root.value = 1;
  tree.nodes.push_back(root);

  if (e >= 64) {
    std::size_t level_begin = 0;
    std::size_t level_end = 1;
    for (std::uint16_t half = static_cast<std::uint16_t>(e / 2);; half = static_cast<std::uint16_t>(half / 2)) {
      for (std::size_t i = level_begin; i < level_end; ++i) tree.split(static_cast<std::uint32_t>(i), half, 0);
      level_begin = level_end;
      level_end = tree.nodes.size();
      if (half <= 63) break;
    }
  }
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    QuadNode& node = tree.nodes[i];
    if (!node.is_leaf() || node.value == 0) continue;
    const Answer a = cache.answer(grid, node);
    node.value = a.first;
    if (is_mixed(a) && node.size >= 2) tree.split(static_cast<std::uint32_t>(i), node.size / 2, 0);
  }
  return tree;
}

void QuadTree::split(std::uint32_t i, std::uint16_t half, std::uint32_t stamp) {
  if (i >= nodes.size()) return;
  const std::vector<std::uint32_t> former = nodes[i].adjacent.to_vector();
  nodes[i].adjacent.clear();

  std::array<std::uint32_t, 4> kids{};
  std::size_t chosen = 0;
  std::vector<FreedNode> kept;
  kept.reserve(freed.size());
  for (const FreedNode& f : freed) {
    if (chosen < 4 && f.reusable_at < stamp) {
      kids[chosen++] = f.index;
    } else {
      kept.push_back(f);
    }
  }
  freed = std::move(kept);
  for (std::size_t k = chosen; k < 4; ++k) {
    kids[k] = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
  }

  const std::int32_t q = half / 2;
  const std::int32_t low = half == 1 ? -1 : -q;
  const std::int32_t offsets[4][2] = {{low, q}, {q, q}, {low, low}, {q, low}};
  const auto clamp = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
  const std::uint16_t pcx = nodes[i].cx;
  const std::uint16_t pcy = nodes[i].cy;
  for (std::size_t k = 0; k < 4; ++k) {
    QuadNode child;
    for (std::size_t s = 0; s < 4; ++s)
      if (s != k) child.adjacent.push(kids[s]);
    child.parent = i;
    child.size = half;
    child.cx = clamp(pcx + offsets[k][0]);
    child.cy = clamp(pcy + offsets[k][1]);
    child.value = 1;
    nodes[kids[k]] = std::move(child);
  }
  nodes[i].children = kids;

  for (std::uint32_t n : former) {
    if (n >= nodes.size()) continue;
    const Box nb = box_of(nodes[n]);
    std::array<std::uint32_t, 4> touching{};
    std::size_t count = 0;
    for (std::uint32_t k : kids)
      if (box_of(nodes[k]).touches(nb)) touching[count++] = k;
    nodes[n].adjacent.remove(i);
    for (std::size_t t = 0; t < count; ++t) {
      nodes[n].adjacent.push(touching[t]);
      nodes[touching[t]].adjacent.push(n);
    }
  }
}

void QuadTree::collapse(std::uint32_t a, std::uint16_t value, std::uint32_t stamp) {
  if (a >= nodes.size() || nodes[a].is_leaf()) return;
  const std::array<std::uint32_t, 4> kids = nodes[a].children;
  for (std::uint32_t k : kids)
    if (k < nodes.size() && !nodes[k].is_leaf()) collapse(k, value, stamp);

  const auto is_kid = [&](std::uint32_t n) { return std::find(kids.begin(), kids.end(), n) != kids.end(); };
  std::vector<std::uint32_t> outer;
  for (std::uint32_t k : kids) {
    if (k >= nodes.size()) continue;
    for (std::uint32_t n : nodes[k].adjacent.to_vector())
      if (!is_kid(n) && std::find(outer.begin(), outer.end(), n) == outer.end()) outer.push_back(n);
  }
  for (std::uint32_t n : outer) {
    if (n >= nodes.size()) continue;
    Adjacent rest;
    for (std::uint32_t m : nodes[n].adjacent.to_vector())
      if (!is_kid(m)) rest.push(m);
    rest.push(a);
    nodes[n].adjacent = std::move(rest);
  }
  for (std::uint32_t k : kids) {
    if (k >= nodes.size()) continue;
    nodes[k] = QuadNode{};
    freed.push_back(FreedNode{k, saturating_add(stamp, kQuarantine)});
  }
  QuadNode& node = nodes[a];
  node.children = {};
  node.value = value;
  node.adjacent = Adjacent::from(outer);
}

void QuadTree::update(const map::MapGrid& grid, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                      std::uint16_t y1, UniformCache& cache, std::uint32_t stamp) {
  cache.invalidate_region(grid.edge, x0, y0, x1, y1);
  if (nodes.empty()) return;

  const Box rect{x0, y0, std::int32_t{x1} + 1, std::int32_t{y1} + 1};
  std::vector<std::uint32_t> leaves;
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    const QuadNode& node = nodes[n];
    if (node.size == 0 || !box_of(node).touches(rect)) continue;
    if (node.is_leaf()) {
      leaves.push_back(n);
      continue;
    }
    for (std::uint32_t k : node.children)
      if (k != 0) stack.push_back(k);
  }
  std::sort(leaves.begin(), leaves.end());

  const std::size_t sweep_start = nodes.size();
  std::size_t sweep = sweep_start;
  std::size_t next_leaf = 0;
  std::deque<std::uint32_t> queue;
  for (;;) {
    std::uint32_t h = 0;
    if (next_leaf < leaves.size()) {
      h = leaves[next_leaf++];
    } else if (!queue.empty()) {
      h = queue.front();
      queue.pop_front();
    } else if (sweep < nodes.size()) {
      h = static_cast<std::uint32_t>(sweep++);
    } else {
      break;
    }
    if (h >= nodes.size() || nodes[h].size == 0 || !nodes[h].is_leaf()) continue;

    const Answer own = cache.answer(grid, nodes[h]);
    std::optional<std::pair<std::uint32_t, Answer>> top;
    if (!is_mixed(own)) top = std::pair{h, own};
    for (std::uint32_t cur = h; cur != 0;) {
      const std::uint32_t p = nodes[cur].parent;
      if (p >= nodes.size() || nodes[p].size < 1 || nodes[p].size > kLargestCollapse) break;
      const Answer a = cache.answer(grid, nodes[p]);
      if (!is_mixed(a)) top = std::pair{p, a};
      cur = p;
    }
    if (top && top->first != h) {
      collapse(top->first, top->second.first, stamp);
      continue;
    }
    nodes[h].value = own.first;
    if (is_mixed(own) && nodes[h].size != 1) {
      split(h, static_cast<std::uint16_t>(nodes[h].size / 2), stamp);
      for (std::uint32_t k : nodes[h].children)
        if (k < sweep_start) queue.push_back(k);
    }
  }
}

std::optional<std::uint32_t> QuadTree::leaf_at(std::uint16_t x, std::uint16_t y) const {
  if (nodes.empty()) return std::nullopt;
  std::uint32_t n = 0;
  // Sizes halve on the way down, so no walk is longer than 17 nodes.
  for (int depth = 0; depth < 64; ++depth) {
    const QuadNode& node = nodes[n];
    if (!box_of(node).holds(x, y)) return std::nullopt;
    if (node.is_leaf()) return n;
    std::optional<std::uint32_t> next;
    for (std::uint32_t k : node.children) {
      if (k < nodes.size() && box_of(nodes[k]).holds(x, y)) {
        next = k;
        break;
      }
    }
    if (!next) return std::nullopt;
    n = *next;
  }
  return std::nullopt;
}

// ---- saved nodes --------------------------------------------------------

std::optional<QuadTree> QuadTree::from_nodes(std::vector<QuadNode> nodes, std::vector<FreedNode> freed,
                                             std::uint16_t edge) {
  const std::size_t count = nodes.size();
  if (count == 0 || nodes[0].size != edge || nodes[0].parent != 0) return std::nullopt;
  std::vector<bool> is_free(count, false);
  for (const FreedNode& f : freed) {
    if (f.index >= count || nodes[f.index].size != 0 || is_free[f.index]) return std::nullopt;
    is_free[f.index] = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const QuadNode& node = nodes[i];
    if (node.parent >= count) return std::nullopt;
    for (std::size_t a = 0; a < node.adjacent.size(); ++a) {
      const std::uint32_t n = node.adjacent[a];
      if (n >= count || is_free[n]) return std::nullopt;
    }
    const std::size_t kids = static_cast<std::size_t>(std::count_if(node.children.begin(), node.children.end(),
                                                                    [](std::uint32_t k) { return k != 0; }));
    if (kids != 0 && kids != 4) return std::nullopt;
    for (std::size_t a = 0; a < 4; ++a)
      for (std::size_t b = a + 1; b < 4; ++b)
        if (node.children[a] != 0 && node.children[a] == node.children[b]) return std::nullopt;
    const Box outer = box_of(node);
    for (std::uint32_t k : node.children) {
      if (k == 0) continue;
      if (k >= count) return std::nullopt;
      const QuadNode& child = nodes[k];
      if (child.size == 0 || child.size != node.size / 2 || child.parent != i) return std::nullopt;
      const Box inner = box_of(child);
      if (inner.x0 < outer.x0 || inner.y0 < outer.y0 || inner.x1 > outer.x1 || inner.y1 > outer.y1)
        return std::nullopt;
    }
    // Every live node below the root is one of its parent's children; child
    // sizes halve, so following parents always ends at the root.
    if (i != 0 && node.size != 0) {
      const auto& siblings = nodes[node.parent].children;
      if (std::find(siblings.begin(), siblings.end(), static_cast<std::uint32_t>(i)) == siblings.end())
        return std::nullopt;
    }
    if (is_free[i] && (node.parent != 0 || !node.adjacent.empty() || kids != 0)) return std::nullopt;
  }
  QuadTree tree;
  tree.nodes = std::move(nodes);
  tree.freed = std::move(freed);
  return tree;
}

// ---- region routes ------------------------------------------------------

namespace {

thread_local QuadTree::Seen SEEN;
thread_local std::vector<QuadTree::Entry> HEAP;

std::uint32_t estimate(const QuadNode& node, Cell to) noexcept {
  const std::uint32_t dx = node.cx > to.x ? node.cx - to.x : to.x - node.cx;
  const std::uint32_t dy = node.cy > to.y ? node.cy - to.y : to.y - node.cy;
  return static_cast<std::uint16_t>(std::max(dx, dy) + 13 * std::min(dx, dy) / 32);
}

void sift_up(std::vector<QuadTree::Entry>& heap, std::size_t hole, QuadTree::Entry entry) {
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 2;
    if (heap[parent].priority <= entry.priority) break;
    heap[hole] = heap[parent];
    hole = parent;
  }
  heap[hole] = entry;
}

QuadTree::Entry take_min(std::vector<QuadTree::Entry>& heap) {
  const QuadTree::Entry top = heap.front();
  const QuadTree::Entry last = heap.back();
  heap.pop_back();
  if (heap.empty()) return top;
  std::size_t hole = 0;
  const std::size_t n = heap.size();
  for (;;) {
    const std::size_t left = 2 * hole + 1;
    if (left >= n) break;
    const std::size_t right = left + 1;
    const std::size_t child = right < n && heap[right].priority <= heap[left].priority ? right : left;
    heap[hole] = heap[child];
    hole = child;
  }
  sift_up(heap, hole, last);
  return top;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> QuadTree::route(Cell from, Cell to) const {
  const auto a = leaf_at(from.x, from.y);
  const auto b = leaf_at(to.x, to.y);
  if (!a || !b || *a == *b || nodes[*a].value != nodes[*b].value) return std::nullopt;
  Seen seen = std::move(SEEN);
  if (seen.reached.size() == nodes.size()) {
    if (++seen.generation == 0) {
      std::fill(seen.reached.begin(), seen.reached.end(), Reached{});
      seen.generation = 1;
    }
  } else {
    seen.reached.assign(nodes.size(), Reached{});
    seen.generation = 1;
  }
  std::vector<Entry> heap = std::move(HEAP);
  heap.clear();
  auto result = search(to, *a, *b, seen, heap);
  SEEN = std::move(seen);
  HEAP = std::move(heap);
  return result;
}

std::optional<std::vector<std::uint32_t>> QuadTree::search(Cell destination, std::uint32_t start, std::uint32_t goal,
                                                           Seen& seen, std::vector<Entry>& heap) const {
  const std::uint32_t gen = seen.generation;
  const auto current = [&](std::uint32_t n) { return seen.reached[n].generation == gen; };
  seen.reached[start] = Reached{gen, 0, nodes[start].size};
  heap.push_back(Entry{start, 0, nodes[start].size, nodes[start].size + estimate(nodes[start], destination)});
  while (!heap.empty()) {
    const Entry e = take_min(heap);
    const QuadNode& u = nodes[e.node];
    for (std::size_t a = 0; a < u.adjacent.size(); ++a) {
      const std::uint32_t n = u.adjacent[a];
      if (n >= nodes.size()) return std::nullopt;
      const QuadNode& v = nodes[n];
      if (v.value != u.value) continue;
      std::uint32_t cost = e.cost + 10u * v.size;
      const std::uint32_t dx = u.cx > v.cx ? u.cx - v.cx : v.cx - u.cx;
      const std::uint32_t dy = u.cy > v.cy ? u.cy - v.cy : v.cy - u.cy;
      const std::uint32_t reach = std::max(u.size / 2, v.size / 2);
      if (dx > reach && dy > reach) cost += 130u * v.size / 32;
      const std::uint32_t priority = cost + estimate(v, destination);
      if (current(n)) {
        if (cost < seen.reached[n].cost) {
          for (std::size_t h = 0; h < heap.size(); ++h) {
            if (heap[h].node == n) {
              sift_up(heap, h, Entry{n, e.node, cost, priority});
              break;
            }
          }
          seen.reached[n] = Reached{gen, e.node, cost};
        }
      } else {
        heap.emplace_back();
        sift_up(heap, heap.size() - 1, Entry{n, e.node, cost, priority});
        seen.reached[n] = Reached{gen, e.node, cost};
      }
      if (n == goal) {
        std::vector<std::uint32_t> chain{goal};
        std::uint32_t at = goal;
        while (at != start) {
          if (!current(at) || chain.size() > nodes.size()) return std::nullopt;
          at = seen.reached[at].from;
          chain.push_back(at);
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
      }
    }
  }
  return std::nullopt;
}

}  // namespace rw_game::quad
