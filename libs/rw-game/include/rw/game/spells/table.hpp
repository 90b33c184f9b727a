// Queries over the spell slots that lie on a figure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rw_game::world {
struct World;
}

namespace rw_game::spells {

struct SpellTable;

// The first slot of the figure's list, in link order, that exists and runs
// the line: its id and its spell.
std::optional<std::pair<std::uint16_t, std::uint16_t>> slot_of_line(const world::World& w, std::uint16_t figure,
                                                                     std::uint16_t line);

// The slots of `list`, in its order, other than `slot`, that exist, carry a
// spell and run the line: the older casts a new one of the line replaces.
std::vector<std::uint16_t> older_spells_of(const SpellTable& table, std::span<const std::uint16_t> list,
                                           std::uint16_t slot, std::uint16_t line);

// Whether the figure holds a slot other than `slot` that exists, carries a
// spell and runs one of the lines.
bool other_spell_of(const SpellTable& table, std::uint16_t figure, std::uint16_t slot,
                    std::span<const std::uint16_t> lines);

}  // namespace rw_game::spells
