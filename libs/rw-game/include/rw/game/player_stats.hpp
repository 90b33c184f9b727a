// Per-player statistics (data only).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_game::player_stats {

struct PlayerStats {
  std::vector<std::uint32_t> resources;
  std::uint32_t created_units = 0;
  std::uint32_t lost_units = 0;
  std::uint32_t defeated_credit = 0;
  std::uint32_t buildings_produced = 0;
  std::uint32_t buildings_lost = 0;
  std::uint32_t buildings_destroyed = 0;
  std::uint32_t largest_army = 0;
  std::uint8_t lobby_team = 0;
  std::uint8_t lobby_slot = 0;
  bool operator==(const PlayerStats&) const = default;
};
RW_DEBUG_RECORD(PlayerStats, resources, created_units, lost_units, defeated_credit, buildings_produced, buildings_lost,
                buildings_destroyed, largest_army, lobby_team, lobby_slot)

struct PlayerStatsTable {
  std::map<std::uint16_t, PlayerStats> players;
  std::map<std::uint16_t, std::uint16_t> building_attacker;  // building -> last attacking player
  bool operator==(const PlayerStatsTable&) const = default;
};
RW_DEBUG_RECORD(PlayerStatsTable, players, building_attacker)

}  // namespace rw_game::player_stats
