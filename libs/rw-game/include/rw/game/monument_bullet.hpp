// Monument shots in flight (data only).
#pragma once

#include <cstdint>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::monument_bullet {

struct Shot {
  std::uint64_t due = 0;  // tick of arrival
  rw_view::vocab::Cell from;
  std::uint16_t target = 0;  // figure id
  std::uint16_t life = 0;    // damage
  std::uint16_t mana = 0;    // drain
  bool operator==(const Shot&) const = default;
};
RW_DEBUG_RECORD(Shot, due, from, target, life, mana)

}  // namespace rw_game::monument_bullet
