// The region quad tree: square regions of the walk grid whose leaves are
// uniform (one sector, few and isolated closed cells) or empty, linked to
// the leaves they touch, with a cache of uniformity answers for aligned
// power-of-two blocks, and the best-first route search over the leaves.
// Node indices, neighbour orders and reused slots are part of the
// simulation's state and come out the same everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rw/game/map.hpp"

namespace rw_game::quad {

using rw_view::vocab::Cell;

inline constexpr std::uint16_t kLargestCollapse = 32;
inline constexpr std::uint32_t kQuarantine = 600;
inline constexpr std::uint16_t kSmallestCachedBlock = 8;

// Node indices in the order they were appended; the first eight live in the
// node itself.
class Adjacent {
 public:
  void push(std::uint32_t index);
  // Deletes the first entry equal to `index`, keeping the order of the rest.
  void remove(std::uint32_t index);
  std::size_t size() const noexcept { return count_ < kInline ? count_ : kInline + overflow_.size(); }
  bool empty() const noexcept { return count_ == 0; }
  std::uint32_t operator[](std::size_t i) const noexcept { return i < kInline ? inline_[i] : overflow_[i - kInline]; }
  std::vector<std::uint32_t> to_vector() const;
  static Adjacent from(const std::vector<std::uint32_t>& entries);
  void clear() noexcept;
  bool operator==(const Adjacent& other) const { return to_vector() == other.to_vector(); }

 private:
  static constexpr std::size_t kInline = 8;
  std::array<std::uint32_t, kInline> inline_{};
  std::uint8_t count_ = 0;  // entries held inline
  std::vector<std::uint32_t> overflow_;
};

struct QuadNode {
  Adjacent adjacent;
  std::array<std::uint32_t, 4> children{};  // all 0 for a leaf
  std::uint32_t parent = 0;
  std::uint16_t size = 0;  // 0: a free slot
  std::uint16_t cx = 0;
  std::uint16_t cy = 0;
  std::uint16_t value = 0;  // a leaf's sector, 0 when empty

  bool is_leaf() const noexcept { return children[0] == 0; }
  bool operator==(const QuadNode&) const = default;
};

struct FreedNode {
  std::uint32_t index = 0;
  std::uint32_t reusable_at = 0;
  bool operator==(const FreedNode&) const = default;
};

// The half-open square of a node: [x0, x1) x [y0, y1).
struct Box {
  std::int32_t x0, y0, x1, y1;
  bool touches(const Box& o) const noexcept {
    return std::min(x1, o.x1) >= std::max(x0, o.x0) && std::min(y1, o.y1) >= std::max(y0, o.y0);
  }
  bool holds(std::int32_t x, std::int32_t y) const noexcept { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Box box_of(const QuadNode& node) noexcept;

// (value, flag): (S, true) uniform in sector S, (0, true) mixed, (0, false)
// empty.
using Answer = std::pair<std::uint16_t, bool>;
inline bool is_mixed(Answer a) noexcept { return a.first == 0 && a.second; }

Answer uniform(const map::MapGrid& grid, const QuadNode& node);

class UniformCache {
 public:
  struct Entry {
    std::uint16_t value = 0;
    std::uint8_t state = 2;  // 2 unset, else the answer's flag
  };
  struct Level {
    std::vector<Entry> entries;
    std::uint64_t dim = 0;
    std::uint16_t size = 0;
  };

  std::vector<Level> levels;
  std::uint64_t known = 0;
  std::uint16_t edge = 0;

  void reset(std::uint16_t edge);
  void invalidate_region(std::uint16_t edge, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1);
  Answer answer(const map::MapGrid& grid, const QuadNode& node);
};

class QuadTree {
 public:
  std::vector<QuadNode> nodes;  // index 0: the root
  std::vector<FreedNode> freed;

  static QuadTree build(const map::MapGrid& grid);
  static QuadTree build_with(const map::MapGrid& grid, UniformCache& cache, std::optional<std::size_t> hint = {});
  // The saved nodes as a tree, or nothing when they do not form one.
  static std::optional<QuadTree> from_nodes(std::vector<QuadNode> nodes, std::vector<FreedNode> freed,
                                            std::uint16_t edge);

  void split(std::uint32_t index, std::uint16_t half, std::uint32_t stamp);
  void collapse(std::uint32_t index, std::uint16_t value, std::uint32_t stamp);
  void update(const map::MapGrid& grid, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1,
              UniformCache& cache, std::uint32_t stamp);
  std::optional<std::uint32_t> leaf_at(std::uint16_t x, std::uint16_t y) const;

  // Leaves from the one holding `from` to the one holding `to`, over leaves
  // of their common value.
  std::optional<std::vector<std::uint32_t>> route(Cell from, Cell to) const;

  struct Reached {
    std::uint32_t generation = 0;
    std::uint32_t from = 0;
    std::uint32_t cost = 0;
  };
  struct Seen {
    std::vector<Reached> reached;
    std::uint32_t generation = 0;
  };
  struct Entry {
    std::uint32_t node = 0;
    std::uint32_t from = 0;
    std::uint32_t cost = 0;
    std::uint32_t priority = 0;
  };
  std::optional<std::vector<std::uint32_t>> search(Cell destination, std::uint32_t start, std::uint32_t goal,
                                                   Seen& seen, std::vector<Entry>& heap) const;
};

}  // namespace rw_game::quad
