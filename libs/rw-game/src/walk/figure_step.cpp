#include "rw/game/walk/figure_step.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rw/game/command_ops.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/path.hpp"
#include "rw/game/probe.hpp"
#include "rw/game/step.hpp"
#include "rw/game/walk/collision.hpp"
#include "rw/game/walk/job_calls.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

namespace jf = figure::job_flag;
namespace wf = walk_fields;
using namespace job;

constexpr int kMostPasses = 100;
constexpr std::uint32_t kOffMap = 0x0002;
constexpr std::uint32_t kStepAgain = 0x0010;  // step the figure once more this tick
constexpr std::uint32_t kFrozen = figure::flag::kFrozen;
constexpr std::uint32_t kNoWay = figure::flag::kNoWay;
constexpr std::uint32_t kLostMaster = 0x2000000;
constexpr std::uint16_t kKeptJobFlags = 0xC73F;
constexpr std::uint16_t kOrderedAttack = jf::kOrderedAttack;
constexpr std::uint8_t kWalkerKind = 2;
constexpr std::uint8_t kPetKind = 12;
constexpr std::uint8_t kBattleRestep = 5;
constexpr std::uint16_t kMeleeRange = figure::kAbilityRangedStance;
constexpr std::uint16_t kMeleeRightHand = figure::kAbilityMeleeBlow;
constexpr std::uint16_t kMasterNear = 7;
constexpr std::uint32_t kMasterRouteSteps = 6;
constexpr std::uint16_t kKillingBlow = 32767;

// Figure kinds that idle where they stand.
constexpr std::array<std::uint8_t, 21> kIdleInPlaceKinds = {2,  3,  4,  5,  6,  7,  8,  12, 13, 14, 15,
                                                             16, 18, 21, 23, 24, 25, 26, 27, 29, 32};

figure::Figure* find(World& w, std::uint16_t id) {
  const auto it = w.figures.find(id);
  return it == w.figures.end() ? nullptr : &it->second;
}

void set_countdown(figure::Figure& f, std::uint16_t ticks) {
  wf::countdown(f) = ticks;
  wf::countdown_start(f) = ticks;
}

void restart_job(figure::Figure& f, std::uint16_t ticks) {
  set_countdown(f, ticks);
  wf::step_carry(f) = 0;
  wf::step_cost(f) = 0;
}

void clear_target(figure::JobRecord& job) {
  job.target = 0;
  job.target_x = 0;
  job.target_y = 0;
  job.target_kind = 0;
}

// Idling where the figure stands: job 1 with the walk cell its own.
void idle_in_place(World& w, std::uint16_t id) {
  clear_route(w, id);
  figure::Figure& f = w.figures.at(id);
  f.job.job = kGdJobNothing;
  f.job.job_flags = 0x00A0;
  clear_target(f.job);
  f.job.walk_x = f.cell.x;
  f.job.walk_y = f.cell.y;
  f.job.pathing_mode = 1;
  f.job.arg = 1;
  wf::route_code(f) = 0;
  f.next_job = {};
  f.flags &= ~kNoWay;
  set_countdown(f, std::max<std::uint16_t>(w.jobs.ticks(kGdJobNothing), 1));
}

// Changes the job to `code` with the job flags kept and `added`, and its
// table duration.
void enter_simple(World& w, figure::Figure& f, std::uint16_t code, std::uint16_t added) {
  f.job.job = code;
  f.flags &= ~kNoWay;
  f.job.job_flags = static_cast<std::uint16_t>((f.job.job_flags & kKeptJobFlags) | added);
  set_countdown(f, w.jobs.ticks(code));
  wf::route_code(f) = 0;
}

void lie_as_corpse(World& w, figure::Figure& f) {
  if ((f.flags & figure::flag::kHasLoot) != 0 || (f.job.job_flags & jf::kForced) != 0) {
    restart_job(f, job_duration(w, f.job.job));
    return;
  }
  f.job.job = kGdJobReleaseDelay;
  restart_job(f, job_duration(w, kGdJobReleaseDelay));
}

// Phase I: the handler of the figure's job.
void run_job(World& w, std::uint16_t id, Planner& planner) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  switch (f->job.job) {
    case kGdJobStepAside:
    case kGdJobWalkToBasePoint:
    case kGdJobGoto:
    case kGdJobWalkToMaster: walk(w, id, planner); break;
    case kGdJobCastPreResolve: cast_pre_resolve(w, id); break;
    case kGdJobWalkToAttackMonument:
      if (attack_monument_pre(w, id)) walk(w, id, planner);
      break;
    case kGdJobWalkToTarget:
      if (hunt_pre(w, id)) walk(w, id, planner);
      break;
    case kGdJobHitTarget: hit_target(w, id); break;
    case kGdJobDie: die_done(w, id); break;
    case kGdJobWarriorNothing: idle(w, id); break;
    case kGdJobCast: cast_done(w, id); break;
    case kGdJobHitTargetRange1: aim_done(w, id); break;
    case kGdJobHitTargetRange2: recover_done(w, id); break;
    case kGdJobMeleeAbility:
    case kGdJobCastResolve: set_idle(w, id, false); break;
    case kGdJobWalkToPortal: walk_to_portal(w, id, planner); break;
    case kGdJobPreCast: pre_cast(w, id); break;
    case kGdJobReleaseDelay: release_done(w, id); break;
    case kGdJobPetIdle: pet_idle(w, id); break;
    case kGdJobAnimalIdle:
    case kGdJobCheckBattleSleep: restart_job(*f, w.jobs.ticks(f->job.job)); break;
    case kGdJobWalkToNPC:
      if (walk_to_npc_pre(w, id)) walk(w, id, planner);
      break;
    case kGdJobCriticalHit: critical_hit(w, id); break;
    case kGdJobCorpseRot:
    case kGdJobCorpseRotWithLoot: lie_as_corpse(w, *f); break;
    case kGdJobManualWalkToTarget:
      if (manual_walk_pre(w, id)) {
        walk(w, id, planner);
        manual_walk_post(w, id);
      }
      break;
    case kGdJobWalkToAttackBuilding:
      if (attack_building_pre(w, id)) walk(w, id, planner);
      break;
    default: break;
  }
}

// Phases A to E of one pass; false when the step ends here.
bool runs_job_this_pass(World& w, std::uint16_t id) {
  figure::Figure* f = find(w, id);
  if (f == nullptr || f->owner == figure::kOwnerNone || (f->flags & kOffMap) != 0) return false;

  if ((f->flags & figure::flag::kDead) == 0 && (f->next_job.job_flags & jf::kHoldsJob) != 0 &&
      (f->job.job == kGdJobNothing || f->job.job == kGdJobWarriorNothing || wf::countdown(*f) < 2)) {
    const std::uint8_t switched = switch_pending(w, id);
    if (switched == 1) {
      f = find(w, id);
      if (f == nullptr) return false;
      wf::countdown(*f) = 0;
      if (w.order_stagger && std::find(w.plan_queue.begin(), w.plan_queue.end(), id) == w.plan_queue.end())
        w.plan_queue.push_back(id);
    } else if (switched != 0) {
      return false;
    }
  }

  if (find(w, id) == nullptr || hold_immobile(w, id)) return false;

  f = find(w, id);
  if (f == nullptr) return false;
  const std::uint16_t left = wf::countdown(*f);
  if (f->job.job == kGdJobHitTarget && (f->flags & (kStepAgain | kFrozen)) == 0 && left != 0 &&
      left - 1u == (2u * wf::countdown_start(*f) + 4) / 5) {
    land_blow(w, id);
  }

  f = find(w, id);
  if (f == nullptr) return false;
  if ((f->flags & kStepAgain) != 0) {
    if ((f->flags & kFrozen) != 0) return false;
  } else {
    const std::uint16_t before = wf::countdown(*f);
    if (before > 0) wf::countdown(*f) = static_cast<std::uint16_t>(before - 1);
    if ((f->flags & kFrozen) != 0 || before >= 2) return false;
  }
  f->flags &= ~(kStepAgain | kFrozen);
  return true;
}

}  // namespace

std::uint16_t job_duration(const World& w, std::uint16_t code) {
  if (const std::uint16_t ticks = w.jobs.ticks(code); ticks != 0) return ticks;
  switch (code) {
    case kGdJobDie: return 20;
    case kGdJobReleaseDelay: return 600;
    case kGdJobCorpseRot: return 300;
    case kGdJobCorpseRotWithLoot: return 3600;
    default: return 0;
  }
}

void step_figure(World& w, std::uint16_t id, Planner& planner) {
  bool battle_checked = false;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    if (!runs_job_this_pass(w, id)) return;
    figure::Figure* f = find(w, id);
    if (f == nullptr) return;

    bool straight_to_job = false;
    if (f->formation != 0) straight_to_job = formation_turn(w, id);
    if (!straight_to_job) {
      f = find(w, id);
      if (f == nullptr) return;
      if (f->route) waypoint_turn(w, id);
      f = find(w, id);
      if (f == nullptr) return;
      if (!battle_checked && (f->job.job_flags & jf::kCheckBattle) != 0 && w.battle_rules) {
        battle_checked = true;
        probe::Scope zone(probe::Stage::Battle);
        if (battle_check(w, id) == kBattleRestep) {
          if (figure::Figure* g = find(w, id)) g->flags &= ~kStepAgain;
        }
        if (hold_immobile(w, id)) return;
      }
    }

    f = find(w, id);
    if (f == nullptr) return;
    if ((f->job.job_flags & jf::kSkipJob) == 0 && !rts_job(w, id, planner)) run_job(w, id, planner);

    f = find(w, id);
    if (f == nullptr) return;
    f->job.job_flags &= ~jf::kSkipJob;
    if ((f->flags & kStepAgain) == 0) return;
  }
}

void step_figure(World& w, std::uint16_t id, const std::shared_ptr<Planner>& planner) {
  if (planner) {
    step_figure(w, id, *planner);
    return;
  }
  thread_local GridPlanner grid_planner;
  step_figure(w, id, grid_planner);
}

void walk(World& w, std::uint16_t id, Planner& planner) {
  const std::uint8_t r = walk_step(w, id, planner);
  figure::Figure* f = find(w, id);
  if (f == nullptr || r == kStillWalking) return;
  if (r == kWalkNoWay) {
    wf::step_mark(*f) = 0;
    wf::route_heading(*f) = 0;
    wf::forced_step(*f) = 0;
    clear_route(w, id);
    set_idle(w, id, false);
    f = find(w, id);
    if (f != nullptr && (f->job.job == kGdJobNothing || f->job.job == kGdJobWarriorNothing)) f->flags |= kNoWay;
    return;
  }
  // Arrived. The walk home has no base point to clear: the figure keeps none.
  if (f->job.job == kGdJobGoto) f->saved_job.reset();
  if (f->job.job == kGdJobStepAside && f->job.kind == kWalkerKind) {
    idle_in_place(w, id);
  } else if (f->job.job == kGdJobStepAside && f->job.kind == kPetKind) {
    enter_simple(w, *f, kGdJobPetIdle, jf::kCheckBattle);
  } else {
    enter_idle(w, id);
  }
}

void set_idle(World& w, std::uint16_t id, bool keep_place) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  const std::uint16_t idle_job = f->job.kind == kPetKind ? kGdJobPetIdle : kGdJobWarriorNothing;
  f->job.job = idle_job;
  f->job.job_flags = enter_job_flags(*f, static_cast<std::uint8_t>(idle_job));
  if (f->job.ability == kMeleeRange) f->job.ability = kMeleeRightHand;
  f->job.job_flags &= static_cast<std::uint16_t>(~(kOrderedAttack | jf::kForced));
  f->job.arg = 0;
  f->manual.reset();
  if (keep_place) {
    f->job.walk_x = f->cell.x;
    f->job.walk_y = f->cell.y;
  }
  f->job.pathing_mode = 1;
  clear_target(f->job);
  set_countdown(*f, w.jobs.ticks(idle_job));
  wf::step_cost(*f) = 0;
  wf::route_code(*f) = 0;
  w.handlers.critical_marks.erase(id);
  orders::advance_queued_order(w, id);
}

void enter_idle(World& w, std::uint16_t id) {
  if (orders::advance_queued_order(w, id)) return;
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  if (std::find(kIdleInPlaceKinds.begin(), kIdleInPlaceKinds.end(), f->job.kind) != kIdleInPlaceKinds.end()) {
    idle_in_place(w, id);
    return;
  }
  enter_simple(w, *f, kGdJobWarriorNothing, jf::kCheckBattle);
}

void reenter_walk(World& w, std::uint16_t id, Cell to, std::uint8_t mode, bool run) {
  clear_route(w, id);
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  f->job.job = kGdJobGoto;
  f->job.pathing_mode = 1;
  f->job.walk_x = to.x;
  f->job.walk_y = to.y;
  f->job.arg = mode;
  f->flags &= ~kNoWay;
  std::uint16_t flags = (f->job.job_flags & kKeptJobFlags) | jf::kWalkStarted;
  if ((mode & 0xFD) == 0) flags |= jf::kCheckBattle;
  wf::route_heading(*f) = 0;
  wf::forced_step(*f) = 0;
  wf::route_code(*f) = 0;
  wf::step_mark(*f) = 0;
  wf::step_carry(*f) = 0;
  wf::step_cost(*f) = 0;
  f->job.job_flags = static_cast<std::uint16_t>(run ? flags | jf::kRun : flags & ~jf::kRun);
}

void pet_idle(World& w, std::uint16_t id) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  if (f->master != 0 && (f->hold & 1) == 0) {
    follow_master(w, id);
    return;
  }
  const std::uint16_t drawn = w.rng.draw(0xFFFF);
  set_countdown(*f, static_cast<std::uint16_t>(w.jobs.ticks(kGdJobPetIdle) + (drawn & 1)));
  wf::step_carry(*f) = 0;
}

void follow_master(World& w, std::uint16_t id) {
  figure::Figure* f = find(w, id);
  if (f == nullptr) return;
  const figure::Figure* m = find(w, f->master);
  if (m != nullptr && m->owner != figure::kOwnerNone &&
      w.grid.sector(m->cell.x, m->cell.y) == w.grid.sector(f->cell.x, f->cell.y)) {
    const Cell to = m->cell;
    const int far = std::max(std::abs(int{to.x} - f->cell.x), std::abs(int{to.y} - f->cell.y));
    if (far < kMasterNear) {
      path::Search search(w.grid);
      const auto steps = search.steps(f->cell, to);
      if (!steps || *steps <= kMasterRouteSteps) return;
    }
    f->job.job = kGdJobWalkToMaster;
    f->flags &= ~kNoWay;
    f->job.job_flags &= kKeptJobFlags;
    f->job.pathing_mode = 2;
    f->job.target = f->master;
    f->job.target_x = to.x;
    f->job.target_y = to.y;
    f->job.target_kind = figure::kTargetFigure;
    f->job.walk_x = to.x;
    f->job.walk_y = to.y;
    wf::goal_inner(*f) = 1;
    wf::goal_radius(*f) = 4;
    wf::route_code(*f) = 0;
    set_countdown(*f, w.jobs.ticks(kGdJobWalkToMaster));
    return;
  }
  if (f->job.kind == kPetKind) {
    if (walk_fields::in_play(*f)) deal_damage(w, std::nullopt, id, kKillingBlow);
    return;
  }
  f->master = 0;
  f->flags &= ~kLostMaster;
}

void set_hold(World& w, std::uint16_t id, std::uint8_t hold) {
  if (figure::Figure* f = find(w, id)) f->hold = hold;
}

void set_follower_role(World& w, std::uint16_t id, std::uint8_t role) {
  if (figure::Figure* f = find(w, id)) f->follow_role = role;
}

std::uint16_t enter_job_flags(figure::Figure& f, std::uint8_t code) {
  struct Row {
    std::uint8_t job;
    std::uint8_t plain;  // mode 0 or 2
    std::uint8_t other;
  };
  static constexpr std::array<Row, 11> kRows = {{
      {kGdJobNothing, 0x80, 0x80},
      {kGdJobWalkToAttackMonument, 0xE0, 0xE0},
      {kGdJobGoto, 0x80, 0x00},
      {kGdJobWalkToTarget, 0xE0, 0x60},
      {kGdJobHitTarget, 0x80, 0x80},
      {kGdJobWarriorNothing, 0x80, 0x80},
      {kGdJobPetIdle, 0x80, 0x80},
      {kGdJobWalkToNPC, 0x80, 0x00},
      {kGdJobManualWalkToTarget, 0x20, 0x20},
      {kGdJobWalkToAttackBuilding, 0xE0, 0xE0},
      {kGdJobWarTowerIdle, 0x80, 0x80},
  }};
  f.flags &= ~kNoWay;
  std::uint16_t added = 0;
  for (const Row& row : kRows)
    if (row.job == code) added = (f.job.arg & 0xFD) == 0 ? row.plain : row.other;
  return static_cast<std::uint16_t>((f.job.job_flags & kKeptJobFlags) | added);
}

}  // namespace rw_game::world
