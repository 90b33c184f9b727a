// The figure fields that clip choice and motion between ticks read, as one
// plain record: the renderer fills it from the simulation's figure through
// `record_of`, and tests fill it directly.
#pragma once

#include <cstdint>

namespace rw_game::figure {
struct Figure;
}

namespace rw_render::figure_motion {

// A figure's life as the simulation keeps it.
struct Life {
  std::int16_t base = 0;
  std::int16_t bonus = 0;
  std::uint16_t lost = 0;
  std::int8_t percent = 0;  // percentage modifier

  // (base + bonus) × (100 + percent) / 100 in unsigned 32-bit arithmetic, cut
  // to 16 bits; 0 when base + bonus is 0 or less.
  std::uint16_t maximum() const noexcept;
  // (maximum − lost) × 100 / maximum, rounded toward zero; 0 when the maximum is 0.
  std::int32_t percent_left() const noexcept;

  bool operator==(const Life&) const = default;
};

struct MotionRecord {
  std::uint16_t job = 0;             // job code
  std::uint16_t movement_flags = 0;  // 0x20 running, 0x40 war mode
  std::uint32_t state_flags = 0;     // 0x080 and 0x100 hold a walker, 0x2000 retreats, 0x40000 steps aside
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::uint16_t ticks_remaining = 0;  // of the current step
  std::uint16_t ticks_total = 0;      // length of the current step
  std::uint8_t step_direction = 0;    // 0..7, of the step being made
  std::uint8_t goods = 0;             // kind of goods carried, 0 none
  Life life;

  bool operator==(const MotionRecord&) const = default;
};

// The record of a simulation figure: its current job's code and flags, its
// state flags, cell, the whole ticks left and total of its job step, its
// facing (the direction of the last step it made), the good it carries and
// its life stat (the life lost read as the unsigned word the record stores).
MotionRecord record_of(const rw_game::figure::Figure& figure);

}  // namespace rw_render::figure_motion
