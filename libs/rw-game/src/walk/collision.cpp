#include "rw/game/walk/collision.hpp"

#include <algorithm>
#include <cstdlib>

#include "rw/game/path.hpp"
#include "rw/game/tick_passes.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/walk/job_calls.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

using rw_view::vocab::Direction;
namespace jf = figure::job_flag;
namespace wf = walk_fields;

constexpr std::uint32_t kStepAgain = 0x0010;
constexpr std::uint32_t kWaiting = figure::flag::kWaiting;
constexpr std::uint32_t kSwapping = figure::flag::kSwapping;
constexpr std::uint32_t kNoWay = figure::flag::kNoWay;
constexpr std::uint32_t kNeverGivesWay = figure::flag::kFrozen | figure::flag::kNeverGivesWay;
constexpr std::uint16_t kKeptJobFlags = 0xC73F;
constexpr std::uint8_t kAvatarKind = 10;
constexpr std::uint8_t kFriendlyRetries = 5;
constexpr std::uint8_t kHostileRetries = 10;

figure::Figure* find(World& w, std::uint16_t id) {
  const auto it = w.figures.find(id);
  return it == w.figures.end() ? nullptr : &it->second;
}

void forget_route_word(figure::Figure& f) {
  wf::route_code(f) = 0;
  wf::route_heading(f) = 0;
  wf::forced_step(f) = 0;
  wf::step_mark(f) = 0;
}

bool hostile(const World& w, std::uint16_t blocker, const figure::Figure& g, std::uint16_t walker,
             const figure::Figure& f) {
  if (w.battle_rules) return enemies(w, blocker, walker);
  return g.owner != f.owner && g.owner != 0 && f.owner != 0;
}

// The swap rule for a friendly blocker: it idles, or it is itself forced
// toward the walker in a moving job.
bool swaps_with(const figure::Figure& g, Direction d) {
  if ((g.flags & kNeverGivesWay) != 0 || wf::held_in_place(g) || (g.next_job.job_flags & jf::kHoldsJob) != 0)
    return false;
  if (job::is_idle_job(g.job.job)) return true;
  const std::uint8_t forced = wf::forced_step(g);
  if ((forced & wf::kForced) == 0 || !job::is_moving_job(g.job.job)) return false;
  const int e = forced & 7;
  return d == (e + 4) % 8 || d == (e + 3) % 8 || d == (e + 5) % 8;
}

StepVerdict judge(World& w, std::uint16_t id, Direction d, std::uint32_t code) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return {};
  wf::route_code(*f) = code;
  wf::route_heading(*f) = d;
  const auto next = f->cell.step(d);
  if (!next) return {};
  const auto here = w.grid.index_of(f->cell.x, f->cell.y);
  const bool open = here && (w.grid.cells[*here].path_bits & (1u << d)) != 0;

  const auto blocker = figure_at(w, *next, id);
  if (!blocker) {
    if (open) {
      wf::forced_step(*f) = 0;
      return {StepVerdict::kStep, d, 0};
    }
    forget_route_word(*f);
    clear_route(w, id);
    return {StepVerdict::kWait, 0, 0};
  }
  figure::Figure& g = w.figures.at(*blocker);
  if (!hostile(w, *blocker, g, id, *f) && g.job.kind != kAvatarKind) {
    if (swaps_with(g, d)) {
      wf::forced_step(*f) = 0;
      wf::route_heading(*f) = d;
      wf::route_code(g) = 0;
      wf::route_heading(g) = 0;
      wf::forced_step(g) = 0;
      return {StepVerdict::kSwap, d, *blocker};
    }
    if (wf::held_in_place(g) || job::is_working_job(g.job.job)) {
      forget_route_word(*f);
      clear_route(w, id);
      return {StepVerdict::kWait, d, 0};
    }
    if (wf::step_mark(*f) < kFriendlyRetries) {
      wf::forced_step(*f) = static_cast<std::uint8_t>(d | wf::kForced);
      ++wf::step_mark(*f);
      return {StepVerdict::kWait, d, 0};
    }
    drop_plan(w, id, true);
    return {StepVerdict::kWait, d, 0};
  }
  if (wf::step_mark(*f) < kHostileRetries) {
    wf::route_code(*f) = 0;
    wf::route_heading(*f) = 0;
    wf::forced_step(*f) = 0;
    ++wf::step_mark(*f);
    return {StepVerdict::kWait, 0, 0};
  }
  drop_plan(w, id, false);
  wf::step_mark(w.figures.at(id)) = 0;
  if ((w.figures.at(id).job.job_flags & jf::kNeverGiveUp) != 0) return {StepVerdict::kWait, 0, 0};
  return {StepVerdict::kGiveUp, 0, 0};
}

// A pushed idle figure walks to the cell it was pushed to, and so goes back
// to idling there.
void step_aside(World& w, std::uint16_t id, Cell at) {
  clear_route(w, id);
  figure::Figure& g = w.figures.at(id);
  g.job.job = job::kGdJobStepAside;
  g.flags &= ~kNoWay;
  g.job.walk_x = at.x;
  g.job.walk_y = at.y;
  g.job.pathing_mode = 1;
  g.job.arg = 0;
  g.job.job_flags = static_cast<std::uint16_t>((g.job.job_flags & kKeptJobFlags) | jf::kWalkStarted);
  forget_route_word(g);
  wf::step_carry(g) = 0;
  wf::step_cost(g) = 0;
}

void swap(World& w, std::uint16_t id, Direction d, std::uint16_t partner) {
  figure::Figure* f = find(w, id);
  figure::Figure* g = find(w, partner);
  if (rooted(w, id) || f == nullptr || g == nullptr || wf::held_in_place(*f) || wf::held_in_place(*g)) return;
  const Cell a = f->cell;
  const Cell b = g->cell;
  f->job.job_flags &= ~jf::kWalkStarted;
  f->cell = b;
  f->facing = d;
  g->cell = a;
  g->facing = static_cast<std::uint8_t>((d & 7) ^ 4);
  g->flags &= ~kWaiting;
  if (job::steps_aside(g->job.job)) step_aside(w, partner, a);
  arm_step(w, id);
  arm_step(w, partner);
  f = &w.figures.at(id);
  g = &w.figures.at(partner);
  f->flags |= kSwapping;
  g->flags |= kSwapping;
  if (id < partner) {
    g->flags |= kStepAgain;
    g->job.job_flags |= jf::kSkipJob;
  }
}

}  // namespace

StepVerdict check_step(World& w, std::uint16_t id, Direction d, std::uint32_t code, bool following) {
  const StepVerdict v = judge(w, id, d, code);
  figure::Figure* f = find(w, id);
  if (f == nullptr || v.verdict == StepVerdict::kGiveUp || !following || code != 0) return v;
  if (v.verdict == StepVerdict::kWait && (wf::forced_step(*f) & wf::kForced) == 0) return v;
  wf::route_heading(*f) = 0;
  wf::step_mark(*f) = 0;
  return v;
}

std::uint8_t walk_step(World& w, std::uint16_t id, Planner& planner) {
  const WalkVerdict plan = plan_walk(w, id, planner);
  if (plan.status == WalkVerdict::kArrived) return kWalkArrived;
  if (plan.status == WalkVerdict::kNoRoute) return kWalkNoWay;
  if (plan.status == WalkVerdict::kWait) return kStillWalking;

  bool following = false;
  if (figure::Figure* f = find(w, id)) {
    following = wf::route_code(*f) != 0 && (wf::forced_step(*f) & wf::kForced) == 0;
    f->flags &= ~(kWaiting | kSwapping);
  }
  const StepVerdict v = check_step(w, id, plan.direction, plan.code.value, following);
  switch (v.verdict) {
    case StepVerdict::kStep: {
      // A rooted walker has already spent the turn of its route word.
      if (rooted(w, id)) return kStillWalking;
      figure::Figure* f = find(w, id);
      if (f == nullptr || wf::held_in_place(*f)) return kStillWalking;
      const auto next = f->cell.step(v.direction);
      if (!next) return kStillWalking;
      f->job.job_flags &= ~jf::kWalkStarted;
      f->last_facing = f->facing;
      f->facing = v.direction;
      wf::route_heading(*f) = wf::route_code(*f) != 0 ? v.direction : 0;
      f->cell = *next;
      arm_step(w, id);
      return kStillWalking;
    }
    case StepVerdict::kWait:
      if (figure::Figure* f = find(w, id)) {
        f->facing = v.direction;
        wf::countdown(*f) = w.rules.collision_wait_ticks;
        wf::countdown_start(*f) = w.rules.collision_wait_ticks;
        wf::step_carry(*f) = 0;
        wf::step_cost(*f) = 0;
        f->flags |= kWaiting;
      }
      return kStillWalking;
    case StepVerdict::kSwap: swap(w, id, v.direction, v.partner); return kStillWalking;
    default: return kWalkNoWay;
  }
}

void drop_plan(World& w, std::uint16_t id, bool clear) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  forget_route_word(*f);
  if (clear) {
    clear_route(w, id);
  } else {
    set_route(w, id, {});
  }
}

std::optional<std::uint16_t> figure_at(const World& w, Cell c, std::uint16_t excluded) {
  for (const auto& [id, f] : w.figures)
    if (id != excluded && f.cell == c && wf::in_play(f)) return id;
  return std::nullopt;
}

std::optional<Direction> greedy_step(const World& w, std::uint16_t id, Cell from, Cell to) {
  const auto order = collision::greedy_order(from, to);
  const auto here = w.grid.index_of(from.x, from.y);
  if (!order || !here) return std::nullopt;
  const std::uint8_t bits = w.grid.cells[*here].path_bits;
  const int inner_last = int{w.grid.edge} - 2;
  const std::size_t tries = path::octile(from, to) > 1 ? 3 : 1;
  for (std::size_t i = 0; i < tries; ++i) {
    const Direction e = (*order)[i];
    if ((bits & (1u << e)) == 0) continue;
    const auto next = from.step(e);
    if (!next || next->x < 1 || next->y < 1 || next->x > inner_last || next->y > inner_last) continue;
    if (figure_at(w, *next, id)) continue;
    return e;
  }
  return std::nullopt;
}

Direction peek_next_direction(const World& w, std::uint16_t id) {
  const auto it = w.figures.find(id);
  if (it == w.figures.end()) return 0;
  const figure::Figure& f = it->second;
  if (wf::route_code(f) != 0) return path::next_step({wf::route_code(f)}, wf::route_heading(f) & 7).direction;
  Cell target{f.job.walk_x, f.job.walk_y};
  if ((f.job.pathing_mode == 2 || f.job.pathing_mode == 3) && f.job.target_kind == figure::kTargetFigure) {
    const auto t = w.figures.find(f.job.target);
    if (t == w.figures.end()) return f.facing;
    target = t->second.cell;
  }
  return greedy_step(w, id, f.cell, target).value_or(f.facing);
}

}  // namespace rw_game::world

namespace rw_game::collision {

std::optional<std::array<rw_view::vocab::Direction, 3>> greedy_order(rw_view::vocab::Cell from,
                                                                       rw_view::vocab::Cell to) {
  const int dx = int{to.x} - from.x;
  const int dy = int{to.y} - from.y;
  if (dx == 0 && dy == 0) return std::nullopt;
  if (dy == 0) return dx > 0 ? std::array<std::uint8_t, 3>{0, 7, 1} : std::array<std::uint8_t, 3>{4, 3, 5};
  if (dx == 0) return dy > 0 ? std::array<std::uint8_t, 3>{6, 5, 7} : std::array<std::uint8_t, 3>{2, 1, 3};
  const int adx = std::abs(dx);
  const int ady = std::abs(dy);
  const std::uint8_t diagonal = dx > 0 ? (dy > 0 ? 7 : 1) : (dy > 0 ? 5 : 3);
  const std::uint8_t along_x = dx > 0 ? 0 : 4;
  const std::uint8_t along_y = dy > 0 ? 6 : 2;
  const std::uint8_t major = adx >= ady ? along_x : along_y;
  const std::uint8_t minor = adx >= ady ? along_y : along_x;
  if (2 * std::min(adx, ady) < std::max(adx, ady)) return std::array<std::uint8_t, 3>{major, diagonal, minor};
  return std::array<std::uint8_t, 3>{diagonal, major, minor};
}

}  // namespace rw_game::collision
