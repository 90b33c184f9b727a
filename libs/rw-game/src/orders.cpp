// Orders: the checks of `issue`, placing an order as the figure's next or
// queued job, the job an order becomes, and the figure's waypoints.
#include "rw/game/orders.hpp"

#include <algorithm>

#include "orders_local.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/world.hpp"

namespace rw_game::orders {
namespace {

using figure::Figure;
using figure::JobRecord;
using figure::ManualOrder;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The jobs during which a figure may be talked to.
constexpr std::uint16_t kTalkIdleJobs[] = {1,  19, 23, 28,  32,  42,  44,  47,  51,  52,
                                           76, 82, 95, 104, 106, 112, 119, 126, 134, 140};

JobRecord job_of(std::uint16_t code, std::uint16_t flags, std::uint8_t mode) {
  JobRecord r;
  r.job = code;
  r.job_flags = flags;
  r.arg = mode;
  return r;
}

void set_target(JobRecord& r, std::uint8_t kind, std::uint16_t index, Cell at = {}) {
  r.target_kind = kind;
  r.target = index;
  r.target_x = at.x;
  r.target_y = at.y;
}

void set_walk(JobRecord& r, Cell to) {
  r.walk_x = to.x;
  r.walk_y = to.y;
}

void set_action(JobRecord& r, std::uint16_t action, std::uint16_t sub) {
  r.ability = action;
  r.ability_level = sub;
}

JobRecord walk_job(Cell to, bool run) {
  JobRecord r = job_of(kJobGoto, static_cast<std::uint16_t>(kJobHeld | (run ? kJobRun : 0)), 1);
  set_walk(r, to);
  return r;
}

std::uint16_t spell_line(const World& w, std::uint16_t spell) {
  const spells::SpellRow* row = w.handlers.spell_catalog ? w.handlers.spell_catalog->row(spell) : nullptr;
  return row == nullptr ? 0 : row->line;
}

// The ordered target an order gives the figure; none for most orders.
std::optional<ManualOrder> manual_target(const Order& order, const JobRecord& rec) {
  if (const auto* a = std::get_if<order::Attack>(&order)) return ManualOrder{a->target, kActionMeleeRight, 1};
  if (const auto* c = std::get_if<order::Cast>(&order)) {
    if (const auto* t = std::get_if<cast_target::Figure>(&c->target))
      return ManualOrder{t->id, rec.ability, rec.ability_level};
  }
  return std::nullopt;
}

// The fighting test of a figure that attacks a building or a monument.
bool can_fight(const World& w, std::uint16_t id) {
  const Figure* f = world::figure(w, id);
  if (f == nullptr || out_of_play(*f) || f->job.kind == kKindPet) return false;
  if (w.grid.sector(f->cell.x, f->cell.y) == 0) return false;
  const auto armed = [](const figure::Weapon& hand) { return hand.range_min != 0 && hand.range_max != 0; };
  return armed(f->melee) || armed(f->ranged);
}

std::uint16_t clan_of(const World& w, std::uint16_t player) {
  const auto it = w.player_clans.find(player);
  return it != w.player_clans.end() ? it->second : std::min<std::uint16_t>(player, 255);
}

bool building_attackable(const World& w, std::uint16_t id, const order::AttackBuilding& o) {
  if (!can_fight(w, id) || !building_standing(w, o.building)) return false;
  if (!world::nearest_entry_cell(w, o.building, id)) return false;
  return o.force || !world::own_building(w, id, o.building);
}

bool monument_attackable(const World& w, std::uint16_t id, const order::AttackMonument& o) {
  if (!can_fight(w, id)) return false;
  const auto it = w.rts.monuments.find(o.monument);
  if (it == w.rts.monuments.end() || it->second.life == 0) return false;
  const Figure& f = *world::figure(w, id);
  const std::uint16_t sector = w.grid.sector(f.cell.x, f.cell.y);
  const auto slots = world::monument_slots(w, o.monument);
  const auto free_slot = std::find_if(slots.begin(), slots.end(), [&](Cell slot) {
    return w.grid.sector(slot.x, slot.y) == sector && !world::slot_held_by_other(w, slot, o.monument, id);
  });
  if (free_slot == slots.end()) return false;
  const std::uint16_t holder = it->second.owner;
  return f.owner == 0 || o.force || holder == 0 || clan_of(w, f.owner) != clan_of(w, holder);
}

bool talk_target_valid(const World& w, std::uint16_t target) {
  const Figure* t = world::figure(w, target);
  if (t == nullptr || out_of_play(*t)) return false;
  return t->job.job == kJobGoto || std::find(std::begin(kTalkIdleJobs), std::end(kTalkIdleJobs), t->job.job) !=
                                       std::end(kTalkIdleJobs);
}

bool latest_is_walk(const Figure& f) { return (pending(f) ? f.next_job : f.job).job == kJobGoto; }

// A waypoint or patrol order: extends the figure's list when queued onto a
// list of the same kind, else starts a new one.
bool give_waypoint(World& w, std::uint16_t id, Cell to, bool patrol, bool queue) {
  if (!queue) {
    world::leave_formation(w, id);
    world::leave_through_door(w, id, to);
  }
  Figure* f = world::figure_mut(w, id);
  if (f == nullptr) return false;
  if (queue && f->route && f->route->patrol == patrol) {
    auto& points = f->route->points;
    if (points.size() >= kMaxWaypoints) return false;
    // A patrol's last cell is the way back.
    const auto at = patrol && !points.empty() ? points.end() - 1 : points.end();
    points.insert(at, to);
    return true;
  }
  figure::Route route;
  route.points = patrol ? std::vector<Cell>{to, f->cell} : std::vector<Cell>{to};
  route.patrol = patrol;
  f->route = std::move(route);
  start_leg(w, id);
  return true;
}

}  // namespace

bool out_of_play(const figure::Figure& f) {
  return f.owner == figure::kOwnerNone || (f.flags & kUnableFlags) != 0;
}

bool pending(const figure::Figure& f) { return (f.next_job.job_flags & kJobHeld) != 0; }

bool walks_to(const figure::JobRecord& j, Cell cell) {
  return j.job == kJobGoto && j.walk_x == cell.x && j.walk_y == cell.y;
}

bool building_standing(const World& w, std::uint16_t building) {
  const auto it = w.rts.buildings.find(building);
  return it != w.rts.buildings.end() && it->second.health != 0;
}

figure::JobRecord order_record(const World& w, const Order& order, Cell from, std::uint16_t figure) {
  const auto melee = [](JobRecord r) {
    set_action(r, kActionMeleeRight, 1);
    return r;
  };
  return std::visit(
      Overloaded{
          [](const order::Walk& o) { return walk_job(o.to, o.run); },
          [&](const order::Attack& o) {
            JobRecord r = job_of(kJobManualWalkToTarget, kJobHeld, 1);
            set_target(r, figure::kTargetFigure, o.target);
            return melee(r);
          },
          [&](const order::AttackBuilding& o) {
            JobRecord r = job_of(kJobWalkToAttackBuilding, static_cast<std::uint16_t>(kJobHeld | (o.force ? kJobForced : 0)), 1);
            set_target(r, figure::kTargetBuilding, o.building);
            set_walk(r, world::building_access(w, o.building, from).value_or(Cell{}));
            return melee(r);
          },
          [&](const order::AttackMonument& o) {
            JobRecord r = job_of(kJobWalkToAttackMonument, kJobHeld, 1);
            set_target(r, figure::kTargetObject, o.monument);
            set_walk(r, world::monument_attack_spot(w, figure, o.monument).value_or(from));
            return melee(r);
          },
          [](const order::Talk& o) {
            JobRecord r = job_of(kJobWalkToNpc, kJobHeld, 0);
            set_target(r, figure::kTargetFigure, o.figure);
            return r;
          },
          [&](const order::TalkObject& o) {
            JobRecord r = job_of(kJobWalkToNpc, kJobHeld, 0);
            const auto it = w.objects.by_id.find(o.object);
            set_target(r, figure::kTargetObject, o.object, it != w.objects.by_id.end() ? it->second.cell : from);
            return r;
          },
          [&](const order::Cast& o) {
            JobRecord r = job_of(kJobManualWalkToTarget, kJobHeld, 1);
            if (const auto* t = std::get_if<cast_target::Figure>(&o.target)) {
              set_target(r, figure::kTargetFigure, t->id);
            } else {
              set_target(r, kTargetCell, 0, std::get<Cell>(o.target));
            }
            set_action(r, spell_line(w, o.spell), o.spell);
            return r;
          },
          [](const order::Stop&) { return job_of(kJobWarriorNothing, kJobHeld, 0); },
          [](const order::Waypoint& o) { return walk_job(o.to, true); },
          [](const order::Patrol& o) { return walk_job(o.to, true); },
      },
      order);
}

bool place_order(World& w, std::uint16_t id, const Order& order, bool queue) {
  const Figure* before = world::figure(w, id);
  const JobRecord rec = order_record(w, order, before != nullptr ? before->cell : Cell{}, id);
  const std::optional<ManualOrder> manual = manual_target(order, rec);
  Figure* f = nullptr;
  if (!queue) {
    world::leave_formation(w, id);
    if (const auto* walk = std::get_if<order::Walk>(&order)) world::leave_through_door(w, id, walk->to);
    w.rts.site_backlog.erase(id);
    f = world::figure_mut(w, id);
    if (f == nullptr) return false;
    f->queued_jobs.clear();
    f->route.reset();
    f->manual = manual;
    f->next_job = rec;
  } else {
    f = world::figure_mut(w, id);
    if (f == nullptr) return false;
    if (std::holds_alternative<order::Walk>(order)) {
      const auto walks = std::count_if(f->queued_jobs.begin(), f->queued_jobs.end(),
                                       [](const JobRecord& j) { return j.job == kJobGoto; }) +
                         (latest_is_walk(*f) ? 1 : 0);
      if (static_cast<std::size_t>(walks) >= kMaxQueuedWalks) return false;
    }
    const bool idle = f->job.job == kJobNothing || f->job.job == kJobWarriorNothing;
    if (idle && !pending(*f)) {
      f->manual = manual;
      f->next_job = rec;
    } else if (f->queued_jobs.size() >= kMaxQueuedJobs) {
      return false;
    } else {
      f->queued_jobs.push_back(rec);
    }
  }
  if (const auto* attack = std::get_if<order::Attack>(&order)) {
    f->flags |= figure::flag::kHating;
    combat::insert_hate(*f, figure::HateEntry{attack->target, 0, attack->strong ? kStrongHate : kPlainHate}, true);
  }
  return true;
}

bool issue(World& w, std::uint16_t id, const Order& order, bool queue) {
  const bool allowed = std::visit(
      Overloaded{
          [&](const order::Attack& o) { return world::attack_order_valid(w, id, o.target, o.force); },
          [&](const order::AttackBuilding& o) { return building_attackable(w, id, o); },
          [&](const order::AttackMonument& o) { return monument_attackable(w, id, o); },
          [&](const order::Talk& o) { return talk_target_valid(w, o.figure); },
          [](const auto&) { return true; },
      },
      order);
  if (!allowed) return false;
  if (const auto* o = std::get_if<order::Waypoint>(&order)) return give_waypoint(w, id, o->to, false, queue);
  if (const auto* o = std::get_if<order::Patrol>(&order)) return give_waypoint(w, id, o->to, true, queue);
  return place_order(w, id, order, queue);
}

void start_leg(World& w, std::uint16_t id) {
  Figure* f = world::figure_mut(w, id);
  if (f == nullptr || !f->route || f->route->next >= f->route->points.size()) return;
  f->next_job = walk_job(f->route->points[f->route->next], true);
  f->queued_jobs.clear();
  f->manual.reset();
}

bool order_walk(World& w, std::uint16_t figure, std::uint16_t x, std::uint16_t y, bool run) {
  return issue(w, figure, order::Walk{Cell{x, y}, run}, false);
}
bool order_attack(World& w, std::uint16_t figure, std::uint16_t target) {
  return issue(w, figure, order::Attack{target, false, false}, false);
}
bool order_attack_checked(World& w, std::uint16_t figure, std::uint16_t target, bool force, bool strong) {
  return issue(w, figure, order::Attack{target, force, strong}, false);
}
bool order_attack_building(World& w, std::uint16_t figure, std::uint16_t building) {
  return issue(w, figure, order::AttackBuilding{building, false}, false);
}
bool order_attack_monument(World& w, std::uint16_t figure, std::uint16_t monument) {
  return issue(w, figure, order::AttackMonument{monument, false}, false);
}
bool order_attack_monument_checked(World& w, std::uint16_t figure, std::uint16_t monument, bool force) {
  return issue(w, figure, order::AttackMonument{monument, force}, false);
}
bool order_talk(World& w, std::uint16_t figure, std::uint16_t target) {
  return issue(w, figure, order::Talk{target}, false);
}
bool order_cast(World& w, std::uint16_t figure, std::uint16_t spell, std::uint16_t target) {
  return issue(w, figure, order::Cast{cast_target::Figure{target}, spell}, false);
}
bool order_stop(World& w, std::uint16_t figure) { return issue(w, figure, order::Stop{}, false); }

}  // namespace rw_game::orders
