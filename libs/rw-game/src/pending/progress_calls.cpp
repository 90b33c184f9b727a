// Stand-ins for the operations of other modules that experience, points and
// player statistics call. Each notes its call, changes nothing and answers a
// test's installed answer or a neutral one. The tag names the work that
// replaces it.
#include "rw/game/progress_calls.hpp"

#include "rw/core/text.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/figure.hpp"
#include "rw/game/tick_passes.hpp"

namespace rw_game {

// PENDING(UNITS): life and mana stay as they are.
void units::derive_life_mana(const UnitCatalog&, figure::Figure& f, bool hero) {
  pending::note(rw_core::cat("derive_life_mana(", f.level, ", ", hero ? "true" : "false", ")"));
}

// PENDING(SPELL): no spell is learned.
std::vector<std::uint16_t> world::learn_ability_spells(World&, std::uint16_t player) {
  pending::note(rw_core::cat("learn_ability_spells(", player, ")"));
  return {};
}

// PENDING(BLD): no army, or the installed count.
std::uint16_t world::army_count(const World&, std::uint16_t player, bool flag) {
  pending::note(rw_core::cat("army_count(", player, ", ", flag ? "true" : "false", ")"));
  return static_cast<std::uint16_t>(pending::answer(flag ? "army_count(true)" : "army_count(false)").value_or(0));
}

}  // namespace rw_game
