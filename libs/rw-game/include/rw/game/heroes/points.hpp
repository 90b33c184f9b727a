// Spending and taking back the stat and ability points of a player's avatar,
// and learning abilities. Every refusal answers false (or none) and changes
// nothing; lowering without a progress record lowers without a refund.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_game::experience {

// What raising or learning an ability needs, and whether it may happen now.
struct AbilityCheck {
  // (stat slot, required, current base) per stat below its requirement, in
  // the order Strength, Stamina, Dexterity, Agility, Intelligence, Wisdom, Charisma.
  std::vector<std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>> shortfalls;
  bool blocked = false;         // a sub-ability would pass its main ability
  std::uint8_t main_level = 0;  // the main entry's level (raising only)
  bool known = false;           // the catalogue has the level's condition
  bool has_points = false;
  bool at_max = false;  // the entry stands at the hero level's highest
  bool room = false;    // a free place (learning; always true for raising)
  bool allowed = false;
  std::uint8_t level = 0;  // the entry's level after the action
  bool operator==(const AbilityCheck&) const = default;
};
RW_DEBUG_RECORD(AbilityCheck, shortfalls, blocked, main_level, known, has_points, at_max, room, allowed, level)

// Whether the slot is one of the seven stats points go into: Agility 1,
// Charisma 2, Dexterity 3, Intelligence 5, Stamina 7, Strength 8, Wisdom 9.
bool point_stat(std::uint8_t slot) noexcept;

// Raises the avatar's base value in the slot by one for a stat point, up to
// the level's highest base value.
bool spend_stat_point(world::World& w, std::uint16_t player, std::uint8_t slot);
// Lowers the avatar's base value in the slot by one, not below 25, and
// refunds a stat point; false (the stat lowered all the same) without a
// progress record.
bool lower_stat(world::World& w, std::uint16_t player, std::uint8_t slot);

// Raising the player's ability entry at the index.
std::optional<AbilityCheck> ability_raise(const world::World& w, std::uint16_t player, std::uint16_t index);
bool spend_ability_point(world::World& w, std::uint16_t player, std::uint16_t index);
// Learning the ability (sub-ability s) into a free place.
std::optional<AbilityCheck> learn_ability(const world::World& w, std::uint16_t player, std::uint8_t ability,
                                          std::uint8_t sub);
bool spend_ability_point_learning(world::World& w, std::uint16_t player, std::uint8_t ability, std::uint8_t sub);
// Lowers the ability entry at the index by one level (freeing its place at 0)
// and refunds an ability point; a main entry never goes below its
// specialisations. False (the entry lowered all the same) without a record.
bool lower_ability(world::World& w, std::uint16_t player, std::uint16_t index);

}  // namespace rw_game::experience
