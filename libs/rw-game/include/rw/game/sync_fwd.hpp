// Names the sync hasher for the data headers that declare a feed into it.
#pragma once

namespace rw_game::world::sync {
class SyncHasher;
}
