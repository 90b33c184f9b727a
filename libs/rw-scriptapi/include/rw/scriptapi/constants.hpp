// The named numeric constants that every game-script state receives as
// global numbers before any row of the scripting surface.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rw_scriptapi::constants {

struct Constant {
  std::string_view name;  // empty for a row whose name is not known
  std::uint16_t value = 0;
  std::uint8_t group = 0;  // the family of the row, 0 to 4
};

// 1,356 rows in a fixed order.
extern const std::span<const Constant> CONSTANTS;

}  // namespace rw_scriptapi::constants
