// The figure's queue of jobs behind its next job: taking the next usable one,
// cancelling a walk, queued group walks and the walk marks.
#include <algorithm>

#include "orders_local.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/world.hpp"

namespace rw_game::orders {
namespace {

using figure::Figure;
using figure::JobRecord;
using figure::ManualOrder;

// Whether the figure's pending next job, or its current job when none is
// pending, is a walk to `cell`.
bool latest_walks_to(const Figure& f, Cell cell) { return walks_to(pending(f) ? f.next_job : f.job, cell); }

bool takes_manual(std::uint16_t action) { return action == kActionMeleeRight || (action >= 1 && action <= 9999); }

}  // namespace

bool advance_queued_order(World& w, std::uint16_t id) {
  // The remembered work job is offered once per call: when its target is gone
  // it would otherwise be appended and dropped for ever.
  bool work_job_offered = false;
  for (;;) {
    Figure* f = world::figure_mut(w, id);
    if (f == nullptr) return false;
    if (f->queued_jobs.empty()) {
      if (!f->saved_job || work_job_offered) return false;
      f->queued_jobs.push_back(*f->saved_job);
      work_job_offered = true;
    }
    const JobRecord job = f->queued_jobs.front();
    f->queued_jobs.pop_front();
    std::optional<ManualOrder> manual;
    if (job.target_kind == figure::kTargetBuilding) {
      if (!building_standing(w, job.target)) continue;
    } else if (job.target_kind == figure::kTargetFigure) {
      const Figure* target = world::figure(w, job.target);
      if (target == nullptr || out_of_play(*target)) continue;
      if (takes_manual(job.ability)) manual = ManualOrder{job.target, job.ability, job.ability_level};
    }
    world::leave_formation(w, id);
    if (job.job == kJobGoto) world::leave_workplace(w, id);
    f = world::figure_mut(w, id);
    if (f == nullptr) return false;
    f->manual = manual;
    f->next_job = job;
    if (world::switch_pending(w, id) != 0) {
      if (Figure* g = world::figure_mut(w, id)) g->job_timer[0] = 0;
    }
    return true;
  }
}

bool unqueue_walk(World& w, std::uint16_t id, Cell cell) {
  Figure* f = world::figure_mut(w, id);
  if (f == nullptr) return false;
  if (latest_walks_to(*f, cell)) {
    f->next_job = JobRecord{};
    f->next_job.job = kJobWarriorNothing;
    f->next_job.job_flags = kJobHeld;
    f->manual.reset();
    world::switch_pending(w, id);
    advance_queued_order(w, id);
    return true;
  }
  auto& queue = f->queued_jobs;
  const auto last = std::find_if(queue.rbegin(), queue.rend(), [&](const JobRecord& j) { return walks_to(j, cell); });
  if (last == queue.rend()) return false;
  queue.erase(std::next(last).base());
  return true;
}

std::vector<std::pair<std::uint16_t, Cell>> queue_group_walk(World& w, std::span<const std::uint16_t> figures, Cell to,
                                                             bool run) {
  std::vector<std::uint16_t> members;
  for (const std::uint16_t id : figures) {
    const Figure* f = world::figure(w, id);
    if (f != nullptr && !out_of_play(*f)) members.push_back(id);
  }
  const std::vector<Cell> cells = formation::spread_cells(w.grid, to, members.size());
  std::vector<std::pair<std::uint16_t, Cell>> taken;
  for (std::size_t i = 0; i < members.size() && i < cells.size(); ++i) {
    const Figure* f = world::figure(w, members[i]);
    if (f == nullptr || w.grid.sector(f->cell.x, f->cell.y) != w.grid.sector(cells[i].x, cells[i].y)) continue;
    if (issue(w, members[i], order::Walk{cells[i], run}, true)) taken.emplace_back(members[i], cells[i]);
  }
  return taken;
}

bool walk_mark(const World& w, std::uint16_t id, Cell cell) {
  const Figure* f = world::figure(w, id);
  if (f == nullptr) return false;
  return latest_walks_to(*f, cell) ||
         std::any_of(f->queued_jobs.begin(), f->queued_jobs.end(), [&](const JobRecord& j) { return walks_to(j, cell); });
}

}  // namespace rw_game::orders
