#include "rw/game/testkit/testkit.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "rw/game/arith.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/heroes/inventory.hpp"
#include "rw/game/heroes/loot.hpp"
#include "rw/game/heroes/points.hpp"
#include "rw/game/map.hpp"
#include "rw/game/tick_passes.hpp"
#include "rw/game/step.hpp"
#include "rw/game/walk/planning.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/core/debug.hpp"

namespace rw_game::testkit {

namespace {

std::string outputs_text(const world::TickOutputs& o) {
  std::string out;
  rw_core::debug::fmt(out, std::tie(o.respawn_heartbeats, o.respawned, o.bind_returns, o.map_change, o.hero_events,
                                    o.xp_events, o.loot_events, o.trade_events, o.rts_events, o.game_events,
                                    o.script_events));
  return out;
}

}  // namespace

CallLog::CallLog() {
  pending::set_recorder(&calls);
  pending::set_answers(&answers);
}

CallLog::~CallLog() {
  pending::set_recorder(nullptr);
  pending::set_answers(nullptr);
}

bool CallLog::has(std::string_view call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

WorldBuilder& WorldBuilder::figure(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t owner,
                                   std::uint8_t race) {
  figure::Figure f;
  f.cell = {x, y};
  f.owner = owner;
  f.race = race;
  return figure(id, std::move(f));
}

WorldBuilder& WorldBuilder::figure(std::uint16_t id, figure::Figure f) {
  figures_.emplace_back(id, std::move(f));
  return *this;
}

world::World WorldBuilder::build() const {
  const auto edge = static_cast<std::uint16_t>(rows_.size());
  map::MapGrid grid = map::MapGrid::flat(edge);
  for (std::uint16_t y = 0; y < edge; ++y) {
    if (rows_[y].size() != edge) throw std::invalid_argument("text art rows must form a square");
    for (std::uint16_t x = 0; x < edge; ++x) {
      auto& cell = grid.cells[std::size_t{y} * edge + x];
      switch (rows_[y][x]) {
        case '#': cell.flags |= map::BLOCKED; break;
        case '~': cell.flags |= map::WATER; break;
        default: break;
      }
    }
  }
  grid.recompute_path_bits();
  grid.label_sectors();
  world::World w(std::move(grid), job::JobTable{});
  for (const auto& [id, f] : figures_) world::insert(w, id, f);
  return w;
}

std::optional<Divergence> run_twins(world::World& a, world::World& b, const Step& step, std::uint64_t ticks) {
  const auto compare = [&]() -> std::optional<Divergence> {
    const auto ra = world::sync::sync_report(a);
    const auto rb = world::sync::sync_report(b);
    for (std::size_t i = 0; i < world::sync::kSectionCount; ++i)
      if (ra.sections[i] != rb.sections[i]) return Divergence{a.tick, std::string(world::sync::kSectionNames[i])};
    if (ra.tick != rb.tick) return Divergence{a.tick, "tick"};
    return std::nullopt;
  };
  if (auto d = compare()) return d;
  for (std::uint64_t t = 0; t < ticks; ++t) {
    step(a);
    step(b);
    // The runner takes the tick outputs after every tick, as the match does;
    // the two worlds must have produced the same ones.
    if (outputs_text(world::drain_outputs(a)) != outputs_text(world::drain_outputs(b)))
      return Divergence{a.tick, "outputs"};
    if (auto d = compare()) return d;
  }
  return std::nullopt;
}

std::optional<std::size_t> count_draws(const rng::GameRng& before, const rng::GameRng& after, std::size_t limit) {
  rng::GameRng g = before;
  for (std::size_t n = 0; n <= limit; ++n) {
    if (g.b == after.b && g.c == after.c) return n;
    g.draw(0xFFFF);
  }
  return std::nullopt;
}

world::World golden_world() {
  world::World w = WorldBuilder({
                          "................",
                          "................",
                          "....####........",
                          "....#..#....~~..",
                          "....#..#....~~..",
                          "....##.#........",
                          "................",
                          "................",
                          "..........#.....",
                          "..........#.....",
                          "..........#.....",
                          "................",
                          "................",
                          "................",
                          "................",
                          "................",
                      })
      .figure(1, 2, 2, 1, 1)
      .figure(2, 13, 13, 2, 4)
      .figure(3, 8, 8, 0, 7)
      .figure(4, 1, 14, 0xFFFF, 2)
      .build();
  // Figure 1 is player 1's avatar, with experience to gain and a bag to fill.
  w.figures.at(1).job.kind = experience::kAvatarKind;
  w.figures.at(1).stats[figure::kStrength].base = 30;
  auto levels = std::make_shared<experience::XpCatalog>();
  for (std::uint32_t l = 1; l <= 20; ++l) {
    levels->levels[static_cast<std::uint8_t>(l)] = 50 * l * (l - 1);
    levels->base_stat_max[static_cast<std::uint8_t>(l)] = static_cast<std::uint8_t>(30 + 2 * l);
  }
  w.xp.catalog = levels;
  auto drops = std::make_shared<loot::LootCatalog>();
  drops->infos[100] = {1, 0, 1, 0};  // stacks, page 1
  drops->infos[101] = {2, 0, 4, 0};  // page 16
  drops->infos[102] = {4, 0, 0, 0};  // page 8
  drops->unit_slots[40] = {{100, 60, 101, 30, 102, 1}, {101, 10, 0, 0, 0, 2}};
  w.loot.catalog = drops;
  return w;
}

namespace {

// The avatar earns experience and spends its stat points; a kill's drop and
// coins go into its player's bag and purse, rolled from the loot generator.
// Without catalogues (other worlds the step drives) nothing of this happens.
void golden_hero_step(world::World& w) {
  w.xp.events.clear();
  w.loot.events.clear();
  if (w.tick % 4 == 0) experience::award_xp(w, 1, static_cast<std::uint32_t>(40 + w.tick % 9));
  if (w.tick % 10 == 0) experience::spend_stat_point(w, 1, figure::kStrength);
  if (w.tick % 50 == 0) experience::lose_death_penalty(w.xp, 1);
  if (w.tick % 6 != 0 || !w.loot.catalog) return;
  const loot::LootCatalog& drops = *w.loot.catalog;
  const loot::Inventory* held = loot::inventory(w.loot, 1);
  loot::Inventory bag = held != nullptr ? *held : loot::Inventory{};
  for (const std::uint16_t item : loot::roll_drop(loot::unit_slots(drops, 40), drops, w.loot.rng, w.rules.max_drop_items)) {
    const loot::ItemInfo info = loot::item(drops, item).value_or(loot::ItemInfo{});
    loot::add_on_page(bag, item, 1, (info.flags & 1) != 0, loot::page(info), &drops);
  }
  loot::set_inventory(w.loot, 1, std::move(bag));
  const std::uint32_t coins = loot::roll_coins(50, 20, w.loot.rng);
  loot::set_copper(w.loot, 1, arith::saturating_add(loot::copper(w.loot, 1), coins));
  w.loot.events.push_back(loot::loot_event::Coins{1, coins});
}

}  // namespace

// The scenario steps the world's tick with the grid planner. Every 40 ticks
// each figure in play is sent walking to a cell drawn from the world's random
// source (to the nearest standing place when that cell is closed); around the
// tick it draws the combat rolls, feeds the chase table and the hero state.
void golden_step(world::World& w) {
  static const std::shared_ptr<world::Planner> planner = std::make_shared<world::GridPlanner>();
  world::step(w, planner);
  std::ignore = world::drain_outputs(w);
  const auto edge = static_cast<std::uint16_t>(w.grid.edge - 1);
  for (auto& [id, g] : w.figures) {
    if (g.owner == figure::kOwnerNone) continue;
    if (w.tick % 40 == 1) {
      const rw_view::vocab::Cell to{w.rng.draw(edge), w.rng.draw(edge)};  // x first: a braced list runs in order
      world::order_walk_near(w, id, to, id % 2 == 1);
    }
    const auto [damage, hit] = w.handlers.rolls->swing(w.rng, {id, 0, 60, 3, 11});
    if (w.handlers.rolls->hit_reaction(w.rng, 0, id, damage, 100)) {
      w.handlers.game_events.push_back(handlers::game_event::Swing{0, id, 60, hit, damage, damage});
    }
    g.stats[figure::kLife].spent = arith::wrapping_add<std::int16_t>(g.stats[figure::kLife].spent, hit ? static_cast<std::int16_t>(damage) : std::int16_t{0});
  }
  if (w.tick % 5 == 0) w.chase_origins[static_cast<std::uint16_t>(w.tick % 11)] = {static_cast<std::uint16_t>(w.tick), 1};
  golden_hero_step(w);
}

std::string golden_sequence(std::uint64_t ticks) {
  world::World w = golden_world();
  std::string out;
  char line[64];
  for (std::uint64_t t = 0; t < ticks; ++t) {
    golden_step(w);
    std::snprintf(line, sizeof line, "%llu %016llx %016llx\n", static_cast<unsigned long long>(w.tick),
                  static_cast<unsigned long long>(world::sync::sync_hash(w)),
                  static_cast<unsigned long long>(world::sync::state_hash(w)));
    out += line;
  }
  return out;
}

}  // namespace rw_game::testkit
