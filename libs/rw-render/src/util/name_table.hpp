// Constant tables keyed by a name, sorted at compile time by length and then
// bytes, so that a lookup compares lengths first and a miss costs a few
// integer comparisons and at most one short byte comparison per step.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace rw_render::util {

constexpr bool name_less(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The name of a table row: the row itself for a plain list of names, else
// its `name` field.
constexpr std::string_view row_name(std::string_view row) { return row; }
template <class Row>
constexpr std::string_view row_name(const Row& row) {
  return row.name;
}

// The rows in lookup order.
template <class Row, std::size_t N>
constexpr std::array<Row, N> sorted_by_name(std::array<Row, N> rows) {
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return name_less(row_name(a), row_name(b)); });
  return rows;
}

// True when no name appears twice (for a static_assert beside the table).
template <class Row, std::size_t N>
constexpr bool names_unique(const std::array<Row, N>& sorted) {
  for (std::size_t i = 1; i < N; ++i)
    if (row_name(sorted[i - 1]) == row_name(sorted[i])) return false;
  return true;
}

// The row of a name in a sorted table, or null.
template <class Row, std::size_t N>
constexpr const Row* find_name(const std::array<Row, N>& sorted, std::string_view name) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [](const Row& row, std::string_view key) { return name_less(row_name(row), key); });
  return it != sorted.end() && row_name(*it) == name ? &*it : nullptr;
}

template <std::size_t N>
constexpr bool contains_name(const std::array<std::string_view, N>& sorted, std::string_view name) {
  return find_name(sorted, name) != nullptr;
}

// The text before the first '+' (the whole name when it has none).
constexpr std::string_view before_plus(std::string_view name) { return name.substr(0, name.find('+')); }

}  // namespace rw_render::util
