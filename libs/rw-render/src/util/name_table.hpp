// Constant tables keyed by a name, built at compile time: the rows are
// sorted by name length and then bytes, and indexed by length, so a lookup
// first picks the rows of the name's length and then searches only those.
// A name of a length no row has costs one comparison.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace rw_render::util {

// The longest name a table may hold.
inline constexpr std::size_t kMaxTableName = 63;

// The name of a table row: the row itself for a plain list of names, else
// its `name` field.
constexpr std::string_view row_name(std::string_view row) { return row; }
template <class Row>
constexpr std::string_view row_name(const Row& row) {
  return row.name;
}

template <class Row, std::size_t N>
class NameTable {
 public:
  constexpr explicit NameTable(std::array<Row, N> rows) : rows_(rows) {
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
      const std::string_view x = row_name(a), y = row_name(b);
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    std::size_t r = 0;
    for (std::size_t length = 0; length < first_.size(); ++length) {
      while (r < N && row_name(rows_[r]).size() < length) ++r;
      first_[length] = r;
    }
  }

  // The row of a name (compared whole and exactly), or null.
  constexpr const Row* find(std::string_view name) const {
    if (name.size() > kMaxTableName) return nullptr;
    const Row* begin = rows_.data() + first_[name.size()];
    const Row* end = rows_.data() + first_[name.size() + 1];
    const Row* it = std::lower_bound(begin, end, name, [](const Row& row, std::string_view key) { return row_name(row) < key; });
    return it != end && row_name(*it) == name ? it : nullptr;
  }
  constexpr bool contains(std::string_view name) const { return find(name) != nullptr; }

  static constexpr std::size_t size() { return N; }
  // Every name fits and none appears twice (for a static_assert beside the table).
  constexpr bool valid() const {
    for (std::size_t i = 0; i < N; ++i) {
      if (row_name(rows_[i]).size() > kMaxTableName) return false;
      if (i > 0 && row_name(rows_[i - 1]) == row_name(rows_[i])) return false;
    }
    return true;
  }

 private:
  std::array<Row, N> rows_;
  // first_[n]: the first row whose name is at least n long.
  std::array<std::size_t, kMaxTableName + 2> first_{};
};

// The text before the first '+' (the whole name when it has none).
constexpr std::string_view before_plus(std::string_view name) { return name.substr(0, name.find('+')); }

}  // namespace rw_render::util
