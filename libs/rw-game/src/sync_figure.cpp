// One figure's share of the "figures" section.
#include "rw/game/sync.hpp"

namespace rw_game::world::sync {

void hash_figure(SyncHasher& h, const figure::Figure& f) {
  (void)h;
  (void)f;  // filled in with the figure record
}

}  // namespace rw_game::world::sync
