// The script event log of the tick (data only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_game::script_events {

// One event for the scripts. Its variants arrive with the script events'
// issue (SIM-2); until then an event is its code and raw arguments.
struct SimEvent {
  std::uint8_t code = 0;
  std::vector<std::uint32_t> args;
  bool operator==(const SimEvent&) const = default;
};
RW_DEBUG_RECORD(SimEvent, code, args)

class EventHook {
 public:
  virtual ~EventHook() = default;
};

struct ScriptEvents {
  std::vector<SimEvent> events;                                  // the tick's output
  std::vector<std::pair<std::uint16_t, std::uint64_t>> spared;  // (figure, tick)
  std::uint64_t listen_mask = 0;
  std::uint64_t hook_mask = 0;
  std::shared_ptr<EventHook> hook;
  std::map<std::uint16_t, std::pair<std::uint8_t, std::uint64_t>> ends;  // slot -> (reason, tick)
  std::uint16_t granted_life = 0;
  std::uint16_t roll = 0;
};

}  // namespace rw_game::script_events

namespace rw_game::script_events {
// Feeds the granted life, the roll, the slot ends and the spared figures.
void sync_hash(const ScriptEvents& events, world::sync::SyncHasher& h);
}  // namespace rw_game::script_events
