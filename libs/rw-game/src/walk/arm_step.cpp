#include <algorithm>
#include <cstdint>

#include "rw/game/walk/figure_step.hpp"
#include "rw/game/world.hpp"

namespace rw_game::world {
namespace {

constexpr std::uint32_t kHastened = 1u << 21;  // state flag: steps take half as long
constexpr std::uint16_t kJobRun = 0x0020;      // job flag: the figure runs
constexpr std::uint64_t kLongestStep = 0xFFFFFFFFu;  // countdown and carry, 16.16

// The walk cost of the tile under (x, y); 0 outside the grid.
std::uint64_t walk_cost(const map::MapGrid& grid, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return 0;
  const auto cx = static_cast<std::uint16_t>(x);
  const auto cy = static_cast<std::uint16_t>(y);
  if (!grid.contains(cx, cy)) return 0;
  return grid.step_cost(grid.cell_tile(cx, cy));
}

}  // namespace

// The arithmetic runs in 64 bits: the job's step length sits in the upper
// half of a 32-bit value, so a long job on a costly tile would wrap in 32
// bits. Each stored value saturates at its field's width instead.
void arm_step(World& w, std::uint16_t id) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return;
  figure::Figure& f = it->second;

  const std::uint8_t h = f.facing & 7;
  const std::uint8_t p = f.last_facing & 7;
  const std::uint64_t c1 = walk_cost(w.grid, f.cell.x, f.cell.y);
  const std::uint64_t c2 = walk_cost(w.grid, std::int32_t{f.cell.x} - rw_view::vocab::direction_dx(h),
                                     std::int32_t{f.cell.y} - rw_view::vocab::direction_dy(h));
  const std::uint64_t v = f.job.job < w.jobs.rows.size() ? w.jobs.rows[f.job.job] : 0;

  std::uint64_t s = (c1 + c2) * v * 5 / 100;
  const std::uint8_t turn = h > p ? h - p : p - h;
  if (turn == 1 || turn == 7) {
    s = s * 115 / 100;
  } else if ((h & 1) != 0) {
    s = s * 141 / 100;
  }
  const figure::Attribute& reserve = f.stats[figure::kStamina];
  const figure::Attribute& life = f.stats[figure::kLife];
  if (3 * std::int64_t{reserve.current()} < std::int64_t{reserve.effective()}) s = s * 110 / 100;
  if (2 * std::int64_t{life.current()} < std::int64_t{life.effective()}) s = s * 110 / 100;

  const std::uint64_t speed = std::max<std::uint64_t>(f.stats[figure::kWalkSpeed].effective(), 1);
  const std::uint64_t b = std::min(s * 100 / speed, kLongestStep);
  // A pace of 100 % or more takes the whole step off (it never turns negative).
  const std::uint64_t keep = f.pace_adjust >= 100 ? 0 : static_cast<std::uint64_t>(100 - f.pace_adjust);
  std::uint64_t d = keep * (f.job_timer[1] + b) / 100;
  d = d * 120 / 100;

  const std::int64_t most = reserve.effective();
  if ((f.job.job_flags & kJobRun) != 0 && most != 0 && (most - reserve.spent) * 100 / most >= 26) d /= 2;
  d = std::min(d, kLongestStep);

  std::uint64_t n = std::max<std::uint64_t>(d >> 16, 1);
  if ((f.flags & kHastened) != 0) n = std::max<std::uint64_t>(n / 2, 1);

  f.job_timer[0] = f.job_timer[2] = static_cast<std::uint16_t>(n);
  f.job_timer[1] = static_cast<std::uint16_t>(d & 0xFFFF);
  f.job_timer[3] = static_cast<std::uint16_t>(b & 0xFFFF);
}

}  // namespace rw_game::world
