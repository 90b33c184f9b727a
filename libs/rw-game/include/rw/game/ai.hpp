// The creature clan AI's state (data only).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "rw/game/sync_fwd.hpp"

namespace rw_game::ai {

struct Group {
  std::set<std::uint16_t> members;
  std::uint16_t leader = 0;  // 0: none
};

struct Clan {
  std::set<std::uint16_t> figures;
  std::uint8_t alarm_clan = 0;  // 0: none
  std::map<std::uint8_t, Group> groups;
};

struct StrategyAi {
  std::map<std::uint16_t, std::uint8_t> figure_bytes;  // per figure id
  std::set<std::uint16_t> settled;
  std::uint8_t alarm = 0;
  std::map<std::uint8_t, Clan> clans;
};

// What each looking figure saw: friends, enemies, and its scouts' enemies.
struct SightLists {
  std::map<std::uint16_t, std::vector<std::uint16_t>> friends;
  std::map<std::uint16_t, std::vector<std::uint16_t>> seen;
  std::map<std::uint16_t, std::vector<std::uint16_t>> scout_seen;
};

// Feeds the clan AI into the "ai" section.
void sync_hash(const StrategyAi& ai, world::sync::SyncHasher& h);

}  // namespace rw_game::ai
