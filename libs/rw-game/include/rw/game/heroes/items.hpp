// The questions the game asks of the item catalogue: may a character use an
// item, does it fit an equip slot, which other equipped item must give way,
// and which bonus a set of worn items gives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rw/game/items.hpp"

namespace rw_game::items {

// A character's skills as [major, minor, level]; only the first 10 count.
using Abilities = std::span<const std::array<std::uint8_t, 3>>;

inline constexpr std::size_t kEquipSlots = 16;

// Lookups; none or empty when the catalogue has no entry.
const ItemRow* row(const ItemCatalog& catalog, std::uint16_t item);
std::span<const Requirement> requirements(const ItemCatalog& catalog, std::uint16_t item);
std::optional<std::uint16_t> changed(const ItemCatalog& catalog, std::uint16_t item);

// Whether a character of the level with the abilities may use the item: all
// of its skill requirements when its row has flag 0x10, else any one of them
// (a level requirement counting there too).
bool requirements_met(const ItemCatalog& catalog, std::uint16_t item, std::uint8_t character_level,
                      Abilities abilities);

// Whether the item fits the equip slot; an item without a row fits every slot.
bool equip_slot_accepts(const ItemCatalog& catalog, std::uint16_t item, std::uint8_t slot);

// The other slot that must be emptied when the item goes into the slot, with
// the item in it: slots 1 and 3 exclude each other for sub-type 8, slots 2
// and 5 for sub-type 10. None when nothing must give way or that slot is empty.
std::optional<std::pair<std::uint8_t, std::uint16_t>> equip_knock_on(
    const ItemCatalog& catalog, std::uint16_t item, std::uint8_t slot,
    const std::array<std::uint16_t, kEquipSlots>& equipped);

// The set effect of the worn items (the first 16 count): the effect of the
// highest set worn with 3 or more pieces, 0 for none.
std::uint8_t set_bonus(const ItemCatalog& catalog, std::span<const std::uint16_t> equipped);

}  // namespace rw_game::items
