// Stand-in for the sync feed of the clan AI state, whose module has not
// landed. It feeds nothing until that module pins its section.
#include "rw/game/ai.hpp"

namespace rw_game {

// PENDING(CAI): the clan AI issue feeds the clan AI state.
void ai::sync_hash(const StrategyAi&, world::sync::SyncHasher&) {}

}  // namespace rw_game
