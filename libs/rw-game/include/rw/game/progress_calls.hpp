// Operations of other modules that experience, points and player statistics
// call. Until their modules land they are neutral stand-ins
// (src/pending/progress_calls.cpp) that change nothing, note their call for
// the pending-call recorder and answer a test's installed answer, if any.
#pragma once

#include <cstdint>
#include <vector>

namespace rw_game::figure {
struct Figure;
}

namespace rw_game::units {
struct UnitCatalog;
// Works the figure's life and mana bases out again from its stamina, wisdom
// and level; `hero` for an avatar.
void derive_life_mana(const UnitCatalog& catalog, figure::Figure& f, bool hero);
}  // namespace rw_game::units

namespace rw_game::world {
struct World;
// Gives the player's avatar the spells its abilities now allow and answers the
// newly learned ones.
std::vector<std::uint16_t> learn_ability_spells(World& w, std::uint16_t player);
// The player's living army figures of one of the two groups the flag
// selects, at most 65535.
std::uint16_t army_count(const World& w, std::uint16_t player, bool flag);
}  // namespace rw_game::world
