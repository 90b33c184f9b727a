// The global names that the game's scripts use, with their kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rw_script::host_surface_table {

struct HostRow {
  std::string_view name;
  std::uint8_t kind = 0;  // 0 function, 1 table, 2 value
};

inline constexpr std::uint8_t kFunction = 0;
inline constexpr std::uint8_t kTable = 1;
inline constexpr std::uint8_t kValue = 2;

// In byte order of the names.
extern const std::span<const HostRow> HOST_SURFACE;

}  // namespace rw_script::host_surface_table
