// The world's one random source and the replaceable layer of combat rolls
// drawn from it.
#pragma once

#include <cstdint>
#include <utility>

#include "rw/core/debug.hpp"

namespace rw_game::rng {

// A small fixed-arithmetic generator on three 16-bit words.
struct GameRng {
  std::uint16_t a = 43821;  // 0xAB2D
  std::uint16_t b = 44821;  // 0xAF15
  std::uint16_t c = 45821;  // 0xB2FD

  // One step: a value in 0..bound, or the raw 16-bit value for bound 0xFFFF.
  // A bounded draw leaves the scaled value in `a`.
  constexpr std::uint16_t draw(std::uint16_t bound) noexcept {
    const auto rotr1 = [](std::uint16_t v) { return static_cast<std::uint16_t>((v >> 1) | (v << 15)); };
    std::uint16_t r = static_cast<std::uint16_t>(static_cast<std::uint16_t>(a + b) ^ c);
    const std::uint16_t s = static_cast<std::uint16_t>(b + c);
    b = rotr1(static_cast<std::uint16_t>(s ^ b));
    c = rotr1(s);
    if (bound != 0xFFFF) r = static_cast<std::uint16_t>((std::uint32_t{r} * (std::uint32_t{bound} + 1)) >> 16);
    a = r;
    return r;
  }

  // Moves the generator exactly as draw(bound) does, but answers the
  // unscaled 16-bit output of the step.
  constexpr std::uint16_t draw_unscaled(std::uint16_t bound) noexcept {
    const auto raw = static_cast<std::uint16_t>(static_cast<std::uint16_t>(a + b) ^ c);
    draw(bound);
    return raw;
  }

  bool operator==(const GameRng&) const = default;
};
RW_DEBUG_RECORD(GameRng, a, b, c)

struct SwingInput {
  std::uint16_t attacker = 0;
  std::uint16_t target = 0;
  std::uint16_t chance = 0;  // percent
  std::uint16_t min_damage = 0;
  std::uint16_t max_damage = 0;
};

struct ResistInput {
  std::uint16_t caster = 0;
  std::uint16_t target = 0;
  std::uint16_t spell = 0;
  std::uint16_t chance = 0;  // percent to resist
};

// The combat rolls. Operations that take the generator may advance it.
class RollSource {
 public:
  virtual ~RollSource() = default;
  // (damage, hit)
  virtual std::pair<std::uint16_t, bool> swing(GameRng& rng, const SwingInput& in) = 0;
  virtual std::uint16_t swing_building(GameRng& rng, const SwingInput& in) = 0;
  virtual bool resisted(GameRng& rng, const ResistInput& in) = 0;
  virtual std::uint16_t last_hit_roll() const = 0;
  virtual void set_last_hit_roll(std::uint16_t roll) = 0;
  virtual bool hit_reaction(GameRng& rng, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                            std::uint16_t max_life) = 0;
};

// The rolls drawn straight from the generator.
class RngRolls final : public RollSource {
 public:
  std::pair<std::uint16_t, bool> swing(GameRng& rng, const SwingInput& in) override;
  std::uint16_t swing_building(GameRng& rng, const SwingInput& in) override;
  bool resisted(GameRng& rng, const ResistInput& in) override;
  std::uint16_t last_hit_roll() const override { return last_hit_roll_; }
  void set_last_hit_roll(std::uint16_t roll) override { last_hit_roll_ = roll; }
  bool hit_reaction(GameRng& rng, std::uint16_t attacker, std::uint16_t target, std::uint16_t damage,
                    std::uint16_t max_life) override;

 private:
  std::uint16_t last_hit_roll_ = 0;
};

}  // namespace rw_game::rng
