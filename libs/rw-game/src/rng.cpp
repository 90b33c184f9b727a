#include "rw/game/rng.hpp"

namespace rw_game::rng {
namespace {

// The damage of a blow: min plus a draw over the span, held at 65535.
std::uint16_t roll_damage(GameRng& rng, const SwingInput& in) {
  const std::uint16_t span =
      in.max_damage < in.min_damage ? std::uint16_t{0} : static_cast<std::uint16_t>(in.max_damage - in.min_damage);
  const std::uint32_t sum = std::uint32_t{in.min_damage} + rng.draw(span);
  return sum > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(sum);
}

}  // namespace

std::pair<std::uint16_t, bool> RngRolls::swing(GameRng& rng, const SwingInput& in) {
  const std::uint16_t damage = roll_damage(rng, in);
  const std::uint16_t roll = rng.draw(100);
  last_hit_roll_ = roll;
  return {damage, in.chance >= roll};
}

std::uint16_t RngRolls::swing_building(GameRng& rng, const SwingInput& in) { return roll_damage(rng, in); }

bool RngRolls::resisted(GameRng& rng, const ResistInput& in) { return in.chance >= rng.draw(100); }

bool RngRolls::hit_reaction(GameRng& rng, std::uint16_t, std::uint16_t, std::uint16_t damage, std::uint16_t max_life) {
  const std::uint16_t roll = rng.draw(100);
  if (max_life == 0) return false;
  // The damage as a share of the maximum life, in 1/65,536 of a percent.
  const std::uint64_t share = std::uint64_t{damage} * 6'553'600u / max_life;
  std::uint64_t chance = 0;
  if (share < 131'072) {
    return false;
  } else if (share < 393'216) {
    chance = (25 * share - 3'276'800) / 262'144;
  } else if (share <= 655'359) {
    chance = (75 * share - 29'491'200) / 262'144 + 25;
  } else {
    chance = 100;
  }
  return chance >= roll;
}

}  // namespace rw_game::rng
