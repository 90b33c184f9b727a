// The script event log of the tick (data only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/sim_event.hpp"
#include "rw/game/sync_fwd.hpp"

namespace rw_game::script_events {

// The scripts' hook, asked before the events it wants.
class EventHook {
 public:
  virtual ~EventHook() = default;
  // The event codes the hook wants to be asked about.
  virtual std::uint64_t before_mask() const = 0;
  virtual HookAnswer before(const HookEvent& event) = 0;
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
