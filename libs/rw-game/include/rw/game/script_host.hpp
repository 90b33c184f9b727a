// Callbacks through which scripts read the world while a step or a script pump
// runs on the calling thread. Outside one they answer nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "rw/lua/value.hpp"

namespace rw_game::script_host {

// Attribute `index` (0 to 16, a figure's stats in record order) of figure
// `figure`: its base value; for 6 (mana) its current value, effective maximum
// minus the part used, at least 0. Nothing for index -1, any other index
// outside 0..16, a missing figure or no current world.
std::optional<std::int32_t> figure_attribute(std::int32_t index, std::uint16_t figure);

// The spell catalogue's row of `spell` as a script table: "spell", "line",
// "mana", "min_range", "max_range" and "params" (a table of the ten parameter
// words under the keys 0 to 9). Nil when the catalogue has no row for the id;
// nothing when there is no current world.
std::optional<rw_lua::Value> spell_description(std::uint16_t spell);

}  // namespace rw_game::script_host
