#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rw/game/orders.hpp"
#include "rw/game/orders_calls.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/tick_passes.hpp"

namespace orders = rw_game::orders;
namespace order = rw_game::orders::order;
namespace world = rw_game::world;
using rw_game::figure::Figure;
using rw_game::figure::JobRecord;
using rw_game::figure::ManualOrder;
using rw_view::vocab::Cell;
using world::World;

namespace {

using rw_game::testkit::CallLog;

Figure standing(std::uint16_t x, std::uint16_t y, std::uint16_t owner = 1) {
  Figure f;
  f.cell = Cell{x, y};
  f.owner = owner;
  return f;
}

// Standing on a job: the figure's current job is `code`.
Figure busy(std::uint16_t x, std::uint16_t y, std::uint16_t code) {
  Figure f = standing(x, y);
  f.job.job = code;
  f.job.job_flags = orders::kJobHeld;
  return f;
}

// 8 x 8, a wall at column 4 splitting the map into two sectors.
World split_world() {
  return rw_game::testkit::WorldBuilder({"....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
                                         "....#...", "....#..."})
      .build();
}

JobRecord job_at(std::uint16_t code, std::uint8_t target_kind, std::uint16_t target, Cell walk = {}) {
  JobRecord j;
  j.job = code;
  j.job_flags = orders::kJobHeld;
  j.target_kind = target_kind;
  j.target = target;
  j.walk_x = walk.x;
  j.walk_y = walk.y;
  return j;
}

// A catalogue that knows spell 300 of line 77.
std::shared_ptr<const rw_game::spells::SpellCatalog> spell_300() {
  rw_game::spells::SpellCatalog catalog;
  catalog.rows[300] = rw_game::spells::SpellRow{.spell = 300, .line = 77};
  return std::make_shared<const rw_game::spells::SpellCatalog>(std::move(catalog));
}

}  // namespace

TEST(Orders, RecordOfEveryKind) {
  World w = split_world();
  w.handlers.spell_catalog = spell_300();
  rw_game::objects::MapObject obj;
  obj.cell = Cell{6, 2};
  w.objects.by_id[9] = obj;
  const Cell from{1, 1};

  struct Case {
    const char* name;
    orders::Order order;
    std::uint16_t job, flags;
    std::uint8_t target_kind;
    std::uint16_t target, tx, ty, wx, wy, action, sub;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {"walk", order::Walk{{3, 4}, false}, 38, 1, 0, 0, 0, 0, 3, 4, 0, 0, 1},
      {"run", order::Walk{{3, 4}, true}, 38, 33, 0, 0, 0, 0, 3, 4, 0, 0, 1},
      {"attack", order::Attack{7, true, true}, 125, 1, 1, 7, 0, 0, 0, 0, 10000, 1, 1},
      {"building", order::AttackBuilding{5, true}, 141, 9, 2, 5, 0, 0, 0, 0, 10000, 1, 1},
      {"monument", order::AttackMonument{6, false}, 8, 1, 3, 6, 0, 0, 1, 1, 10000, 1, 1},
      {"talk", order::Talk{7}, 110, 1, 1, 7, 0, 0, 0, 0, 0, 0, 0},
      {"object", order::TalkObject{9}, 110, 1, 3, 9, 6, 2, 0, 0, 0, 0, 0},
      {"missing object", order::TalkObject{10}, 110, 1, 3, 10, 1, 1, 0, 0, 0, 0, 0},
      {"cast at figure", order::Cast{orders::cast_target::Figure{7}, 300}, 125, 1, 1, 7, 0, 0, 0, 0, 77, 300, 1},
      {"cast at cell", order::Cast{Cell{2, 3}, 301}, 125, 1, 4, 0, 2, 3, 0, 0, 0, 301, 1},
      {"stop", order::Stop{}, 42, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"waypoint", order::Waypoint{{5, 6}}, 38, 33, 0, 0, 0, 0, 5, 6, 0, 0, 1},
      {"patrol", order::Patrol{{5, 6}}, 38, 33, 0, 0, 0, 0, 5, 6, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobRecord r = orders::order_record(w, c.order, from, 1);
    EXPECT_EQ(r.job, c.job);
    EXPECT_EQ(r.job_flags, c.flags);
    EXPECT_EQ(r.target_kind, c.target_kind);
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ((Cell{r.target_x, r.target_y}), (Cell{c.tx, c.ty}));
    EXPECT_EQ((Cell{r.walk_x, r.walk_y}), (Cell{c.wx, c.wy}));
    EXPECT_EQ(r.ability, c.action);
    EXPECT_EQ(r.ability_level, c.sub);
    EXPECT_EQ(r.arg, c.mode);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.pathing_mode, 0);
  }
}

TEST(Orders, PlacedOrderReplacesEverything) {
  World w = split_world();
  w.handlers.spell_catalog = spell_300();
  Figure f = busy(1, 1, 38);
  f.queued_jobs.push_back(job_at(38, 0, 0, {2, 2}));
  f.route = rw_game::figure::Route{{Cell{3, 3}}, 0, false};
  f.manual = ManualOrder{4, 10000, 1};
  world::insert(w, 1, f);
  w.rts.site_backlog[1] = {12, 13};
  w.rts.site_backlog[2] = {14};

  CallLog log;
  ASSERT_TRUE(orders::place_order(w, 1, order::Walk{{2, 3}, true}, false));
  const Figure& g = *world::figure(w, 1);
  EXPECT_TRUE(g.queued_jobs.empty());
  EXPECT_FALSE(g.route);
  EXPECT_FALSE(g.manual);
  EXPECT_EQ(g.next_job, orders::order_record(w, order::Walk{{2, 3}, true}, {1, 1}, 1));
  EXPECT_FALSE(w.rts.site_backlog.count(1));
  EXPECT_TRUE(w.rts.site_backlog.count(2));
  EXPECT_TRUE(log.has("leave_formation(1)"));
  EXPECT_TRUE(log.has("leave_through_door(1, 2, 3)"));

  // Only a walk leaves the building; casts and attacks set the ordered target.
  log.calls.clear();
  ASSERT_TRUE(orders::place_order(w, 1, order::Cast{orders::cast_target::Figure{4}, 300}, false));
  EXPECT_FALSE(log.has("leave_through_door(1, 2, 3)"));
  EXPECT_EQ(world::figure(w, 1)->manual, (ManualOrder{4, 77, 300}));
  ASSERT_TRUE(orders::place_order(w, 1, order::Cast{Cell{4, 4}, 300}, false));
  EXPECT_FALSE(world::figure(w, 1)->manual);
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{4, false, false}, false));
  EXPECT_EQ(world::figure(w, 1)->manual, (ManualOrder{4, 10000, 1}));
  EXPECT_TRUE(world::figure(w, 1)->flags & rw_game::figure::flag::kHating);

  // A missing figure is refused.
  EXPECT_FALSE(orders::place_order(w, 2, order::Stop{}, false));
  EXPECT_FALSE(orders::place_order(w, 2, order::Stop{}, true));
  EXPECT_FALSE(orders::issue(w, 2, order::Walk{{1, 1}, false}, false));
}

TEST(Orders, QueuedOrderToAnIdleFigureActsAtOnce) {
  for (const std::uint16_t idle : {orders::kJobNothing, orders::kJobWarriorNothing}) {
    World w = split_world();
    Figure f = busy(1, 1, idle);
    f.queued_jobs.push_back(job_at(38, 0, 0, {2, 2}));
    world::insert(w, 1, f);
    ASSERT_TRUE(orders::issue(w, 1, order::Stop{}, true));
    const Figure& g = *world::figure(w, 1);
    EXPECT_EQ(g.next_job.job, orders::kJobWarriorNothing);
    EXPECT_EQ(g.queued_jobs.size(), 1u);  // not cleared
    // Now a job is pending: the next one waits in the queue.
    ASSERT_TRUE(orders::issue(w, 1, order::TalkObject{3}, true));
    EXPECT_EQ(world::figure(w, 1)->next_job.job, orders::kJobWarriorNothing);
    EXPECT_EQ(world::figure(w, 1)->queued_jobs.back().job, orders::kJobWalkToNpc);
  }
}

TEST(Orders, QueueLimits) {
  World w = split_world();
  world::insert(w, 1, busy(1, 1, 42));
  // The first walk becomes the pending job; it counts with the nine behind it.
  for (std::uint16_t i = 0; i < 10; ++i)
    ASSERT_TRUE(orders::issue(w, 1, order::Walk{{1, i}, false}, true)) << i;
  const Figure before = *world::figure(w, 1);
  EXPECT_EQ(before.queued_jobs.size(), 9u);
  EXPECT_FALSE(orders::issue(w, 1, order::Walk{{2, 2}, false}, true));
  EXPECT_EQ(*world::figure(w, 1), before);
  // Other jobs fill the queue up to 16.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(orders::issue(w, 1, order::Stop{}, true)) << i;
  EXPECT_EQ(world::figure(w, 1)->queued_jobs.size(), 16u);
  EXPECT_FALSE(orders::issue(w, 1, order::Stop{}, true));
  EXPECT_EQ(world::figure(w, 1)->queued_jobs.size(), 16u);

  // A running walk counts as one as well.
  World v = split_world();
  world::insert(v, 1, busy(1, 1, 38));
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(orders::issue(v, 1, order::Walk{{3, 3}, false}, true)) << i;
  EXPECT_FALSE(orders::issue(v, 1, order::Walk{{3, 3}, false}, true));
  // An order given now empties the queue again.
  EXPECT_TRUE(orders::issue(v, 1, order::Walk{{3, 3}, false}, false));
  EXPECT_TRUE(world::figure(v, 1)->queued_jobs.empty());
}

TEST(Orders, WaypointsAndPatrols) {
  World w = split_world();
  world::insert(w, 1, standing(1, 1));
  const Cell a{3, 1}, b{3, 5}, s{1, 1};
  ASSERT_TRUE(orders::issue(w, 1, order::Patrol{a}, false));
  ASSERT_TRUE(orders::issue(w, 1, order::Patrol{b}, true));
  const Figure& f = *world::figure(w, 1);
  ASSERT_TRUE(f.route);
  EXPECT_EQ(f.route->points, (std::vector<Cell>{a, b, s}));
  EXPECT_TRUE(f.route->patrol);
  // The first leg is a running walk to A.
  EXPECT_EQ(f.next_job, orders::order_record(w, order::Walk{a, true}, s, 1));

  // Queued waypoints extend a waypoint list up to 16 cells.
  ASSERT_TRUE(orders::issue(w, 1, order::Waypoint{{2, 0}}, true));  // replaces the patrol
  EXPECT_FALSE(world::figure(w, 1)->route->patrol);
  for (std::uint16_t i = 1; i < 16; ++i) ASSERT_TRUE(orders::issue(w, 1, order::Waypoint{{2, i}}, true)) << i;
  EXPECT_EQ(world::figure(w, 1)->route->points.size(), 16u);
  EXPECT_FALSE(orders::issue(w, 1, order::Waypoint{{3, 3}}, true));
  EXPECT_EQ(world::figure(w, 1)->route->points.back(), (Cell{2, 15}));
  // A patrol while following waypoints replaces the list even when queued.
  ASSERT_TRUE(orders::issue(w, 1, order::Patrol{{0, 0}}, true));
  EXPECT_EQ(world::figure(w, 1)->route->points, (std::vector<Cell>{{0, 0}, s}));

  // A missing figure leaves its formation before it is found missing.
  CallLog log;
  EXPECT_FALSE(orders::issue(w, 2, order::Waypoint{{3, 3}}, false));
  EXPECT_TRUE(log.has("leave_formation(2)"));
}

TEST(Orders, AttackHate) {
  World w = split_world();
  world::insert(w, 1, busy(1, 1, 42));
  world::insert(w, 2, standing(2, 2, 2));
  const auto hate = [&](std::uint16_t target) {
    for (const auto& e : world::figure(w, 1)->hate)
      if (e.attacker == target) return e;
    return rw_game::figure::HateEntry{};
  };
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{2, false, false}, false));
  EXPECT_EQ(hate(2), (rw_game::figure::HateEntry{2, 0, 5000}));
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{2, false, true}, true));
  EXPECT_EQ(hate(2).harm, 55000);
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{2, false, false}, true));
  EXPECT_EQ(hate(2).harm, 60000);
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{2, false, true}, false));
  EXPECT_EQ(hate(2).harm, 65535);
  ASSERT_TRUE(orders::place_order(w, 1, order::Attack{3, false, true}, false));
  EXPECT_EQ(hate(3).harm, 50000);
}

TEST(Orders, HateTableKeepsTheStrongest) {
  Figure f;
  for (std::uint16_t i = 0; i < 10; ++i)
    rw_game::combat::insert_hate(f, {static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i), 100}, true);
  // Full: a weaker newcomer is dropped, a stronger one replaces the weakest
  // (lowest harm, then lowest hate: attacker 1).
  rw_game::combat::insert_hate(f, {20, 0, 100}, true);
  EXPECT_EQ(f.hate[0].attacker, 1);
  rw_game::combat::insert_hate(f, {21, 1, 100}, true);
  EXPECT_EQ(f.hate[0], (rw_game::figure::HateEntry{21, 1, 100}));
  // Without adding, an entry is overwritten.
  rw_game::combat::insert_hate(f, {5, 7, 3}, false);
  EXPECT_EQ(f.hate[4], (rw_game::figure::HateEntry{5, 7, 3}));
}

TEST(Orders, IssueChecks) {
  World w = split_world();
  world::insert(w, 1, busy(1, 1, 42));
  struct Case {
    const char* name;
    std::uint16_t owner;
    std::uint32_t flags;
    std::uint16_t job;
    bool taken;
  };
  const Case talks[] = {
      {"at a walk", 2, 0, 38, true},        {"idle", 2, 0, 42, true},
      {"in a talk idle job", 0, 0, 140, true}, {"busy", 2, 0, 125, false},
      {"not placed", 0xFFFF, 0, 42, false},  {"out of play", 2, 0x2, 42, false},
      {"dead", 2, 0x8, 42, false},
  };
  for (const Case& c : talks) {
    SCOPED_TRACE(c.name);
    Figure t = busy(2, 2, c.job);
    t.owner = c.owner;
    t.flags = c.flags;
    world::insert(w, 2, t);
    world::figure_mut(w, 1)->next_job = {};
    EXPECT_EQ(orders::issue(w, 1, order::Talk{2}, false), c.taken);
    EXPECT_EQ(world::figure(w, 1)->next_job.job == orders::kJobWalkToNpc, c.taken);
  }
  EXPECT_FALSE(orders::issue(w, 1, order::Talk{3}, false));

  // Attacks are checked before anything changes.
  CallLog log;
  const Figure before = *world::figure(w, 1);
  EXPECT_FALSE(orders::issue(w, 1, order::Attack{2, true, false}, false));
  EXPECT_TRUE(log.has("attack_order_valid(1, 2, 1)"));
  // A building or monument that is not standing is never attacked.
  EXPECT_FALSE(orders::issue(w, 1, order::AttackBuilding{4, true}, false));
  EXPECT_FALSE(orders::issue(w, 1, order::AttackMonument{4, true}, false));
  EXPECT_EQ(*world::figure(w, 1), before);
}

TEST(Orders, AdvanceTakesTheNextUsableJob) {
  World w = split_world();
  world::insert(w, 2, busy(3, 3, 42));
  Figure dead = busy(3, 4, 42);
  dead.flags = rw_game::figure::flag::kDead;
  world::insert(w, 3, dead);
  w.rts.buildings[7].health = 0;
  w.rts.buildings[8].health = 100;

  Figure f = busy(1, 1, 42);
  JobRecord attack_dead = job_at(125, 1, 3);
  attack_dead.ability = 10000;
  JobRecord cast = job_at(125, 1, 2);
  cast.ability = 77;
  cast.ability_level = 300;
  f.queued_jobs = {attack_dead, job_at(141, 2, 7), cast, job_at(141, 2, 8), job_at(38, 0, 0, {2, 2})};
  f.manual = ManualOrder{9, 9, 9};
  world::insert(w, 1, f);

  CallLog log;
  ASSERT_TRUE(orders::advance_queued_order(w, 1));
  EXPECT_EQ(world::figure(w, 1)->next_job, cast);
  EXPECT_EQ(world::figure(w, 1)->manual, (ManualOrder{2, 77, 300}));
  EXPECT_EQ(world::figure(w, 1)->queued_jobs.size(), 2u);
  EXPECT_TRUE(log.has("switch_pending(1)"));
  ASSERT_TRUE(orders::advance_queued_order(w, 1));
  EXPECT_EQ(world::figure(w, 1)->next_job, job_at(141, 2, 8));
  EXPECT_FALSE(world::figure(w, 1)->manual);
  EXPECT_FALSE(log.has("leave_workplace(1)"));
  ASSERT_TRUE(orders::advance_queued_order(w, 1));
  EXPECT_TRUE(log.has("leave_workplace(1)"));
  EXPECT_FALSE(orders::advance_queued_order(w, 1));
  EXPECT_FALSE(orders::advance_queued_order(w, 5));

  // The remembered work job is taken again and again and stays.
  const JobRecord work = job_at(24, 2, 8);
  world::figure_mut(w, 1)->saved_job = work;
  ASSERT_TRUE(orders::advance_queued_order(w, 1));
  ASSERT_TRUE(orders::advance_queued_order(w, 1));
  EXPECT_EQ(world::figure(w, 1)->next_job, work);
  EXPECT_EQ(world::figure(w, 1)->saved_job, work);
  // One whose building is gone gives up instead of looping.
  w.rts.buildings[8].health = 0;
  EXPECT_FALSE(orders::advance_queued_order(w, 1));
  EXPECT_TRUE(world::figure(w, 1)->queued_jobs.empty());
}

TEST(Orders, UnqueueWalkAndWalkMarks) {
  World w = split_world();
  const Cell c{2, 2}, d{3, 3};
  Figure f = busy(1, 1, 38);
  f.job.walk_x = c.x;
  f.job.walk_y = c.y;
  f.queued_jobs = {job_at(38, 0, 0, d), job_at(42, 0, 0), job_at(38, 0, 0, d)};
  world::insert(w, 1, f);

  EXPECT_TRUE(orders::walk_mark(w, 1, c));  // the running walk
  EXPECT_TRUE(orders::walk_mark(w, 1, d));  // a queued one
  EXPECT_FALSE(orders::walk_mark(w, 1, Cell{0, 0}));
  EXPECT_FALSE(orders::walk_mark(w, 9, c));

  // A queued walk: the last one to the cell goes.
  ASSERT_TRUE(orders::unqueue_walk(w, 1, d));
  EXPECT_EQ(world::figure(w, 1)->queued_jobs.size(), 2u);
  EXPECT_EQ(world::figure(w, 1)->queued_jobs.front().job, 38);
  EXPECT_FALSE(orders::unqueue_walk(w, 1, Cell{0, 0}));

  // The running walk: the figure is told to stand, then takes its queue.
  world::figure_mut(w, 1)->manual = ManualOrder{1, 2, 3};
  world::figure_mut(w, 1)->queued_jobs.clear();
  CallLog log;
  ASSERT_TRUE(orders::unqueue_walk(w, 1, c));
  EXPECT_EQ(world::figure(w, 1)->job.job, 42);  // switched to at once
  EXPECT_EQ(world::figure(w, 1)->next_job, rw_game::figure::JobRecord{});
  EXPECT_FALSE(world::figure(w, 1)->manual);
  EXPECT_TRUE(log.has("switch_pending(1)"));

  // A pending walk hides the running one.
  world::figure_mut(w, 1)->next_job = job_at(38, 0, 0, d);
  EXPECT_FALSE(orders::walk_mark(w, 1, c));
  EXPECT_TRUE(orders::walk_mark(w, 1, d));
}

TEST(Orders, QueuedGroupWalk) {
  World w = split_world();
  world::insert(w, 3, busy(1, 1, 38));
  world::insert(w, 1, busy(6, 1, 38));  // across the wall
  world::insert(w, 2, busy(2, 5, 38));
  Figure dead = busy(2, 6, 38);
  dead.flags = rw_game::figure::flag::kDead;
  world::insert(w, 4, dead);
  const std::vector<std::uint16_t> group{3, 4, 1, 9, 2};
  const auto taken = orders::queue_group_walk(w, group, Cell{2, 2}, true);
  EXPECT_EQ(taken, (std::vector<std::pair<std::uint16_t, Cell>>{{3, {2, 2}}, {2, {2, 2}}}));
  EXPECT_EQ(world::figure(w, 3)->queued_jobs.back(), orders::order_record(w, order::Walk{{2, 2}, true}, {}, 3));
  EXPECT_TRUE(world::figure(w, 1)->queued_jobs.empty());
}

TEST(Orders, TrailStops) {
  World w = split_world();
  w.buildings.by_index[5].cell = Cell{6, 6};
  world::insert(w, 2, standing(3, 2));
  struct Case {
    const char* name;
    JobRecord job;
    std::optional<orders::TrailStop> stop;
  };
  JobRecord cast = job_at(125, 1, 2, {7, 7});
  cast.ability = 77;
  JobRecord hit = cast;
  hit.ability = 10000;
  JobRecord object = job_at(110, 3, 9, {7, 7});
  object.target_x = 1;
  object.target_y = 5;
  const Case cases[] = {
      {"walk", job_at(38, 0, 0, {4, 1}), orders::TrailStop{{4, 1}, 0}},
      {"build", job_at(17, 2, 5, {7, 7}), orders::TrailStop{{6, 6}, 4}},
      {"build, building gone", job_at(17, 2, 6, {7, 7}), orders::TrailStop{{7, 7}, 4}},
      {"talk to an object", object, orders::TrailStop{{1, 5}, 3}},
      {"attack a building", job_at(141, 2, 5, {7, 7}), orders::TrailStop{{6, 6}, 1}},
      {"hit", hit, orders::TrailStop{{3, 2}, 1}},
      {"cast", cast, orders::TrailStop{{3, 2}, 2}},
      {"cast, target gone", job_at(125, 1, 8, {7, 7}), orders::TrailStop{{7, 7}, 2}},
      {"stand", job_at(42, 0, 0, {4, 1}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orders::stop_of(w, c.job), c.stop);
  }

  Figure f = busy(1, 1, 38);
  f.job.walk_x = 2;
  f.queued_jobs = {job_at(42, 0, 0), hit, job_at(38, 0, 0, {0, 3})};
  world::insert(w, 1, f);
  w.rts.site_backlog[1] = {5, 6};
  const orders::Trail trail = orders::trail_stops(w, 1);
  EXPECT_EQ(trail.current, (orders::TrailStop{{2, 0}, 0}));
  EXPECT_EQ(trail.queued, (std::vector<orders::TrailStop>{{{3, 2}, 1}, {{0, 3}, 0}, {{6, 6}, 4}}));
  EXPECT_EQ(orders::trail_stops(w, 9), orders::Trail{});
}

TEST(Orders, WalkCells) {
  const World w = split_world();
  EXPECT_EQ(orders::walk_cells(w, {1, 1}, {1, 1}), (std::vector<Cell>{{1, 1}}));
  EXPECT_EQ(orders::walk_cells(w, {1, 1}, {6, 1}), (std::vector<Cell>{{1, 1}}));  // across the wall

  const auto line = orders::walk_cells(w, {0, 0}, {3, 7});
  ASSERT_GE(line.size(), 8u);
  EXPECT_EQ(line.front(), (Cell{0, 0}));
  EXPECT_EQ(line.back(), (Cell{3, 7}));
  for (std::size_t i = 1; i < line.size(); ++i) {
    EXPECT_LE(std::abs(int{line[i].x} - int{line[i - 1].x}), 1);
    EXPECT_LE(std::abs(int{line[i].y} - int{line[i - 1].y}), 1);
    EXPECT_NE(line[i], line[i - 1]);
  }

  // A winding corridor of some 700 cells is cut at 400. (Searches keep off
  // the outermost ring of the map.)
  std::vector<std::string> rows(40, std::string(40, '.'));
  for (std::size_t x = 2; x <= 36; x += 2) {
    const std::size_t gap = (x / 2) % 2 == 0 ? 1 : 38;
    for (std::size_t y = 1; y <= 38; ++y)
      if (y != gap) rows[y][x] = '#';
  }
  std::vector<std::string_view> views(rows.begin(), rows.end());
  const World maze = rw_game::testkit::WorldBuilder(views).build();
  const auto winding = orders::walk_cells(maze, {1, 1}, {38, 38});
  EXPECT_EQ(winding.size(), orders::kMaxWalkCells);
  for (std::size_t i = 1; i < winding.size(); ++i)
    EXPECT_FALSE(maze.grid.flags(winding[i].x, winding[i].y) & rw_game::map::BLOCKED) << i;
}
