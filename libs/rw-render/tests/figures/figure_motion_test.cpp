#include "rw/render/figures/figure_motion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rw/game/figure.hpp"
#include "rw/render/figures/figure_anim.hpp"

using namespace rw_render::figure_motion;
using rw_render::work_pose::Bone;
using rw_render::work_pose::Path;
using rw_render::work_pose::Stand;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A walker stepping onto (x, y), `elapsed` of `total` ticks into the step.
MotionInput walking(std::uint16_t x, std::uint16_t y, std::uint8_t came_from, std::uint8_t facing,
                    std::uint16_t total = 4, std::uint16_t elapsed = 0) {
  MotionInput in;
  in.stance = Stance::kWalking;
  in.cell_x = x;
  in.cell_y = y;
  in.ticks_total = total;
  in.ticks_remaining = static_cast<std::uint16_t>(total - elapsed);
  in.came_from = came_from;
  in.facing = facing;
  return in;
}

MotionInput in_stance(std::uint8_t stance, std::uint16_t x, std::uint16_t y, float approach = 0.0f) {
  MotionInput in;
  in.stance = stance;
  in.approach_speed = approach;
  in.cell_x = x;
  in.cell_y = y;
  in.ticks_total = 1;
  in.ticks_remaining = 1;
  return in;
}

// Steps that begin at `tick`: the step key is the tick at which the step began.
struct Walk {
  FigureMotion m;
  std::uint64_t tick = 100;

  // Begins the next step onto (x, y) and shows it at fraction t of the step
  // (four ticks long).
  Point step(std::uint16_t x, std::uint16_t y, std::uint8_t came_from, std::uint8_t facing, float t) {
    tick += 4;
    return at(x, y, came_from, facing, t);
  }
  // Shows the current step at fraction t.
  Point at(std::uint16_t x, std::uint16_t y, std::uint8_t came_from, std::uint8_t facing, float t) {
    const float ticks = t * 4.0f;
    const auto whole = static_cast<std::uint16_t>(std::fmin(std::floor(ticks), 3.0f));
    m.update(walking(x, y, came_from, facing, 4, whole), tick + whole, ticks - whole, 0.0f);
    return m.drawn;
  }
};

void expect_point(Point got, Point want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got[0], want[0], tolerance);
  EXPECT_NEAR(got[1], want[1], tolerance);
}

}  // namespace

TEST(Stance, ByJobFlagsAndStanding) {
  const std::uint16_t walk_jobs[] = {2,  6,  8,  9,  13, 15, 16, 17,  22,  24,  27,  29,  33,  36,  38,  39,  45,
                                     49, 53, 55, 58, 61, 66, 72, 73,  77,  79,  80,  84,  86,  88,  89,  91,  93,
                                     96, 99, 100, 102, 107, 110, 125, 127, 129, 132, 133, 139, 141, 144, 145, 146};
  for (std::uint16_t job : walk_jobs) {
    EXPECT_TRUE(is_walk_job(job)) << job;
    EXPECT_EQ(Stance::of(job, 0, false), (Stance{Stance::kWalking, 0.0f})) << job;
    EXPECT_EQ(Stance::of(job, 0, true).value, Stance::kStanding) << job;
    EXPECT_EQ(Stance::of(job, 0x080, false).value, Stance::kStanding) << job;
    EXPECT_EQ(Stance::of(job, 0x100, false).value, Stance::kStanding) << job;
    EXPECT_EQ(Stance::of(job, ~0x180u, false).value, Stance::kWalking) << job;
  }
  EXPECT_EQ(Stance::of(68, 0, false).value, Stance::kWalking);
  EXPECT_EQ(Stance::of(69, 0x100, false).value, Stance::kStanding);
  EXPECT_FALSE(is_walk_job(68));
  EXPECT_FALSE(is_walk_job(1));
  EXPECT_FALSE(is_walk_job(65535));

  for (std::uint16_t job : {7, 43, 71, 74, 138, 1, 19, 23, 28, 32, 42, 44, 47, 51, 52, 76, 82, 95, 104, 106, 112, 119,
                            126, 134, 140})
    EXPECT_EQ(Stance::of(job, 0x180, true), (Stance{Stance::kActing, 0.0f})) << job;
  for (std::uint16_t job : {26, 41, 54, 60, 78, 87, 115, 122, 124, 137})
    EXPECT_EQ(Stance::of(job, 0, false), (Stance{Stance::kEasing, 1.5f})) << job;
  for (std::uint16_t job : {40, 111}) EXPECT_EQ(Stance::of(job, 0, false), (Stance{Stance::kEasing, 0.2f})) << job;
  for (std::uint16_t job : {0, 5, 105, 114, 147, 65535}) EXPECT_EQ(Stance::of(job, 0, false), Stance{}) << job;
}

TEST(MotionInput, FromTheFigureRecord) {
  rw_game::figure::Figure f;
  f.job.job = 40;
  f.job.job_flags = 0x60;
  f.flags = 0x40000 | rw_game::figure::flag::kEngagementEnding;
  f.cell = {300, 7};
  f.job_timer = {3, 111, 9, 222};
  f.facing = 5;
  f.good = 19;
  f.stats[rw_game::figure::kLife] = {120, -20, -1, 10, 9};

  const MotionRecord r = record_of(f);
  EXPECT_EQ(r.job, 40);
  EXPECT_EQ(r.movement_flags, 0x60);
  EXPECT_EQ(r.state_flags, 0x42000u);
  EXPECT_EQ(r.cell_x, 300);
  EXPECT_EQ(r.cell_y, 7);
  EXPECT_EQ(r.ticks_remaining, 3);
  EXPECT_EQ(r.ticks_total, 9);
  EXPECT_EQ(r.step_direction, 5);
  EXPECT_EQ(r.goods, 19);
  EXPECT_EQ(r.life, (Life{120, -20, 0xFFFF, 10}));
  EXPECT_EQ(r.life.maximum(), 110);

  const MotionInput in = MotionInput::of(f, 2, false);
  EXPECT_EQ(in.stance, Stance::kEasing);
  EXPECT_EQ(in.approach_speed, 0.2f);
  EXPECT_EQ(in.cell_x, 300);
  EXPECT_EQ(in.cell_y, 7);
  EXPECT_EQ(in.speed_factor, 0.0f);
  EXPECT_EQ(in.ticks_remaining, 3);
  EXPECT_EQ(in.ticks_total, 9);
  EXPECT_TRUE(in.side_step);
  EXPECT_EQ(in.came_from, 5);
  EXPECT_EQ(in.facing, 2);
  EXPECT_EQ(MotionInput::of(r, 2, false), in);
}

TEST(FigureMotion, NewStateStandsOnItsCell) {
  const FigureMotion m = FigureMotion::at(12, 34, 6);
  for (Point p : {m.before_previous, m.previous, m.current, m.ahead, m.old_ahead, m.drawn}) EXPECT_EQ(p, (Point{12, 34}));
  EXPECT_EQ(m.heading, kPi / 2);
  EXPECT_EQ(m.direction, 6);
  EXPECT_FALSE(m.step || m.lift || m.work_place || m.moving || m.corner);
  EXPECT_EQ(m.walk_distance, 0.0f);
}

TEST(FigureMotion, WalkingStraightGoesFromCellToCell) {
  Walk w{FigureMotion::at(5, 5, 0)};
  expect_point(w.step(6, 5, 0, 0, 0.0f), {5, 5});
  EXPECT_TRUE(w.m.moving);
  EXPECT_EQ(w.m.step, 104u);
  for (float t : {0.25f, 0.5f, 0.75f}) {
    const Point p = w.at(6, 5, 0, 0, t);
    EXPECT_NEAR(p[1], 5.0f, 1e-6f);
    EXPECT_GT(p[0], 5.0f);
    EXPECT_LT(p[0], 6.0f);
  }
  expect_point(w.at(6, 5, 0, 0, 1.0f), {6, 5});
  // The next steps start where the last one ended.
  expect_point(w.step(7, 5, 0, 0, 0.0f), {6, 5});
  expect_point(w.at(7, 5, 0, 0, 0.5f), {6.5f, 5});
  expect_point(w.at(7, 5, 0, 0, 1.0f), {7, 5});
  EXPECT_FALSE(w.m.corner);
  EXPECT_NEAR(w.m.walk_distance, 2.0f, 1e-4f);
  EXPECT_NEAR(w.m.distance_total, 2.0f, 1e-4f);
}

TEST(FigureMotion, TurningCutsTheCornerByAQuarterCell) {
  // East along y = 5, then north (direction 2) at the corner cell (6, 5):
  // the figure faces north as it reaches the corner.
  Walk w{FigureMotion::at(4, 5, 0)};
  w.step(5, 5, 0, 0, 0.0f);
  w.at(5, 5, 0, 0, 1.0f);
  expect_point(w.step(6, 5, 0, 2, 0.0f), {5, 5});
  // Instead of the corner cell: a quarter cell before it and a quarter after.
  expect_point(w.at(6, 5, 0, 2, 1.0f), {5.75f, 4.75f});
  expect_point(w.step(6, 4, 2, 2, 0.0f), {5.75f, 4.75f});
  expect_point(w.at(6, 4, 2, 2, 1.0f), {6, 4});

  // A turn that the facing did not announce swings through the old way ahead.
  Walk v{FigureMotion::at(4, 5, 0)};
  v.step(5, 5, 0, 0, 0.0f);
  v.step(6, 5, 0, 0, 1.0f);
  expect_point(v.step(6, 4, 2, 2, 0.0f), {6, 5});
  EXPECT_TRUE(v.m.corner);
  EXPECT_EQ(v.m.old_ahead, (Point{7, 5}));
  expect_point(v.at(6, 4, 2, 2, 1.0f), {6, 4});
}

TEST(FigureMotion, AFarMoveSnapsAndRestartsTheWalk) {
  Walk w{FigureMotion::at(5, 5, 0)};
  w.step(6, 5, 0, 0, 0.0f);
  w.at(6, 5, 0, 0, 0.5f);
  EXPECT_GT(w.m.walk_distance, 0.0f);
  // Three cells in one step: drawn one step behind the new cell, walk distance 0.
  expect_point(w.step(9, 5, 0, 0, 0.0f), {8, 5});
  EXPECT_EQ(w.m.walk_distance, 0.0f);
  EXPECT_EQ(w.m.previous, (Point{8, 5}));
  EXPECT_EQ(w.m.before_previous, (Point{7, 5}));
  expect_point(w.at(9, 5, 0, 0, 0.5f), {8.5f, 5});
  EXPECT_NEAR(w.m.walk_distance, 0.5f, 1e-5f);

  // Within the same step too.
  expect_point(w.at(9, 9, 6, 6, 0.0f), {9, 8});
  EXPECT_EQ(w.m.walk_distance, 0.0f);
}

TEST(FigureMotion, StartingFromStandGlidesFromTheDrawnPosition) {
  FigureMotion m = FigureMotion::at(5, 5, 0);
  m.drawn = {5.2f, 5.1f};
  m.update(walking(6, 5, 0, 0), 10, 0.0f, 0.0f);
  EXPECT_EQ(m.previous, (Point{5.2f, 5.1f}));
  expect_point(m.drawn, {5.2f, 5.1f});
  EXPECT_NEAR(m.walk_distance, 0.0f, 1e-6f);

  // From far away it starts one step behind the cell.
  FigureMotion far = FigureMotion::at(0, 0, 0);
  far.update(walking(10, 10, 7, 7), 10, 0.0f, 0.0f);
  expect_point(far.drawn, {9, 9});
}

TEST(FigureMotion, SpeedChangesKeepTheWalkPhase) {
  FigureMotion m = FigureMotion::at(5, 5, 0);
  MotionInput in = walking(6, 5, 0, 0, 4, 2);
  in.speed_factor = 2.0f;
  m.update(in, 12, 0.0f, 0.0f);
  const float walked = m.walk_distance;
  EXPECT_EQ(m.speed_factor, 2.0f);
  in.speed_factor = 3.0f;
  m.update(in, 12, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(m.walk_distance, walked * 1.5f);
  EXPECT_EQ(m.speed_factor, 3.0f);
  for (float ignored : {0.0f, NAN, INFINITY, -1.0f}) {
    in.speed_factor = ignored;
    m.update(in, 12, 0.0f, 0.0f);
    EXPECT_EQ(m.speed_factor, 3.0f);
  }
}

TEST(FigureMotion, SideStepBulgesAThirdOfACell) {
  FigureMotion m = FigureMotion::at(5, 5, 0);
  MotionInput in = walking(6, 5, 0, 0, 4, 2);
  in.side_step = true;
  m.update(in, 12, 0.0f, 0.0f);
  expect_point(m.drawn, {5.5f, 5.0f + 1.0f / 3.0f});
}

TEST(FigureMotion, StepKeyAndProgressStayInRange) {
  FigureMotion m = FigureMotion::at(5, 5, 0);
  m.update(walking(6, 5, 0, 0, 10, 4), 2, 0.0f, 0.0f);  // the step began before tick 0
  EXPECT_EQ(m.step, 0u);
  m.update(walking(6, 5, 0, 0, 10, 4), UINT64_MAX, 0.5f, 0.0f);
  EXPECT_EQ(m.step, (std::uint64_t{1} << 63) - 1 - 4);

  // More ticks remaining than the step has, a zero-length step, a fraction out of range.
  FigureMotion n = FigureMotion::at(5, 5, 0);
  n.update(walking(6, 5, 0, 0, 0, 0), 10, 7.0f, 0.0f);
  expect_point(n.drawn, {6, 5});  // t = 1
  FigureMotion o = FigureMotion::at(5, 5, 0);
  MotionInput odd = walking(6, 5, 0, 0, 2, 0);
  odd.ticks_remaining = 9;
  o.update(odd, 10, -3.0f, 0.0f);
  expect_point(o.drawn, {5, 5});  // t = 0
}

TEST(FigureMotion, TurningIsRateLimited) {
  const auto turned = [](float from, float to, float dt) {
    FigureMotion m = FigureMotion::at(5, 5, 0);
    m.heading = from;
    m.work_place = Stand{to, 1.5f, 5.0f, 5.0f};
    m.update(in_stance(Stance::kEasing, 5, 5, 1.5f), 10, 0.0f, dt);
    return m.heading;
  };
  const float deg170 = 170.0f * kPi / 180.0f;
  EXPECT_NEAR(turned(0.0f, deg170, 0.1f), 2.3736f, 1e-3f);  // allowance 0.628 × boost 3.78
  EXPECT_NEAR(turned(0.0f, -deg170, 0.1f), -2.3736f, 1e-3f);
  EXPECT_NEAR(turned(0.0f, 0.7f, 0.1f), 0.2f * kPi, 1e-6f);  // under 45°: no boost
  EXPECT_EQ(turned(0.0f, 0.6f, 0.1f), 0.6f);                 // within the allowance: straight there
  EXPECT_EQ(turned(0.3f, 2.0f, 0.0f), 0.3f);                 // no time, no turn
  EXPECT_EQ(turned(0.3f, 2.0f, -1.0f), 0.3f);
  // Across ±π the short way round, and the result wrapped into (−π, π].
  EXPECT_NEAR(turned(3.0f, -3.0f, 0.1f), -3.0f, 1e-6f);
  EXPECT_NEAR(turned(3.1f, -3.1f, 0.001f), 3.1f + 0.002f * kPi, 1e-5f);
  EXPECT_NEAR(turned(3.1f, -3.1f, 0.01f), 3.1f + 0.02f * kPi - 2.0f * kPi, 1e-5f);
  EXPECT_EQ(turned(0.0f, -kPi, 1.0f), 3.14159274f);
}

TEST(FigureMotion, WalkingHeadingFollowsTheMove) {
  Walk w{FigureMotion::at(5, 5, 0)};
  w.m.heading = 1.0f;
  w.step(5, 4, 2, 2, 0.0f);
  EXPECT_EQ(w.m.heading, 1.0f);  // no time passed
  w.m.update(walking(5, 4, 2, 2, 4, 1), w.tick + 1, 0.0f, 1.0f);
  EXPECT_NEAR(w.m.heading, -kPi / 2, 1e-5f);  // straight up
  // A frame that does not move keeps the heading (it does not turn to +y).
  w.m.update(walking(5, 4, 2, 2, 4, 1), w.tick + 1, 0.0f, 1.0f);
  EXPECT_NEAR(w.m.heading, -kPi / 2, 1e-5f);
}

TEST(FigureMotion, EasingTowardTheCellByStance) {
  struct Case {
    std::uint8_t stance;
    float approach;
    Point from;
    Point want;  // after 0.1 s, toward (10, 10)
  };
  const Case cases[] = {
      {Stance::kStanding, 0, {10, 9.5f}, {10, 9.5f}},  // close: stays
      {Stance::kActing, 0, {10, 9.5f}, {10, 9.5f}},
      {Stance::kActing, 0, {10, 8}, {10, 8.4f}},        // 4 cells per second
      {Stance::kStanding, 0, {10, 7.5f}, {10, 7.9f}},   // 2.5 away still eases
      {Stance::kActing, 0, {10, 7.4f}, {10, 10}},       // farther jumps
      {Stance::kEasing, 1.5f, {10, 9.5f}, {10, 9.65f}}, // close: its own speed
      {Stance::kEasing, 1.5f, {10, 9.9f}, {10, 10}},    // never past the cell
      {Stance::kEasing, 1.5f, {10, 8.5f}, {10, 8.9f}},
      {Stance::kEasing, 1.5f, {10, 7}, {10, 10}},
      {Stance::kOther, 0, {10, 9.9f}, {10, 10}},
      {9, 0, {10, 9.9f}, {10, 10}},
  };
  for (const Case& c : cases) {
    FigureMotion m = FigureMotion::at(0, 0, 0);
    m.drawn = c.from;
    MotionInput in = in_stance(c.stance, 10, 10, c.approach);
    in.facing = 4;
    m.update(in, 10, 0.0f, 0.1f);
    expect_point(m.drawn, c.want);
    EXPECT_EQ(m.current, (Point{10, 10}));
    EXPECT_EQ(m.ahead, (Point{10, 10}));
    EXPECT_EQ(m.direction, 4);
    EXPECT_EQ(m.moving, false);
    EXPECT_EQ(m.step, 10u);
  }
  // A standing walker keeps its corner points valid; a negative frame length does not move.
  FigureMotion m = FigureMotion::at(0, 0, 0);
  m.moving = true;
  m.drawn = {10, 8};
  m.update(in_stance(Stance::kStanding, 10, 10), 10, 0.0f, -0.1f);
  EXPECT_TRUE(m.moving);
  expect_point(m.drawn, {10, 8});
}

TEST(FigureMotion, WorkSpotsAndPaths) {
  // A spot beside the target: eased at its settle speed when close, at 4.0
  // otherwise, jumped to from afar; faced as the spot says.
  FigureMotion m = FigureMotion::at(10, 10, 0);
  m.set_work_place(Stand{1.0f, 1.5f, 10.0f, 10.5f});
  m.update(in_stance(Stance::kEasing, 10, 10, 1.5f), 10, 0.0f, 0.1f);
  expect_point(m.drawn, {10, 10.15f});
  EXPECT_FALSE(m.lift);
  m.drawn = {10, 12};
  m.update(in_stance(Stance::kEasing, 10, 10, 1.5f), 10, 0.0f, 0.1f);
  expect_point(m.drawn, {10, 11.6f});
  m.drawn = {10, 13.01f};
  m.update(in_stance(Stance::kEasing, 10, 10, 1.5f), 10, 0.0f, 0.1f);
  expect_point(m.drawn, {10, 10.5f});
  // A spot is only for easing stances: an acting figure eases toward its cell.
  m.update(in_stance(Stance::kActing, 10, 10), 10, 0.0f, 0.1f);
  expect_point(m.drawn, {10, 10.5f});

  // A work bone: straight there, lifted to its height when found.
  m.set_work_place(Bone{3.5f, 4.5f, 0.5f, true, 0.75f});
  m.update(in_stance(Stance::kActing, 10, 10), 10, 0.0f, 1.0f);
  EXPECT_EQ(m.drawn, (Point{3.5f, 4.5f}));
  EXPECT_EQ(m.lift, 0.75f);
  EXPECT_EQ(m.heading, 0.5f);
  m.set_work_place(Bone{3.0f, 4.0f, 0.0f, false, 9.0f});
  m.update(in_stance(Stance::kActing, 10, 10), 10, 0.0f, 1.0f);
  EXPECT_EQ(m.drawn, (Point{3, 4}));
  EXPECT_FALSE(m.lift);
  m.update(in_stance(Stance::kStanding, 10, 10), 10, 0.0f, 1.0f);
  expect_point(m.drawn, {10, 10});  // not a stance that works at a bone: jumps to its cell

  // A path: walked as the step progresses, at the path's heights and headings.
  m.set_work_place(Path{{{0, 0, 1.0f}, {2, 0, 2.0f}, {2, 2, 0.0f}}});
  MotionInput entering = in_stance(Stance::kWalking, 7, 7);
  entering.ticks_total = 4;
  entering.ticks_remaining = 2;  // halfway
  entering.facing = 3;
  m.update(entering, 20, 0.0f, 0.0f);
  EXPECT_EQ(m.drawn, (Point{2, 0}));
  EXPECT_EQ(m.lift, 2.0f);
  EXPECT_EQ(m.current, (Point{7, 7}));
  EXPECT_EQ(m.direction, 3);
  EXPECT_TRUE(m.moving);
  EXPECT_EQ(m.step, 18u);
  const float walked = m.walk_distance;
  m.update(entering, 20, 0.5f, 1.0f);  // t = 0.625: a quarter of the way up the second leg
  EXPECT_EQ(m.drawn, (Point{2, 0.5f}));
  EXPECT_FLOAT_EQ(m.lift.value(), 1.5f);
  EXPECT_FLOAT_EQ(m.walk_distance, walked + 0.5f);
  EXPECT_FLOAT_EQ(m.heading, kPi / 2);
  // An empty path is no path.
  m.set_work_place(Path{});
  m.update(entering, 20, 0.5f, 1.0f);
  EXPECT_FALSE(m.lift);
}

TEST(FigureMotion, NudgingApart) {
  const Point p = nudge_from({0, 0}, {1.42f, 3}, {1, 3});
  EXPECT_NEAR(p[0], 0.004f, 1e-7f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(nudge_from({0, 0}, {2, 2}, {2, 2}), (Point{0.008f, 0}));
  EXPECT_EQ(nudge_from({0.1f, 0.2f}, {0, 0}, {0.84f, 0}), (Point{0.1f, 0.2f}));
  EXPECT_EQ(nudge_from({0.1f, 0.2f}, {NAN, 0}, {0, 0}), (Point{0.1f, 0.2f}));
  const Point q = nudge_from({0, 0.179f}, {0, 0.42f}, {0, 0});  // capped at 0.18
  EXPECT_NEAR(q[1], 0.18f, 1e-6f);
  const Point diag = nudge_from({0, 0}, {0, 0}, {0.3f, 0.4f});
  EXPECT_NEAR(diag[0], -0.6f * (1.0f - 0.5f / 0.84f) * 0.008f, 1e-8f);
  EXPECT_NEAR(diag[1], -0.8f * (1.0f - 0.5f / 0.84f) * 0.008f, 1e-8f);
}

TEST(FigureMotion, DeathMotion) {
  const DeathRecord death{1000, 512, -1024, 256, 128, 6};
  EXPECT_FLOAT_EQ(seconds_since_death(death, 1000, 0.5f), 0.05f);
  EXPECT_FLOAT_EQ(seconds_since_death(death, 1012, 2.0f), 1.3f);
  EXPECT_FLOAT_EQ(seconds_since_death(death, 3, 0.25f), 0.025f);  // before the death tick

  const RagdollRest start = ragdoll_rest(death, {7, 8}, 0.25f, 0.0f);
  EXPECT_EQ(start, (RagdollRest{0.25f, 0.0f, {7, 8}, 0.0f, true}));
  EXPECT_EQ(ragdoll_rest(death, {7, 8}, 0.25f, -3.0f), start);

  const RagdollRest rest = ragdoll_rest(death, {7, 8}, 0.25f, 1.5f);
  for (float s : {1.6f, 3.0f, 1e6f}) EXPECT_EQ(ragdoll_rest(death, {7, 8}, 0.25f, s), rest) << s;
  // Turned toward the fall (π/2 + π/4), at most half a radian.
  EXPECT_FLOAT_EQ(rest.heading, 0.75f);
  EXPECT_FLOAT_EQ(rest.tilt, 0.9f);  // a quarter turn clamped
  EXPECT_FLOAT_EQ(rest.position[0], 7.7f);
  EXPECT_FLOAT_EQ(rest.position[1], 6.6f);
  EXPECT_EQ(rest.hop, 0.0f);
  EXPECT_TRUE(rest.active);

  // A small turn is made whole; a hop rises and falls within 0.35 s.
  const DeathRecord slight{0, 0, 0, 100, 0, 0};
  EXPECT_FLOAT_EQ(ragdoll_rest(slight, {0, 0}, 0.2f, 2.0f).heading, 0.0f);
  EXPECT_FLOAT_EQ(ragdoll_rest(slight, {0, 0}, 0.2f, 2.0f).tilt, 100.0f * 2.0f * kPi / 1024.0f);
  const float mid = ragdoll_rest(death, {7, 8}, 0.25f, 0.175f).hop;
  EXPECT_NEAR(mid, 0.25f * std::fmin(std::sqrt(1.25f), 1.0f) * 0.64f, 1e-6f);
  EXPECT_EQ(ragdoll_rest(death, {7, 8}, 0.25f, 0.35f).hop, 0.0f);
  // Heading past ±π wraps.
  const DeathRecord back{0, 0, 0, 0, 0, 4};
  EXPECT_FLOAT_EQ(ragdoll_rest(back, {0, 0}, 3.0f, 2.0f).heading, 3.0f + (kPi - 3.0f));
  const float h = ragdoll_rest(back, {0, 0}, -3.0f, 2.0f).heading;  // turned past −π
  EXPECT_NEAR(std::fabs(h), kPi, 1e-5f);
  EXPECT_GT(h, -kPi);
}
