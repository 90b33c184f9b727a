// Loot state of the world (data only).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_game::loot {

struct PendingDrop {
  std::uint16_t corpse = 0;
  std::vector<std::uint16_t> items;
  std::uint64_t due = 0;
  bool keep = false;
  bool operator==(const PendingDrop&) const = default;
};
RW_DEBUG_RECORD(PendingDrop, corpse, items, due, keep)

namespace loot_event {
struct Dropped {
  std::uint16_t corpse = 0;
  std::vector<std::uint16_t> items;
  bool operator==(const Dropped&) const = default;
};
RW_DEBUG_RECORD(Dropped, corpse, items)
}  // namespace loot_event
using LootEvent = std::variant<loot_event::Dropped>;

struct LootState {
  std::vector<PendingDrop> pending_drops;
  std::map<std::uint16_t, std::vector<std::uint16_t>> corpse_items;
  std::map<std::uint16_t, std::uint16_t> loot_orders;  // looter -> looted
  bool loot_prompt = false;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> loot_prompts;
  std::vector<LootEvent> events;  // the tick's output
};

// Feeds the loot state into the "loot" section.
void sync_hash(const LootState& loot, world::sync::SyncHasher& h);

}  // namespace rw_game::loot
