// Per-player statistics (data only): what each player gathered, produced,
// lost and defeated, its largest army, and its lobby team and seat. The
// operations are in rw/game/heroes/player_stats.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "rw/core/debug.hpp"

namespace rw_game::player_stats {

// Every counter starts at 0 and grows by saturating addition.
struct PlayerStats {
  std::array<std::uint32_t, 7> resources{};  // gathered, per resource kind of the economy
  std::uint32_t created_units = 0;           // produced at the player's monuments
  std::uint32_t lost_units = 0;              // the player's own figures that died
  std::uint64_t defeated_credit = 0;         // enemies defeated, in 1/65536 of a figure
  std::uint32_t buildings_produced = 0;
  std::uint32_t buildings_lost = 0;
  std::uint32_t buildings_destroyed = 0;  // enemy buildings the player crushed
  std::uint32_t largest_army = 0;
  std::uint32_t lobby_team = 0;  // player × 100 for a human player
  std::uint32_t lobby_slot = 0;
  bool operator==(const PlayerStats&) const = default;
};
RW_DEBUG_RECORD(PlayerStats, resources, created_units, lost_units, defeated_credit, buildings_produced, buildings_lost,
                buildings_destroyed, largest_army, lobby_team, lobby_slot)

struct PlayerStatsTable {
  std::map<std::uint16_t, PlayerStats> players;
  // The player whose figure strikes a building in this moment (0 none), so
  // that a crush the blow causes credits it.
  std::uint16_t building_attacker = 0;
  bool operator==(const PlayerStatsTable&) const = default;
};
RW_DEBUG_RECORD(PlayerStatsTable, players, building_attacker)

}  // namespace rw_game::player_stats
