// What the order modules share among themselves.
#pragma once

#include <cstdint>

#include "rw/game/figure.hpp"
#include "rw/game/orders.hpp"

namespace rw_game::orders {

// A figure of this kind never acts on orders.
inline constexpr std::uint8_t kKindPet = 12;
// State flags that keep a figure from acting and from being targeted.
inline constexpr std::uint32_t kUnableFlags = figure::flag::kNoOccupy | figure::flag::kDead;
// The hate an attack order adds for its target.
inline constexpr std::uint16_t kPlainHate = 5000;
inline constexpr std::uint16_t kStrongHate = 50000;

// Not on the map, out of play or dead.
bool out_of_play(const figure::Figure& f);
// Whether the figure's next job is pending.
bool pending(const figure::Figure& f);
// Whether the job is a walk to `cell`.
bool walks_to(const figure::JobRecord& j, Cell cell);
// Whether the strategy state holds the building with life left.
bool building_standing(const World& w, std::uint16_t building);

}  // namespace rw_game::orders
