#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <set>
#include <string>

#include "rw/core/debug.hpp"
#include "rw/core/fnv.hpp"
#include "rw/game/commands.hpp"
#include "rw/game/direction.hpp"
#include "rw/game/step.hpp"
#include "rw/game/sync.hpp"

using rw_game::world::World;
using rw_game::world::sync::SyncHasher;
namespace wsync = rw_game::world::sync;

namespace {

constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
std::uint64_t step(std::uint64_t state, std::uint64_t v) { return (std::rotl(state, 23) ^ v) * K; }

World small_world() { return World(rw_game::map::MapGrid::flat(8), rw_game::job::JobTable{}); }

}  // namespace

TEST(SyncHasher, ElementaryFeeds) {
  SyncHasher fresh;
  EXPECT_EQ(fresh.finish(), 0xCBF29CE484222325ull);

  SyncHasher empty;
  empty.bytes(std::string_view{});
  EXPECT_EQ(empty.finish(), step(0xCBF29CE484222325ull, 0xA5A5000000000000ull));

  // Text carries no length and ends with its length in the top byte.
  SyncHasher text;
  text.write_str("ab");
  text.flush();
  SyncHasher bytes;
  bytes.bytes(std::string_view("ab"));
  EXPECT_NE(text.state, bytes.state);
  EXPECT_EQ(text.state, step(0xCBF29CE484222325ull, (2ull << 56) ^ 0x6261));
  EXPECT_EQ(bytes.state, step(step(0xCBF29CE484222325ull, 0xA5A5000000000002ull), (2ull << 56) ^ 0x6261));

  // Eight text bytes leave nothing pending; the flush changes nothing.
  SyncHasher eight;
  eight.write_str("abcdefgh");
  EXPECT_EQ(eight.pending_len, 0);
  const std::uint64_t before = eight.state;
  eight.flush();
  EXPECT_EQ(eight.state, before);

  // Pieces of any size mix as one text.
  SyncHasher whole, pieces;
  whole.write_str("Cell { x: 3, y: 7 } and more");
  for (std::string_view p : {"Ce", "ll { x: 3, y", ": 7 } and", " more"}) pieces.write_str(p);
  EXPECT_EQ(whole.finish(), pieces.finish());

  // word and length differ by the length tag.
  SyncHasher w, l;
  w.word(3);
  l.length(3);
  EXPECT_NE(w.state, l.state);
}

TEST(SyncHasher, DebugTextOfWorldValues) {
  using rw_core::debug::to_debug;
  EXPECT_EQ(to_debug(rw_game::rng::GameRng{}), "GameRng { a: 43821, b: 44821, c: 45821 }");
  EXPECT_EQ(to_debug(rw_view::vocab::Cell{3, 7}), "Cell { x: 3, y: 7 }");
  EXPECT_EQ(to_debug(rw_game::direction::PathCode{5}), "PathCode(5)");
  EXPECT_EQ(to_debug(std::optional<rw_view::vocab::Cell>{}), "None");
  EXPECT_EQ(to_debug(5.0), "5.0");
  EXPECT_EQ(to_debug(1e16), "1e16");
  EXPECT_EQ(to_debug(rw_game::world::AutoAttack{}), "AutoAttack { avatar: 0, hero: 2 }");
  EXPECT_EQ(to_debug(rw_game::campaign::MapChange{4, 2}), "MapChange { portal_id: 4, player: 2 }");
  rw_game::effects::VisualEffect fx;
  fx.source = rw_game::effects::effect_end::Figure{9};
  fx.stopped = 40;
  EXPECT_EQ(to_debug(fx),
            "VisualEffect { kind: 0, line: 0, spell: 0, slot: 0, source: Figure(9), target: Nothing, start: 0, "
            "length: 0, stopped: Some(40) }");

  // The hasher takes the text as streamed pieces: the same state as the text written whole.
  SyncHasher streamed, whole;
  streamed.text(rw_game::world::WeatherScheduler{});
  whole.write_str(to_debug(rw_game::world::WeatherScheduler{}));
  whole.flush();
  EXPECT_EQ(streamed.finish(), whole.finish());
}

TEST(SyncReport, FreshWorldFoldsSixteenSections) {
  const World w = small_world();
  const auto report = wsync::sync_report(w);
  EXPECT_EQ(report.tick, 0u);
  std::uint64_t h = 0x7242111192E5F94Eull;
  for (std::size_t i = 0; i < 16; ++i) h = (i == 0 ? h : std::rotl(h, 23)) ^ report.sections[i], h *= K;
  EXPECT_EQ(wsync::sync_hash(w), wsync::fmix64(h));
  // Sections are told apart by their names even when their content is alike.
  std::set<std::uint64_t> distinct(report.sections.begin(), report.sections.end());
  EXPECT_EQ(distinct.size(), 17u);
}

TEST(SyncReport, InsertionOrderOutputsAndPlanQueue) {
  World a = small_world();
  World b = small_world();
  a.player_clans[3] = 1;
  a.player_clans[1] = 2;
  b.player_clans[1] = 2;
  b.player_clans[3] = 1;
  a.objects.used = {5, 1};
  b.objects.used = {1, 5};
  EXPECT_EQ(wsync::sync_report(a), wsync::sync_report(b));

  // Outputs alone change the report's outputs but not the folded hash.
  World c = small_world();
  const auto before = wsync::sync_report(c);
  c.respawn_heartbeats.push_back(2);
  c.handlers.game_events.push_back(rw_game::handlers::game_event::Died{4, 5});
  const auto after = wsync::sync_report(c);
  EXPECT_NE(before.sections[16], after.sections[16]);
  EXPECT_EQ(wsync::fold(before), wsync::fold(after));

  // The plan queue counts only while staggering is on.
  World d = small_world();
  const auto plain = wsync::sync_report(d).sections[2];
  d.plan_queue = {7, 3, 9};
  EXPECT_EQ(wsync::sync_report(d).sections[2], plain);
  d.order_stagger = true;
  const auto staggered = wsync::sync_report(d).sections[2];
  EXPECT_NE(staggered, plain);
  d.plan_queue = {3, 7, 9};
  EXPECT_NE(wsync::sync_report(d).sections[2], staggered);

  // The shots count only while they are hashed.
  World e = small_world();
  const auto spells = wsync::sync_report(e).sections[7];
  e.shots.push_back({});
  EXPECT_EQ(wsync::sync_report(e).sections[7], spells);
  e.shots_hashed = true;
  EXPECT_NE(wsync::sync_report(e).sections[7], spells);
}

// Twin worlds that differ in one field: the field's section and the folded
// hash tell them apart (a field of the tick's outputs moves only the outputs
// section), every other section stays equal, and equal twins hash equal.
TEST(SyncReport, EveryCoveredFieldMovesItsSection) {
  namespace cmd = rw_game::commands::command;
  using rw_game::figure::Figure;
  using rw_view::vocab::Cell;
  // A world with a placed figure, the plan queue and the shots hashed.
  const auto base = [] {
    World w = small_world();
    Figure f;
    f.cell = {2, 2};
    f.owner = 1;
    f.race = 1;
    w.figures[1] = f;
    w.order_stagger = true;
    w.shots_hashed = true;
    return w;
  };
  struct Row {
    const char* field;
    std::string_view section;
    void (*change)(World&);
  };
  const Row rows[] = {
      {"tick", "core", [](World& w) { w.tick = 5; }},
      {"rules", "core", [](World& w) { w.rules.chase_limit += 1; }},
      {"mods", "core", [](World& w) { w.mods.push_back("m"); }},
      {"mod_set", "core", [](World& w) { w.mod_set = "set"; }},
      {"rng", "core", [](World& w) { w.rng.draw(10); }},
      {"weather_now", "core", [](World& w) { w.weather_now = 3; }},
      {"weather", "core", [](World& w) { w.weather.slot = 2; }},
      {"info_text", "core", [](World& w) { w.info_text.shown = "hello"; }},
      {"jobs", "core", [](World& w) { w.jobs.rows[3] = 1u << 16; }},
      {"platform", "core", [](World& w) { w.platform = 9; }},
      {"avatar_template", "core", [](World& w) { w.avatar_template = 9; }},
      {"difficulty", "core", [](World& w) { w.difficulty = 2; }},
      {"auto_attack", "core", [](World& w) { w.auto_attack.avatar = 1; }},
      {"chase_origins", "core", [](World& w) { w.chase_origins[1] = {3, 3}; }},
      {"avatar_bind_points", "core", [](World& w) { w.avatar_bind_points.push_back({1, 2, 3}); }},
      {"bind_points", "core", [](World& w) { w.bind_points[2].push_back({1, 2, 3}); }},
      {"respawn_cell", "core", [](World& w) { w.respawn_cell = Cell{1, 1}; }},
      {"pending_respawns", "core", [](World& w) { w.pending_respawns.push_back({1, 40, false}); }},
      {"map_change", "core", [](World& w) { w.map_change = rw_game::campaign::MapChange{4, 1}; }},
      {"grid cell", "grid", [](World& w) { w.grid.cells[9].flags |= rw_game::map::WORK_MARK; }},
      {"grid heights", "grid", [](World& w) { w.grid.heights[9] = 7; }},
      {"grid tiles", "grid", [](World& w) { w.grid.tiles[4][10] = 99; }},
      {"grid blockers", "grid", [](World& w) { w.grid.blockers[{1, 1}] = 4; }},
      {"figure placed", "figures", [](World& w) { w.figures[2] = Figure{}; }},
      {"figure cell", "figures", [](World& w) { w.figures[1].cell = {3, 2}; }},
      {"routes", "figures", [](World& w) { w.routes[1] = {4}; }},
      {"regen_food", "figures", [](World& w) { w.regen_food[1] = {1, 0}; }},
      {"plan_queue", "figures", [](World& w) { w.plan_queue.push_back(1); }},
      {"buildings", "buildings", [](World& w) { w.buildings.by_index[1] = {{2, 2}, 1, 3}; }},
      {"portals", "buildings", [](World& w) { w.portals.push_back({{1, 1}, 0, 2}); }},
      {"objects", "buildings", [](World& w) { w.objects.last_id = 4; }},
      {"stocks (transfer_good)", "rts", [](World& w) { rw_game::world::transfer_good(w, 1, 0, 5, 10, true); }},
      {"army levels", "rts", [](World& w) { w.rts.army_levels[{1, 0}] = 2; }},
      {"player_clans", "players", [](World& w) { w.player_clans[1] = 2; }},
      {"battle_rules", "players", [](World& w) { w.battle_rules = rw_game::battle::BattleRules{}; }},
      {"player_stats", "players", [](World& w) { w.player_stats.building_attacker = 2; }},
      {"claimed_monuments", "players", [](World& w) { w.claimed_monuments.push_back({1, {2, 2}}); }},
      {"spell_table", "spells", [](World& w) { w.handlers.spell_table.max_used = 3; }},
      {"spellbooks", "spells", [](World& w) { w.handlers.spellbooks[1] = {7}; }},
      {"recasts", "spells", [](World& w) { w.handlers.recasts[1].global = 8; }},
      {"cast_switch", "spells", [](World& w) { w.handlers.cast_switch = 1; }},
      {"spell_tag", "spells", [](World& w) { w.handlers.spell_tag = 1; }},
      {"spell_word", "spells", [](World& w) { w.handlers.spell_word = 1; }},
      {"critical_marks", "spells", [](World& w) { w.handlers.critical_marks[1] = 2; }},
      {"engaged", "spells", [](World& w) { w.handlers.engaged.insert(1); }},
      {"shots", "spells", [](World& w) { w.shots.push_back({}); }},
      {"effects", "effects", [](World& w) { w.effects.next = 1; }},
      {"loot prompt (SetLootPrompt)", "loot",
       [](World& w) { rw_game::commands::apply(w, cmd::SetLootPrompt{1}, {1, false}); }},
      {"trade stock", "trade", [](World& w) { w.trade.stock[1][2] = 3; }},
      {"abilities", "xp", [](World& w) { w.xp.abilities[1] = {{3, 1, 4}}; }},
      {"heroes", "heroes", [](World& w) { w.heroes.heroes[{1, 0}] = 1; }},
      {"formations", "formations", [](World& w) { w.formations.last_id = 1; }},
      {"visibility switch", "visibility", [](World& w) { w.visibility.enabled = true; }},
      {"visibility fogs", "visibility", [](World& w) { w.visibility.fogs[1].side = 4; }},
      {"scheduled_dialogs", "script", [](World& w) { w.handlers.scheduled_dialogs.push_back({}); }},
      {"granted_life", "script", [](World& w) { w.handlers.script_events.granted_life = 1; }},
      {"roll", "script", [](World& w) { w.handlers.script_events.roll = 1; }},
      {"ends", "script", [](World& w) { w.handlers.script_events.ends[1] = {2, 3}; }},
      {"spared", "script", [](World& w) { w.handlers.script_events.spared.push_back({1, 2}); }},
      {"spell_links", "script", [](World& w) { w.handlers.spell_links[1] = 2; }},
      {"mod jobs", "script", [](World& w) { w.handlers.mod_jobs.jobs[1] = {}; }},
      {"script_word", "script", [](World& w) { w.handlers.script_word = 1; }},
      {"spells_done", "script", [](World& w) { w.handlers.spells_done.insert(1); }},
      {"game events", "outputs", [](World& w) { w.handlers.game_events.push_back({}); }},
      {"script events", "outputs", [](World& w) { w.handlers.script_events.events.push_back({}); }},
      {"loot events", "outputs", [](World& w) { w.loot.events.push_back({}); }},
      {"trade events", "outputs", [](World& w) { w.trade.events.push_back({}); }},
      {"xp events", "outputs", [](World& w) { w.xp.events.push_back({}); }},
      {"hero events", "outputs", [](World& w) { w.heroes.events.push_back({}); }},
      {"strategy events", "outputs", [](World& w) { w.rts.events.push_back({}); }},
      {"respawn_heartbeats", "outputs", [](World& w) { w.respawn_heartbeats.push_back(1); }},
      {"respawned", "outputs", [](World& w) { w.respawned.push_back({1, {2, 2}}); }},
  };
  const auto plain = wsync::sync_report(base());
  EXPECT_EQ(wsync::sync_report(base()), plain);
  for (const Row& row : rows) {
    World twin = base();
    row.change(twin);
    const auto report = wsync::sync_report(twin);
    for (std::size_t i = 0; i < wsync::kSectionCount; ++i) {
      if (wsync::kSectionNames[i] == row.section) {
        EXPECT_NE(report.sections[i], plain.sections[i]) << row.field;
      } else {
        EXPECT_EQ(report.sections[i], plain.sections[i]) << row.field << " moved " << wsync::kSectionNames[i];
      }
    }
    if (row.section == "outputs") {
      EXPECT_EQ(wsync::fold(report), wsync::fold(plain)) << row.field;
    } else {
      EXPECT_NE(wsync::fold(report), wsync::fold(plain)) << row.field;
    }
  }

  // The feeds of the states that the world's own operations change.
  World heroes = base();
  heroes.heroes.heroes[{1, 0}] = 1;
  heroes.figures[1].job.kind = 9;
  const auto kept = wsync::sync_report(heroes).sections[12];
  rw_game::world::hero_pass(heroes);  // the hero still stands: nothing changes
  EXPECT_EQ(wsync::sync_report(heroes).sections[12], kept);
  heroes.figures[1].job.kind = 0;
  rw_game::world::hero_pass(heroes);  // no longer a hero: it leaves the map of heroes
  EXPECT_NE(wsync::sync_report(heroes).sections[12], kept);
  EXPECT_EQ(wsync::sync_report(heroes).sections[12], plain.sections[12]);

  World prompt = base();
  rw_game::commands::apply(prompt, cmd::SetLootPrompt{1}, {1, false});
  rw_game::commands::apply(prompt, cmd::SetLootPrompt{0}, {1, false});
  EXPECT_EQ(wsync::sync_report(prompt), plain);  // off again: no trace
}

TEST(SyncReport, FeedsOfTheStrategyLootExperienceAndHeroStates) {
  // Each item is its debug text after a flush.
  const auto text_hash = [](std::string_view name, const std::vector<std::string>& items) {
    SyncHasher h;
    h.bytes(name);
    for (const std::string& item : items) {
      h.write_str(item);
      h.flush();
    }
    return wsync::fmix64(h.finish());
  };
  World w = small_world();
  rw_game::world::transfer_good(w, 2, 1, 3, 7, true);
  w.rts.army_levels[{2, 1}] = 4;
  w.loot.manual_loot = true;
  w.loot.inventories[1].entries.push_back({0, 120, 1, 1});
  w.loot.chest_items[4] = {};
  w.xp.heroes[1] = {2, 150, 5, 2};
  w.xp.kills[{1, 40}] = 3;
  w.xp.abilities[5] = {{3, 1, 4}, {255, 255, 255}};
  w.heroes.heroes[{2, 1}] = 6;
  const auto report = wsync::sync_report(w);
  const auto row = [](int good, int amount) {
    std::string out = "[";
    for (int g = 0; g < 20; ++g) out += (g == 0 ? "" : ", ") + std::to_string(g == good ? amount : 0);
    return out + "]";
  };
  EXPECT_EQ(report.sections[4], text_hash("rts", {"Stocks { players: {2: Stock { amounts: [" + row(-1, 0) + ", " +
                                                      row(3, 7) + "] }} }",
                                                  "{(2, 1): 4}"}));
  EXPECT_EQ(report.sections[9],
            text_hash("loot", {"GameRng { a: 0, b: 1000, c: 2000 }", "[]", "{}", "{4: []}", "{}",
                               "{1: Inventory { entries: [InventoryEntry { slot: 0, item: 120, count: 1, page: 1 }] }}",
                               "{}", "[]", "\"loot_prompt\""}));
  EXPECT_EQ(report.sections[11],
            text_hash("xp", {"{1: HeroProgress { level: 2, xp: 150, stat_points: 5, ability_points: 2 }}",
                             "{(1, 40): 3}", "{5: [[3, 1, 4], [255, 255, 255]]}"}));
  EXPECT_EQ(report.sections[12], text_hash("heroes", {"{(2, 1): 6}"}));
}

TEST(StateHash, FiguresOutOfPlayAreSkipped) {
  World w = small_world();
  w.tick = 12;
  std::uint8_t tick_le[8] = {12, 0, 0, 0, 0, 0, 0, 0};
  const std::uint64_t tick_alone = rw_core::fnv1a64(tick_le);
  EXPECT_EQ(wsync::state_hash(w), tick_alone);
  rw_game::figure::Figure gone;
  gone.owner = rw_game::figure::kOwnerNone;
  gone.cell = {3, 4};
  w.figures[1] = gone;
  w.figures[7] = gone;
  EXPECT_EQ(wsync::state_hash(w), tick_alone);
  rw_game::figure::Figure placed;
  placed.owner = 2;
  w.figures[9] = placed;
  EXPECT_NE(wsync::state_hash(w), tick_alone);
}
