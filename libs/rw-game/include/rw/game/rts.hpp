// The strategy layer's state: stocks, deposits, workers, building records,
// monuments, upgrades and armies (data only).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/map.hpp"
#include "rw/game/sync_fwd.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::rts {

using rw_view::vocab::Cell;

// One player's goods: two rows (sides 0 and 1) of 20 counts, [side][good].
struct Stock {
  std::array<std::array<std::uint32_t, 20>, 2> amounts{};
  bool operator==(const Stock&) const = default;
};
RW_DEBUG_RECORD(Stock, amounts)

// The goods of every player.
struct Stocks {
  std::map<std::uint16_t, Stock> players;
  bool operator==(const Stocks&) const = default;
};
RW_DEBUG_RECORD(Stocks, players)

struct RaceRecord {
  std::uint8_t playable_race = 0;
  std::array<std::uint8_t, 3> worker_housing{};  // lowest first
};

// The shared, read-only strategy catalogue.
struct RtsCatalog {
  std::map<std::uint8_t, RaceRecord> races;
  map::GroundTable ground;
  std::map<std::uint16_t, std::uint16_t> resource_amounts;  // object id -> amount
};

struct ResourceObject {
  std::uint16_t kind = 0;
  Cell cell;
  std::uint16_t angle = 0;
  std::uint16_t amount = 0;
  std::uint8_t size = 0;
};

struct MapObjects {
  std::map<std::uint16_t, ResourceObject> resources;
  std::set<std::uint16_t> used;
};

struct WorkerData {
  std::optional<Cell> place;  // the place held at the work site
  bool flag = false;
};

struct BuildingRecord {
  Cell cell;
  std::uint16_t owner = 0xFFFF;
  std::uint8_t kind = 0;
  std::uint8_t race = 0;
  std::uint8_t flags = 0;  // 0x01 complete
  std::uint16_t angle = 0;
  std::uint16_t health = 0;
  std::pair<std::uint16_t, std::uint16_t> life{};
  std::vector<std::uint16_t> workers;
  std::vector<std::uint8_t> carried;
};

struct Monument {
  Cell cell;
  std::uint16_t owner = 0;
  std::uint16_t kind = 0;
  std::uint16_t power = 0;
  std::uint16_t life = 0;
};

struct BuildingUpgrade {
  std::uint16_t upgrade = 0;
  std::uint16_t ticks = 0;
  std::uint8_t summons = 0;
};

namespace rts_event {
struct UpgradeDone {
  std::uint16_t player = 0;
  std::uint16_t building = 0;
  std::uint16_t upgrade = 0;
  bool operator==(const UpgradeDone&) const = default;
};
RW_DEBUG_RECORD(UpgradeDone, player, building, upgrade)
}  // namespace rts_event
using RtsEvent = std::variant<rts_event::UpgradeDone>;

struct RtsState {
  std::shared_ptr<const RtsCatalog> catalog;
  std::shared_ptr<const FootprintCatalog> footprints;
  Stocks stocks;
  MapObjects objects;
  std::map<std::uint16_t, std::uint16_t> hunts;         // hunter -> prey
  std::map<std::uint16_t, std::uint16_t> corpse_marks;  // corpse -> mark
  std::map<std::uint16_t, std::uint16_t> collectors;    // collecting worker <-> corpse
  std::map<std::uint16_t, WorkerData> worker_data;
  std::set<Cell> occupied_places;
  std::map<std::uint16_t, BuildingRecord> buildings;
  std::map<std::uint16_t, Monument> monuments;
  std::map<std::uint16_t, std::uint64_t> demolitions;  // building -> tick it leaves the map
  std::map<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>, std::uint16_t> entry_claims;
  std::set<std::uint16_t> kept_sites;
  bool top_up_hold = false;
  std::map<std::uint16_t, BuildingUpgrade> building_upgrades;
  std::map<std::uint16_t, std::map<std::uint16_t, std::uint8_t>> owned_upgrades;
  std::vector<RtsEvent> events;  // the tick's output
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint8_t> army_levels;  // (player, side) -> level
  std::map<std::uint16_t, std::deque<std::uint16_t>> site_backlog;
  std::map<std::uint16_t, std::uint16_t> rally_follows;
};

// Feeds the strategy state into the "rts" section.
void sync_hash(const RtsState& rts, world::sync::SyncHasher& h);

}  // namespace rw_game::rts
