// Figure motion between ticks: the per-figure state that turns the
// simulation's cell-by-cell steps into smooth drawn positions and headings.
// Walking figures follow a corner-rounded path through their cells, working
// figures walk their work path or slide onto their spot, turning is
// rate-limited, and a figure jumps only when the simulation moved it far.
// Also: stances by job, the nudge that parts overlapping figures and the
// short fall-and-settle motion of the dead.
//
// Positions are in map cells (1.4 world units each), except for the death
// motion, which works in world units. Window thread only: each figure's state
// is owned by the match presentation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rw/render/figures/motion_record.hpp"
#include "rw/render/figures/work_pose.hpp"

namespace rw_render::figure_motion {

using Point = std::array<float, 2>;

// How a figure's job moves it.
struct Stance {
  enum : std::uint8_t {
    kWalking = 0,  // interpolated along its cells
    kStanding = 1, // a walking job, but standing
    kActing = 2,   // acting in place
    kEasing = 3,   // easing onto its spot at the approach speed
    kOther = 4,
  };
  std::uint8_t value = kOther;
  float approach_speed = 0;  // cells per second; stance 3 only

  static Stance of(std::uint16_t job, std::uint32_t state_flags, bool standing);

  bool operator==(const Stance&) const = default;
};

// One frame's view of a figure's simulation record.
struct MotionInput {
  std::uint32_t stance = Stance::kOther;
  float approach_speed = 0;
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  float speed_factor = 0;  // movement speed factor; 0 when not given
  std::uint16_t ticks_remaining = 0;
  std::uint16_t ticks_total = 0;
  bool side_step = false;  // the figure steps aside (state flag 0x40000)
  std::uint8_t came_from = 0;  // direction of the step being made
  std::uint8_t facing = 0;     // direction the figure faces

  // The input of a figure facing `facing`, the speed factor left at 0.
  static MotionInput of(const MotionRecord& figure, std::uint8_t facing, bool standing);
  static MotionInput of(const rw_game::figure::Figure& figure, std::uint8_t facing, bool standing);

  bool operator==(const MotionInput&) const = default;
};

struct FigureMotion {
  std::optional<std::uint64_t> step;  // key of the simulation step shown (the tick it began)
  std::optional<float> lift;          // height above the ground on a work path or spot
  std::optional<work_pose::WorkPlace> work_place;
  Point before_previous{};  // corner points p0, p1, p2
  Point previous{};
  Point current{};
  Point ahead{};      // p2 plus one step in the facing direction
  Point old_ahead{};  // the ahead point of the step before
  Point drawn{};      // position drawn this frame
  float heading = 0;  // radians in (−π, π]
  float distance_total = 0;
  float walk_distance = 0;  // movement that drives the walk clips
  float speed_factor = 0;
  bool corner = false;  // the current step turns away from the previous one
  bool moving = false;  // the corner points are valid
  std::uint8_t direction = 0;

  // A figure standing at cell (x, y), facing the direction.
  static FigureMotion at(std::uint16_t x, std::uint16_t y, std::uint8_t direction);

  void set_work_place(std::optional<work_pose::WorkPlace> place);

  // Advances one frame: `now` is the simulation tick, `tick_fraction` the
  // time since it in ticks (0..1), `dt` the frame's length in seconds.
  void update(const MotionInput& input, std::uint64_t now, float tick_fraction, float dt);
};

bool is_walk_job(std::uint16_t job);

// The push that parts two overlapping figures, grown by the overlap with
// `other` and kept at most 0.18 long.
Point nudge_from(Point push, Point position, Point other);

// How a figure died.
struct DeathRecord {
  std::uint64_t tick = 0;     // tick of death
  std::int16_t offset_x = 0;  // 1/1024 cell
  std::int16_t offset_y = 0;
  std::int16_t fall_angle = 0;   // 1/1024 turn
  std::int16_t turn_offset = 0;  // 1/1024 turn
  std::uint8_t direction = 0;

  bool operator==(const DeathRecord&) const = default;
};

// The pose of a falling or fallen body.
struct RagdollRest {
  float heading = 0;
  float tilt = 0;
  Point position{};  // world units
  float hop = 0;
  bool active = true;

  bool operator==(const RagdollRest&) const = default;
};

// The body `seconds` after death, from its standing position (world units)
// and heading; settled from 1.5 s on.
RagdollRest ragdoll_rest(const DeathRecord& death, Point position, float heading, float seconds);

float seconds_since_death(const DeathRecord& death, std::uint64_t now, float tick_fraction);

}  // namespace rw_render::figure_motion
