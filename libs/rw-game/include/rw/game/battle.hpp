// Races and faction relations of combat (data only).
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "rw/core/debug.hpp"

namespace rw_game::battle {

struct RaceBattle {
  std::uint16_t faction = 0;
  std::uint8_t vis_day = 0;    // sight range in cells by full day
  std::uint8_t vis_night = 0;  // by night
  std::uint8_t hear_range = 0;
  std::uint8_t aggro_range = 0;  // percent of the sight range
  std::uint8_t aggression_adaptation = 0;
  std::uint8_t group_size_max = 0;
  std::uint8_t group_chance = 0;
  std::uint8_t flee = 0;
  std::uint8_t ai_flags = 0;
  std::uint8_t retreat_on_damage = 0;
  std::uint8_t retreat_follow = 0;
  std::uint8_t fight_speed = 0;
  std::uint8_t blunt = 0;  // sensitivity percentages
  std::uint8_t slash = 0;
  bool operator==(const RaceBattle&) const = default;
};
RW_DEBUG_RECORD(RaceBattle, faction, vis_day, vis_night, hear_range, aggro_range, aggression_adaptation,
                group_size_max, group_chance, flee, ai_flags, retreat_on_damage, retreat_follow, fight_speed, blunt,
                slash)

struct BattleRules {
  std::map<std::uint8_t, RaceBattle> races;
  std::map<std::pair<std::uint8_t, std::uint16_t>, std::uint8_t> relations;  // (race, faction) -> relation bits
  bool operator==(const BattleRules&) const = default;
};
RW_DEBUG_RECORD(BattleRules, races, relations)

}  // namespace rw_game::battle
