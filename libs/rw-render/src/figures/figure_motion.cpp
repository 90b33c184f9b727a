#include "rw/render/figures/figure_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "rw/render/figures/figure_anim.hpp"
#include "util/code_set.hpp"
#include "util/math.hpp"

namespace rw_render::figure_motion {

namespace {

using util::kTwoPi;
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;

// Beyond this many cells a figure jumps instead of gliding.
constexpr float kSnapDistance = 2.5f;
// Easing speed toward a cell or spot that is not close, cells per second.
constexpr float kCatchUpSpeed = 4.0f;

constexpr util::CodeSet kWalkJobs{2,  6,  8,  9,   13,  15,  16,  17,  22,  24,  27,  29,  33,  36,  38,  39,  45,
                                  49, 53, 55, 58,  61,  66,  72,  73,  77,  79,  80,  84,  86,  88,  89,  91,  93,
                                  96, 99, 100, 102, 107, 110, 125, 127, 129, 132, 133, 139, 141, 144, 145, 146};
constexpr util::CodeSet kActingJobs{1,  19, 23, 28, 32,  42,  44,  47,  51,  52,
                                    76, 82, 95, 104, 106, 112, 119, 126, 134, 140};

Point operator+(Point a, Point b) { return {a[0] + b[0], a[1] + b[1]}; }
Point operator-(Point a, Point b) { return {a[0] - b[0], a[1] - b[1]}; }
Point operator*(Point a, float k) { return {a[0] * k, a[1] * k}; }
float length(Point a) { return std::sqrt(a[0] * a[0] + a[1] * a[1]); }
float distance(Point a, Point b) { return length(a - b); }

// The unit step of a direction (taken modulo 8): x 1 for 7, 0, 1 and −1 for
// 3, 4, 5; y −1 for 1, 2, 3 and 1 for 5, 6, 7.
Point unit_step(std::uint8_t d) {
  static constexpr Point kSteps[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  return kSteps[d & 7];
}

// An angle brought into (−π, π] (NaN stays NaN).
float wrap_angle(float a) {
  if (a > -kPi && a <= kPi) return a;
  float r = std::fmod(a, kTwoPi);
  if (r > kPi) {
    r -= kTwoPi;
  } else if (r <= -kPi) {
    r += kTwoPi;
  }
  return r;
}

// `from` moved toward `to` by `step` (a step that is not positive, or NaN,
// does not move), landing on `to` rather than passing it.
Point ease(Point from, Point to, float step) {
  const float d = distance(from, to);
  if (!(step < d)) return step > 0.0f || d == 0.0f ? to : from;
  if (!(step > 0.0f)) return from;
  return from + (to - from) * (step / d);
}

// a − b in unsigned 64 bits, 0 below zero.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

Stance Stance::of(std::uint16_t job, std::uint32_t state_flags, bool standing) {
  if (job == 68 || job == 69 || is_walk_job(job)) {
    const bool held = standing || (state_flags & 0x180u) != 0;
    return {held ? kStanding : kWalking, 0.0f};
  }
  switch (job) {
    case 7:
    case 43:
    case 71:
    case 74:
    case 138: return {kActing, 0.0f};
    case 26:
    case 41:
    case 54:
    case 60:
    case 78:
    case 87:
    case 115:
    case 122:
    case 124:
    case 137: return {kEasing, 1.5f};
    case 40:
    case 111: return {kEasing, 0.2f};
    default: break;
  }
  return {kActingJobs.has(job) ? kActing : kOther, 0.0f};
}

MotionInput MotionInput::of(const MotionRecord& figure, std::uint8_t facing, bool standing) {
  const Stance stance = Stance::of(figure.job, figure.state_flags, standing);
  MotionInput in;
  in.stance = stance.value;
  in.approach_speed = stance.approach_speed;
  in.cell_x = figure.cell_x;
  in.cell_y = figure.cell_y;
  in.ticks_remaining = figure.ticks_remaining;
  in.ticks_total = figure.ticks_total;
  in.side_step = (figure.state_flags & 0x40000u) != 0;
  in.came_from = figure.step_direction;
  in.facing = facing;
  return in;
}

MotionInput MotionInput::of(const rw_game::figure::Figure& figure, std::uint8_t facing, bool standing) {
  return of(record_of(figure), facing, standing);
}

bool is_walk_job(std::uint16_t job) { return kWalkJobs.has(job); }

FigureMotion FigureMotion::at(std::uint16_t x, std::uint16_t y, std::uint8_t direction) {
  const Point cell{static_cast<float>(x), static_cast<float>(y)};
  FigureMotion m;
  m.before_previous = m.previous = m.current = m.ahead = m.old_ahead = m.drawn = cell;
  m.heading = figure_anim::heading_of_direction(direction);
  m.direction = direction;
  return m;
}

void FigureMotion::set_work_place(std::optional<work_pose::WorkPlace> place) { work_place = std::move(place); }

void FigureMotion::update(const MotionInput& in, std::uint64_t now, float tick_fraction, float dt) {
  // Speed changes rescale the walk distance, so the walk clip keeps its phase.
  if (in.stance == Stance::kWalking && std::isfinite(in.speed_factor) && in.speed_factor > 1e-6f) {
    if (speed_factor > 1e-6f && std::fabs(in.speed_factor - speed_factor) > 1e-6f * speed_factor)
      walk_distance *= in.speed_factor / speed_factor;
    speed_factor = in.speed_factor;
  }

  const float total = static_cast<float>(std::max<std::uint16_t>(in.ticks_total, 1));
  constexpr std::uint64_t kLastTick = std::numeric_limits<std::int64_t>::max();
  const std::uint64_t key = saturating_sub(std::min(now, kLastTick) + in.ticks_remaining, in.ticks_total);
  const int elapsed = std::max(int{in.ticks_total} - int{in.ticks_remaining}, 0);
  const float t = std::fmin((util::clamp01(tick_fraction) + static_cast<float>(elapsed)) / total, 1.0f);
  const Point target{static_cast<float>(in.cell_x), static_cast<float>(in.cell_y)};
  lift.reset();

  const Point was = drawn;
  float target_heading = heading;

  const auto* path = work_place ? std::get_if<work_pose::Path>(&*work_place) : nullptr;
  const std::optional<work_pose::PathSpot> on_path = path ? work_pose::along(path->points, t) : std::nullopt;
  if (on_path) {
    // On the work path: the job's progress is the way along it.
    const Point p{on_path->x, on_path->y};
    walk_distance += distance(drawn, p);
    moving = true;
    step = key;
    drawn = p;
    lift = on_path->height;
    current = ahead = target;
    direction = in.facing;
    target_heading = on_path->heading;
  } else if (in.stance != Stance::kWalking) {
    if (in.stance != Stance::kStanding) moving = false;
    step = key;
    const auto* stand = work_place ? std::get_if<work_pose::Stand>(&*work_place) : nullptr;
    const auto* bone = work_place ? std::get_if<work_pose::Bone>(&*work_place) : nullptr;
    if (stand && in.stance >= Stance::kEasing) {
      const Point spot{stand->x, stand->y};
      const float d = distance(drawn, spot);
      if (d > kSnapDistance) {
        drawn = spot;
      } else {
        drawn = ease(drawn, spot, (d < 1.001f ? stand->settle_speed : kCatchUpSpeed) * dt);
      }
      target_heading = stand->heading;
    } else if (bone && in.stance >= Stance::kActing) {
      drawn = {bone->x, bone->y};
      if (bone->found) lift = bone->z;
      target_heading = bone->heading;
    } else {
      const Point delta = target - drawn;
      const float d2 = delta[0] * delta[0] + delta[1] * delta[1];
      const float d = std::sqrt(d2);
      if (in.stance >= Stance::kOther || !(d <= kSnapDistance)) {
        drawn = target;
      } else if (d2 >= 1.0f) {
        drawn = ease(drawn, target, kCatchUpSpeed * dt);
      } else if (in.stance == Stance::kEasing) {
        drawn = ease(drawn, target, in.approach_speed * dt);
      }
      target_heading = figure_anim::heading_of_direction(in.facing);
    }
    current = ahead = target;
    direction = in.facing;
  } else {
    // Walking: keep the corner points of the steps around the one shown.
    const bool far = !(distance(drawn, target) <= kSnapDistance);
    // Where this frame's walked distance is measured from: the drawn position,
    // or after a jump the start of the new glide (the jump is not walked).
    Point walked_from = drawn;
    const auto restart = [&](Point from) {
      walk_distance = 0.0f;
      corner = false;
      current = target;
      old_ahead = ahead;
      direction = in.facing;
      ahead = target + unit_step(in.facing);
      previous = from;
      before_previous = previous * 2.0f - target;
      walked_from = from;
    };
    if (step == key) {
      if (far) restart(target - unit_step(in.came_from));
    } else if (moving) {
      if (far) {
        restart(target - unit_step(in.came_from));
      } else {
        before_previous = previous;
        previous = current;
        current = target;
        old_ahead = ahead;
        ahead = target + unit_step(in.facing);
        corner = (direction & 7) != (in.came_from & 7);
        direction = in.facing;
      }
    } else {
      restart(far ? target - unit_step(in.came_from) : drawn);
    }
    step = key;
    moving = true;

    // The drawn point runs from (p0 + 2 p1 + c) / 4 at t = 0 to
    // (p1 + 2 c + ahead) / 4 at t = 1, cutting each cell corner by a quarter
    // step on either side.
    const Point c = corner ? old_ahead * (1.0f - t) + current * t : current;
    const float theta = (t + 0.02f * std::sin(kTwoPi * t)) * kHalfPi;
    const float s = std::sin(theta);
    const float k = std::cos(theta);
    Point p = previous * ((1.0f + k) / 4.0f) + before_previous * ((1.0f - s) / 4.0f) + c * ((1.0f + s) / 4.0f) +
              ahead * ((1.0f - k) / 4.0f);
    if (in.side_step) {
      // Stepping aside: a bulge of a third of a cell at mid-step.
      const Point along_step = c - previous;
      const float l = length(along_step);
      if (l > 0.0f) {
        const float g = std::sin(kPi * t) / (3.0f * l);
        p[0] -= along_step[1] * g;
        p[1] += along_step[0] * g;
      }
    }
    const Point move = p - drawn;
    drawn = p;
    walk_distance += distance(walked_from, p);
    // A frame without movement keeps the heading it has.
    if (move[0] != 0.0f) {
      target_heading = std::atan2(move[1], move[0]);
    } else if (move[1] != 0.0f) {
      target_heading = move[1] < 0.0f ? -kHalfPi : kHalfPi;
    }
  }

  distance_total += distance(was, drawn);

  // Turning: one turn per second, faster for large turns.
  if (dt > 0.0f) {
    const float delta = wrap_angle(target_heading - heading);
    const float allowance = std::fmax(dt, 1e-5f) * kTwoPi;
    if (std::fabs(delta) <= allowance) {
      heading = target_heading;
    } else {
      const float size = std::fabs(delta);
      const float boost = size <= kPi / 4.0f ? 1.0f : size * 4.0f / kPi;
      heading += std::copysign(std::fmin(size, allowance * boost), delta);
    }
    heading = wrap_angle(heading);
  }
}

Point nudge_from(Point push, Point position, Point other) {
  const Point delta = position - other;
  const float l = length(delta);
  if (!(l < 0.84f)) return push;
  const Point u = l < 1e-4f ? Point{1.0f, 0.0f} : delta * (1.0f / l);
  const float weight = 1.0f - l / 0.84f;
  push = push + Point{u[0] * weight * 0.008f, u[1] * weight * 0.008f};
  const float size = length(push);
  if (size > 0.18f) push = push * (0.18f / size);
  return push;
}

float seconds_since_death(const DeathRecord& death, std::uint64_t now, float tick_fraction) {
  return (static_cast<float>(saturating_sub(now, death.tick)) + util::clamp01(tick_fraction)) * 0.1f;
}

RagdollRest ragdoll_rest(const DeathRecord& death, Point position, float heading, float seconds) {
  const float s = std::fmax(seconds, 0.0f);
  constexpr float kSettled = 1.5f;
  float c = 1.0f;
  float f = 1.0f;
  if (s < kSettled) {
    // c eases in; f is a damped swing from 0 to 1.
    c = util::clamp01(1.0f - std::exp(-9.0f * s));
    const float w = 8.359277f * s;
    f = 1.0f - (std::sin(w) * 0.85533714f + std::cos(w)) * std::exp(-7.15f * s);
  }
  constexpr float kTurnUnit = kTwoPi / 1024.0f;
  constexpr float kOffsetUnit = 1.4f / 1024.0f;

  RagdollRest out;
  const float toward = figure_anim::heading_of_direction(death.direction) + static_cast<float>(death.turn_offset) * kTurnUnit;
  const float turn = util::clampf(wrap_angle(toward - heading), -0.5f, 0.5f) * c;
  out.heading = wrap_angle(heading + turn);
  out.tilt = util::clampf(f * static_cast<float>(death.fall_angle) * kTurnUnit, -0.9f, 0.9f);
  const Point offset{static_cast<float>(death.offset_x) * kOffsetUnit, static_cast<float>(death.offset_y) * kOffsetUnit};
  out.position = position + offset * c;
  if (s < kSettled) {
    const float b = std::fmin(s / 0.35f, 1.0f);
    const float cells = length(offset) / 1.4f;
    out.hop = b < 1.0f ? (1.0f - b) * std::fmin(cells, 1.0f) * 0.16f * 4.0f * b : 0.0f;
  }
  out.active = true;
  return out;
}

}  // namespace rw_render::figure_motion
