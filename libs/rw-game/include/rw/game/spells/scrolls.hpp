// Spell scrolls in loot: the catalogue of generic and concrete scrolls, and
// the choice of a concrete scroll for a generic one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_data {
class Database;
}
namespace rw_game::rng {
struct GameRng;
}

namespace rw_game::scrolls {

// A skill requirement, or a skill a figure has: schools and level.
struct SkillReq {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t level = 0;
  bool operator==(const SkillReq&) const = default;
};
RW_DEBUG_RECORD(SkillReq, major, minor, level)

struct ScrollData {
  std::map<std::uint16_t, std::uint8_t> levels;                     // generic scroll -> level
  std::map<std::uint16_t, std::vector<SkillReq>> requirements;      // concrete scroll -> requirements
  std::map<std::uint16_t, std::uint16_t> sources;                   // concrete scroll -> item that becomes it
  std::map<std::uint16_t, std::uint8_t> availability;               // concrete scroll -> its line's availability

  // Built from the database's item, requirement and spell tables; a missing
  // table contributes nothing. Never fails.
  static ScrollData from_database(const rw_data::Database& db);

  bool operator==(const ScrollData&) const = default;
};

// A concrete scroll for the generic scroll `item`, preferably one the
// figure's skills meet: the item that becomes the chosen scroll (0 when none
// does), or none. Draws from `rng`: nothing when the item is no generic
// scroll, one draw when no scroll fits, else two.
std::optional<std::uint16_t> replacement(const ScrollData& data, std::uint16_t item, std::span<const SkillReq> skills,
                                         rng::GameRng& rng);

}  // namespace rw_game::scrolls
