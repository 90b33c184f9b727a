// The members of the engine classes that the game's scripts use: the data
// from which the script state builds each class's Lua table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rw_script::member_surface_table {

struct MemberRow {
  std::string_view table;
  std::string_view member;
  // 0 method (colon call), 1 function (dot call), 2 nested table, 3 value.
  std::uint8_t kind = 0;
};

inline constexpr std::uint8_t kMethod = 0;
inline constexpr std::uint8_t kFunction = 1;
inline constexpr std::uint8_t kNested = 2;
inline constexpr std::uint8_t kValue = 3;

// Sorted by table name, then member name, in byte order.
extern const std::span<const MemberRow> MEMBER_SURFACE;

// The contiguous rows of `rows` whose table name is `table`; empty when none.
std::span<const MemberRow> members_of(std::string_view table, std::span<const MemberRow> rows);
inline std::span<const MemberRow> members_of(std::string_view table) { return members_of(table, MEMBER_SURFACE); }

}  // namespace rw_script::member_surface_table
