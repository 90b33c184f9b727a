#include "rw/render/figures/motion_record.hpp"

#include "rw/game/figure.hpp"

namespace rw_render::figure_motion {

// The simulation's own maximum rule, on the same fields.
std::uint16_t Life::maximum() const noexcept {
  rw_game::figure::Attribute stat;
  stat.base = base;
  stat.bonus = bonus;
  stat.percent = percent;
  return stat.effective();
}

std::int32_t Life::percent_left() const noexcept {
  const std::int32_t max = maximum();
  if (max == 0) return 0;
  return (max - std::int32_t{lost}) * 100 / max;
}

MotionRecord record_of(const rw_game::figure::Figure& figure) {
  const rw_game::figure::Attribute& life = figure.stats[rw_game::figure::kLife];
  MotionRecord r;
  r.job = figure.job.job;
  r.movement_flags = figure.job.job_flags;
  r.state_flags = figure.flags;
  r.cell_x = figure.cell.x;
  r.cell_y = figure.cell.y;
  r.ticks_remaining = figure.job_timer[0];
  r.ticks_total = figure.job_timer[2];
  r.step_direction = figure.facing;
  r.goods = figure.good;
  // The record keeps the life lost as an unsigned word.
  r.life = Life{life.base, life.bonus, static_cast<std::uint16_t>(life.spent), life.percent};
  return r;
}

}  // namespace rw_render::figure_motion
