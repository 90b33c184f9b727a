// Facing from a step and the packed turn code of a route.
#pragma once

#include <cstdint>
#include <string>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::direction {

using rw_view::vocab::Direction;

// The direction that best matches the step (dx, dy); (0, 0) faces 6.
Direction facing_from_delta(std::int32_t dx, std::int32_t dy) noexcept;

// The turns of a route packed from bit 31 downwards (see path::encode_halves);
// the route's first direction travels beside it.
struct PathCode {
  std::uint32_t value = 0;
  bool operator==(const PathCode&) const = default;
};

// PathCode(2684354560)
RW_DEBUG_TUPLE(PathCode, value)
// PathCode(a0000000)
std::string hex_text(const PathCode& code);

}  // namespace rw_game::direction
