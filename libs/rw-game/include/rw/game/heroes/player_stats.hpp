// The statistics table's accessors, the efficiency and score shown on the
// statistics page, and the world operations that mark a human player's team
// and keep the largest army.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rw/game/player_stats.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_game::player_stats {

// The player's record, created all zero when missing.
PlayerStats& of(PlayerStatsTable& table, std::uint16_t player);
std::optional<PlayerStats> get(const PlayerStatsTable& table, std::uint16_t player);
// Inserts or replaces the player's record.
void set(PlayerStatsTable& table, std::uint16_t player, const PlayerStats& stats);
// (player, record) in ascending player order.
std::vector<std::pair<std::uint16_t, PlayerStats>> iter(const PlayerStatsTable& table);

// The figures defeated: the credit rounded to whole figures.
std::uint32_t defeated(const PlayerStats& s);
// What the player won against what it lost, in percent (0 when neither).
std::uint32_t efficiency(const PlayerStats& s);
// The statistics page's score (saturating).
std::uint32_t score(const PlayerStats& s);

// Marks a human player's team (player × 100); nothing for players 0 and 0xFFFF.
void start_player_stats(world::World& w, std::uint16_t player);
// Raises the player's largest army to its current army when that is larger;
// called after a figure of the player joined the world.
void stat_figure_registered(world::World& w, std::uint16_t player);

}  // namespace rw_game::player_stats
