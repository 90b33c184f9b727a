// Placeholder of the footprint module's stamping step: no catalogue type
// exists yet, so no caller can ask for stamping. The footprint module
// replaces this file with the real stamping.
#include "rw/game/map.hpp"

namespace rw_game::footprint {

void place_from_map(map::MapGrid&, const rw_map::MapDocument&, const FootprintCatalog&) {}

}  // namespace rw_game::footprint
