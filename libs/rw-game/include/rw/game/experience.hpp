// Experience, levels, points and abilities of the players (data only): the
// read-only experience catalogue and the world's experience state. Experience
// belongs to a player, not to a figure; the player's avatar carries the level
// in its own level byte. The operations are in rw/game/heroes/experience.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_data {
class Database;
}

namespace rw_game::experience {

// What killing a unit type is worth.
struct UnitXp {
  std::uint32_t xp = 0;
  std::uint16_t threshold = 0;  // after ten times as many kills nothing is gained
  bool operator==(const UnitXp&) const = default;
};
RW_DEBUG_RECORD(UnitXp, xp, threshold)

// The stats an ability level needs.
struct AbilityCondition {
  std::uint8_t strength = 0;
  std::uint8_t stamina = 0;
  std::uint8_t agility = 0;
  std::uint8_t dexterity = 0;
  std::uint8_t charisma = 0;
  std::uint8_t intelligence = 0;
  std::uint8_t wisdom = 0;
  bool operator==(const AbilityCondition&) const = default;
};
RW_DEBUG_RECORD(AbilityCondition, strength, stamina, agility, dexterity, charisma, intelligence, wisdom)

struct XpCatalog {
  std::map<std::uint16_t, UnitXp> units;                                             // unit type
  std::map<std::uint8_t, std::uint32_t> levels;                                      // level -> experience it starts at
  std::map<std::uint8_t, std::uint8_t> base_stat_max;                                // level -> highest raised base stat
  std::map<std::uint8_t, std::uint8_t> ability_max;                                  // level -> highest ability level
  std::map<std::pair<std::uint8_t, std::uint8_t>, AbilityCondition> conditions;      // (ability, level)

  // Built from the database's unit, level and ability tables; a missing table
  // leaves its maps empty. Never fails.
  static XpCatalog from_database(const rw_data::Database& db);

  bool operator==(const XpCatalog&) const = default;
};

// One player's avatar progress.
struct HeroProgress {
  std::uint8_t level = 0;
  std::uint32_t xp = 0;  // total experience
  std::uint16_t stat_points = 0;
  std::uint16_t ability_points = 0;
  bool operator==(const HeroProgress&) const = default;
};
RW_DEBUG_RECORD(HeroProgress, level, xp, stat_points, ability_points)

namespace xp_event {
// Experience was awarded (the amount awarded, also when none of it counted).
struct Gained {
  std::uint16_t owner = 0;
  std::uint32_t amount = 0;
  bool operator==(const Gained&) const = default;
};
RW_DEBUG_RECORD(Gained, owner, amount)
// The player reached a new level.
struct LevelUp {
  std::uint16_t owner = 0;
  std::uint8_t level = 0;
  bool operator==(const LevelUp&) const = default;
};
RW_DEBUG_RECORD(LevelUp, owner, level)
// The death penalty took experience.
struct Lost {
  std::uint16_t owner = 0;
  std::uint32_t amount = 0;
  bool operator==(const Lost&) const = default;
};
RW_DEBUG_RECORD(Lost, owner, amount)
}  // namespace xp_event
using XpEvent = std::variant<xp_event::Gained, xp_event::LevelUp, xp_event::Lost>;

// (ability, sub-ability, level); sub-ability 0 is the ability's main entry.
using AbilityEntry = std::array<std::uint8_t, 3>;
// A free place in a player's list of ability entries.
inline constexpr AbilityEntry kFreeAbility = {255, 255, 255};

struct XpState {
  std::vector<XpEvent> events;                                   // the tick's output
  std::shared_ptr<const XpCatalog> catalog;                      // none: nothing is awarded
  std::map<std::uint16_t, HeroProgress> heroes;                  // player
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint32_t> kills;  // (player, unit type) -> kills
  std::map<std::uint16_t, std::vector<AbilityEntry>> abilities;  // player -> entries of a fixed number
};

// Feeds the experience state into the "xp" section.
void sync_hash(const XpState& xp, world::sync::SyncHasher& h);

}  // namespace rw_game::experience
