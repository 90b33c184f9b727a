// Stand-ins for the operations of other modules that the orders call. Each is
// neutral: it changes nothing, answers none or false, and notes its call for
// the pending-call recorder. The tag names the module that replaces it.
#include "rw/core/text.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/tick_passes.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/world.hpp"

namespace rw_game::world {

using pending::note;

// PENDING(FORM)
void leave_formation(World&, std::uint16_t figure) { note(rw_core::cat("leave_formation(", figure, ")")); }

// PENDING(ECO)
void leave_through_door(World&, std::uint16_t figure, Cell toward) {
  note(rw_core::cat("leave_through_door(", figure, ", ", toward.x, ", ", toward.y, ")"));
}

// PENDING(ECO)
void leave_workplace(World&, std::uint16_t figure) { note(rw_core::cat("leave_workplace(", figure, ")")); }

// PENDING(BLD): no building has an entry cell yet.
std::optional<Cell> nearest_entry_cell(const World&, std::uint16_t, std::uint16_t) { return std::nullopt; }

// PENDING(BLD)
bool own_building(const World&, std::uint16_t, std::uint16_t) { return false; }

// PENDING(BLD): no monument has a slot yet.
std::vector<Cell> monument_slots(const World&, std::uint16_t) { return {}; }

// PENDING(BLD)
bool slot_held_by_other(const World&, Cell, std::uint16_t, std::uint16_t) { return false; }

// PENDING(BLD)
std::optional<Cell> building_access(const World&, std::uint16_t, Cell) { return std::nullopt; }

// PENDING(BLD)
std::optional<Cell> monument_attack_spot(const World&, std::uint16_t, std::uint16_t) { return std::nullopt; }

// PENDING(SWITCH): no attack order passes until the attack checks land.
bool attack_order_valid(const World&, std::uint16_t figure, std::uint16_t target, bool force) {
  note(rw_core::cat("attack_order_valid(", figure, ", ", target, ", ", force ? 1 : 0, ")"));
  return false;
}

// PENDING(SWITCH): a pending walk (job 38) or warrior idle (job 42) is taken
// over as the switch takes them: target, cell, flags, remembered work job and
// the entry flags; 1 for the walk, 2 for the idle. Any other pending job stays
// pending (0) until the job switch lands.
std::uint8_t switch_pending(World& w, std::uint16_t figure) {
  note(rw_core::cat("switch_pending(", figure, ")"));
  figure::Figure* f = figure_mut(w, figure);
  if (f == nullptr) return 0;
  const figure::JobRecord r = f->next_job;
  constexpr std::uint16_t kGoto = 38;
  constexpr std::uint16_t kIdle = 42;
  if (r.job != kGoto && r.job != kIdle) return 0;
  namespace jf = figure::job_flag;
  const std::uint16_t from_order = r.job == kGoto ? jf::kForced | jf::kRun : jf::kForced;
  std::uint16_t flags = static_cast<std::uint16_t>(((r.job_flags | f->job.job_flags) & ~from_order) |
                                                   (r.job_flags & from_order));
  flags &= static_cast<std::uint16_t>(~jf::kHoldsJob);
  figure::JobRecord& job = f->job;
  job.target = r.target;
  job.target_x = r.target_x;
  job.target_y = r.target_y;
  job.target_kind = r.target_kind;
  job.walk_x = r.walk_x;
  job.walk_y = r.walk_y;
  job.job = r.job;
  job.job_flags = flags;
  job.ability = r.ability;
  job.ability_level = r.ability_level;
  job.pathing_mode = 1;
  job.arg = r.arg;
  if (r.job == kGoto && (r.job_flags & jf::kNeverGiveUp) != 0 && r.arg == 2) {
    f->saved_job = r;
    f->saved_job->job_flags |= jf::kHoldsJob;
  } else {
    f->saved_job.reset();
  }
  f->next_job = {};
  job.job_flags = enter_job_flags(*f, static_cast<std::uint8_t>(r.job));
  f->step_wait = 0;
  f->job_timer[1] = 0;
  return r.job == kGoto ? 1 : 2;
}

}  // namespace rw_game::world

namespace rw_game::formation {

// PENDING(FORM): every member is sent to the centre itself.
std::vector<Cell> spread_cells(const map::MapGrid&, Cell centre, std::size_t count) {
  return std::vector<Cell>(count, centre);
}

// PENDING(FORM): orders nobody.
std::vector<std::pair<std::uint16_t, Cell>> order_group_walk(world::World&, std::span<const std::uint16_t> figures,
                                                             Cell to, bool run) {
  pending::note(rw_core::cat("order_group_walk(", figures.size(), ", ", to.x, ", ", to.y, ", ", run ? 1 : 0, ")"));
  return {};
}

}  // namespace rw_game::formation
