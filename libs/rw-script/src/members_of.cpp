#include <algorithm>

#include "rw/script/member_surface_table.hpp"

namespace rw_script::member_surface_table {

std::span<const MemberRow> members_of(std::string_view table, std::span<const MemberRow> rows) {
  // string_view compares bytes as unsigned chars, the shorter name first
  // when one is a prefix of the other.
  auto lo = std::lower_bound(rows.begin(), rows.end(), table,
                             [](const MemberRow& r, std::string_view t) { return r.table < t; });
  auto hi = std::upper_bound(lo, rows.end(), table,
                             [](std::string_view t, const MemberRow& r) { return t < r.table; });
  return rows.subspan(static_cast<std::size_t>(lo - rows.begin()), static_cast<std::size_t>(hi - lo));
}

}  // namespace rw_script::member_surface_table
