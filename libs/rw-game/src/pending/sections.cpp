// Stand-ins for the sync feeds of sub-states whose issues have not landed.
// Each feeds nothing until its issue pins its section with a golden value.
#include "rw/game/ai.hpp"
#include "rw/game/heroes.hpp"
#include "rw/game/loot.hpp"
#include "rw/game/rts.hpp"

namespace rw_game {

// PENDING(ECO): the strategy economy issue feeds the strategy state.
void rts::sync_hash(const RtsState&, world::sync::SyncHasher&) {}

// PENDING(CAI): the clan AI issue feeds the clan AI state.
void ai::sync_hash(const StrategyAi&, world::sync::SyncHasher&) {}

// PENDING(HERO): the heroes and loot issue feeds the loot state.
void loot::sync_hash(const LootState&, world::sync::SyncHasher&) {}

// PENDING(HERO): the heroes and loot issue feeds the hero state.
void heroes::sync_hash(const HeroState&, world::sync::SyncHasher&) {}

}  // namespace rw_game
