#include "rw/game/heroes/player_stats.hpp"

#include <algorithm>
#include <limits>

#include "rw/game/arith.hpp"
#include "rw/game/progress_calls.hpp"
#include "rw/game/world.hpp"
#include "util/lookup.hpp"

namespace rw_game::player_stats {
namespace {

constexpr std::uint64_t kFigure = 65536;  // one defeated figure in credit
constexpr std::uint64_t kCreditLimit = (std::uint64_t{1} << 48) - 1;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

bool is_player(std::uint16_t player) { return player != 0 && player != figure::kOwnerNone; }

// credit + 1/2 figure, kept below 2^48.
std::uint64_t rounded_credit(const PlayerStats& s) {
  return std::min(arith::saturating_add(s.defeated_credit, kFigure / 2), kCreditLimit);
}

std::uint32_t times(std::uint32_t a, std::uint32_t k) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} * k, kMax));
}

}  // namespace

PlayerStats& of(PlayerStatsTable& table, std::uint16_t player) { return table.players[player]; }

std::optional<PlayerStats> get(const PlayerStatsTable& table, std::uint16_t player) {
  return util::find(table.players, player);
}

void set(PlayerStatsTable& table, std::uint16_t player, const PlayerStats& stats) {
  table.players.insert_or_assign(player, stats);
}

std::vector<std::pair<std::uint16_t, PlayerStats>> iter(const PlayerStatsTable& table) {
  return {table.players.begin(), table.players.end()};
}

std::uint32_t defeated(const PlayerStats& s) { return static_cast<std::uint32_t>(rounded_credit(s) >> 16); }

std::uint32_t efficiency(const PlayerStats& s) {
  const std::uint64_t won = std::uint64_t{defeated(s)} + s.buildings_destroyed;
  const std::uint64_t all = won + s.lost_units + s.buildings_lost;
  return all == 0 ? 0 : static_cast<std::uint32_t>(100 * won / all);
}

std::uint32_t score(const PlayerStats& s) {
  const bool beyond = arith::saturating_add(s.defeated_credit, kFigure / 2) > kCreditLimit;
  std::uint32_t total = beyond ? kMax : times(defeated(s), 10);
  total = arith::saturating_add(total, times(s.buildings_destroyed, 50));
  total = arith::saturating_add(total, times(s.created_units, 5));
  total = arith::saturating_add(total, times(s.buildings_produced, 20));
  std::uint32_t gathered = 0;
  for (const std::uint32_t r : s.resources) gathered = arith::wrapping_add(gathered, r);
  return arith::saturating_add(total, gathered / 10);
}

void start_player_stats(world::World& w, std::uint16_t player) {
  if (!is_player(player)) return;
  of(w.player_stats, player).lobby_team = std::uint32_t{player} * 100;
}

void stat_figure_registered(world::World& w, std::uint16_t player) {
  if (!is_player(player)) return;
  const std::uint32_t army = std::uint32_t{world::army_count(w, player, false)} + world::army_count(w, player, true);
  PlayerStats& s = of(w.player_stats, player);
  s.largest_army = std::max(s.largest_army, army);
}

}  // namespace rw_game::player_stats
