#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/commands.hpp"
#include "rw/game/heroes/points.hpp"
#include "rw/game/step.hpp"
#include "rw/game/sync.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/walk/standing.hpp"

namespace commands = rw_game::commands;
namespace cmd = rw_game::commands::command;
namespace world = rw_game::world;
namespace orders = rw_game::orders;
using commands::Command;
using commands::Issuer;
using rw_game::figure::Figure;
using rw_view::vocab::Cell;
using world::World;

namespace {

using rw_game::testkit::CallLog;

constexpr std::uint16_t kOwner = 1;
constexpr std::uint16_t kForeign = 2;
constexpr Issuer kOwnerSeat{kOwner, false};

// Player 1's avatar (figure 1) stands at level 1 with 3 stat and 3 ability
// points, base values of 30, and the abilities (3, 0, 2) and (3, 4, 1) in a
// list of 15 places.
void give_progress(World& w) {
  namespace xp = rw_game::experience;
  auto catalog = std::make_shared<xp::XpCatalog>();
  catalog->levels = {{1, 0}, {2, 100}};
  catalog->base_stat_max[1] = 40;
  catalog->ability_max[1] = 5;
  for (std::uint8_t level = 1; level <= 5; ++level) {
    catalog->conditions[{3, level}] = {};
    catalog->conditions[{6, level}] = {};
  }
  w.xp.catalog = catalog;
  w.xp.heroes[kOwner] = {1, 0, 3, 3};
  std::vector<xp::AbilityEntry> list(15, xp::kFreeAbility);
  list[0] = {3, 0, 2};
  list[14] = {3, 4, 1};
  w.xp.abilities[kOwner] = list;
  Figure& avatar = *world::figure_mut(w, 1);
  avatar.race = 0;  // unit 0 and faction 0: a player character
  for (auto& stat : avatar.stats) stat.base = 30;
}

// Figures 1 and 2 are player 1's (1 its avatar); 3 is player 2's; 4 is player
// 1's pet; 5 is player 1's and held in place; 6 is held in place and dead.
World command_world() {
  Figure pet;
  pet.cell = {6, 6};
  pet.owner = kOwner;
  pet.job.kind = 12;
  Figure held;
  held.cell = {6, 1};
  held.owner = kOwner;
  held.flags = rw_game::figure::flag::kStays;
  Figure held_dead = held;
  held_dead.cell = {6, 2};
  held_dead.flags |= rw_game::figure::flag::kDead;
  World w = rw_game::testkit::WorldBuilder({"........", "........", "........", "........", "........", "........",
                                            "........", "........"})
                .figure(1, 1, 1, kOwner)
                .figure(2, 2, 1, kOwner)
                .figure(3, 5, 5, kForeign)
                .figure(4, pet)
                .figure(5, held)
                .figure(6, held_dead)
                .build();
  give_progress(w);
  return w;
}

std::string text(const commands::Applied& a) { return rw_core::debug::to_debug(a); }

// The world call a kind makes, done directly on a twin world, for the kinds
// whose operation is not a stand-in.
using Direct = std::function<commands::Applied(World&)>;

// One command of player 1 and what applying it for player 1 gives: the calls
// of the stand-ins and the outcome's debug text, or the same as its world
// call made directly.
struct Case {
  Command command;
  std::vector<std::string> calls;
  std::string outcome;
  bool debug = false;  // needs a seat that may cheat
  Direct direct;
};

commands::Applied accepted(bool ok) { return commands::applied::Accepted{ok}; }

namespace xp_ops = rw_game::experience;

// A point operation made directly; its command answers nothing.
Direct points(void (*op)(World&)) {
  return [op](World& w) -> commands::Applied {
    op(w);
    return commands::applied::None{};
  };
}

std::vector<Case> all_kinds() {
  const Cell c{3, 4};
  const rw_game::items::ItemCatalog none;
  return {
      {cmd::Issue{1, orders::order::Walk{c, false}, true}, {}, "", false,
       [c](World& w) { return accepted(orders::issue(w, 1, orders::order::Walk{c, false}, true)); }},
      {cmd::Walk{1, c, true}, {}, "", false,
       [c](World& w) {
         rw_game::world::order_walk_near(w, 1, c, true);
         return commands::applied::None{};
       }},
      {cmd::GroupWalk{{1, 5, 2}, c, false}, {}, "", false,
       [c](World& w) {
         const std::vector<std::uint16_t> group = {1, 2};
         rw_game::formation::order_group_walk(w, group, c, false);
         return commands::applied::None{};
       }},
      {cmd::QueueGroupWalk{{1, 5, 2}, c, true}, {}, "", false,
       [c](World& w) {
         const std::vector<std::uint16_t> group = {1, 2};
         orders::queue_group_walk(w, group, c, true);
         return commands::applied::None{};
       }},
      {cmd::UnqueueWalk{1, c}, {}, "", false, [c](World& w) { return accepted(orders::unqueue_walk(w, 1, c)); }},
      {cmd::Stop{1}, {}, "", false,
       [](World& w) {
         orders::issue(w, 1, orders::order::Stop{}, false);
         return commands::applied::None{};
       }},
      {cmd::SetFollow{1, 2}, {"set_follow(1, Some(2))"}, "None"},
      {cmd::SetHold{1, 1}, {}, "", false,
       [](World& w) {
         rw_game::world::set_hold(w, 1, 1);
         return commands::applied::None{};
       }},
      {cmd::SetFollowerRole{1, 2}, {}, "", false,
       [](World& w) {
         rw_game::world::set_follower_role(w, 1, 2);
         return commands::applied::None{};
       }},
      {cmd::ToggleFormation{{1, 2}, 3}, {"toggle_formation([1, 2], 3)"}, "FormationToggled(0)"},
      {cmd::Cast{1, 40, orders::cast_target::Figure{3}, false}, {"try_order_cast(1, 40, 3)"}, "Cast(0)"},
      {cmd::UsePortal{1, 2}, {"order_use_portal(1, 2)"}, "Portal(false)"},
      {cmd::Loot{1, 3}, {"order_loot(1, 3)"}, "None"},
      {cmd::LootNow{1, 3}, {"loot_now(1, 3)"}, "None"},
      {cmd::TalkObject{1, 7}, {"order_talk_object(1, 7)"}, "Accepted(false)"},
      {cmd::AttackMonument{1, 9, true}, {}, "", false,
       [](World& w) { return accepted(orders::issue(w, 1, orders::order::AttackMonument{9, true}, false)); }},
      {cmd::Gather{1, 8}, {"order_gather(1, 8)"}, "Accepted(false)"},
      {cmd::GatherArea{1, c, 5}, {"order_gather_area(1, Cell { x: 3, y: 4 }, 5)"}, "Accepted(false)"},
      {cmd::Employ{1, 11}, {"employ(1, 11)"}, "Accepted(false)"},
      {cmd::SendBuilders{{1, 2}, 11}, {"send_builders([1, 2], 11)"}, "None"},
      {cmd::PlaceBuilding{20, 1, c, 90, {1}, {2}, true},
       {"place_building_with_backlog(20, 1, Cell { x: 3, y: 4 }, 90, [1], [2])"},
       "Placed(1, 20, Cell { x: 3, y: 4 }, 90, 1)"},
      {cmd::SetOrderStagger{1}, {}, "None"},
      {cmd::SetAutoAttack{7, 1}, {}, "None"},
      {cmd::SetAvatarChase{1}, {}, "None"},
      {cmd::ClaimMonument{1, 9}, {"claim_monument(1, 9)"}, "Claim(0)"},
      {cmd::ReleaseMonument{1, 9}, {"release_monument(1, 9)"}, "Accepted(false)"},
      {cmd::UnbindMonumentPlace{1, 17}, {"unbind_monument_place(1, 17)"}, "Accepted(false)"},
      {cmd::QueueProduction{1, 9, commands::production::Unit{300}}, {"queue_production(1, 9, Unit(300))"},
       "Production(0)"},
      {cmd::SetRallyPoint{1, 9, c}, {"set_rally_point(1, 9, Cell { x: 3, y: 4 })"}, "Rally(0)"},
      {cmd::SetRallyFollow{1, 9, 3}, {"set_rally_follow(1, 9, 3)"}, "Rally(0)"},
      {cmd::CancelProduction{1, 9}, {"cancel_production(1, 9)"}, "Accepted(false)"},
      {cmd::SummonHero{1, 9, 2}, {"summon_hero(1, 9, 2)"}, "Summon(0)"},
      {cmd::BuyArmyLevel{1, 1, 4}, {"buy_army_level(1, 1, 4)"}, "ArmyLevel(0)"},
      {cmd::ActivateUpgrade{1, 12, 11}, {"activate_upgrade(1, 12, 11)"}, "Upgrade(0)"},
      {cmd::TeleportPlayer{1, c}, {"teleport_player(1, Cell { x: 3, y: 4 })"}, "Teleport(0, 0)"},
      {cmd::RequestRespawn{1}, {"request_respawn(1)"}, "Respawn(false)"},
      {cmd::SpawnBindstone{1, 5}, {"spawn_bindstone(1, 5)"}, "Bindstone(0)"},
      {cmd::DealDamage{3, 40}, {"deal_damage(None, 3, 40)"}, "None", true},
      {cmd::SetWalkTo{1, c}, {}, "None"},
      {cmd::EquipWaitingHero{1, 500, 2, 3}, {"equip_waiting_hero(1, 2, 3, 500)"}, "Equip(0)"},
      {cmd::UnequipWaitingHero{1, 2, 3}, {"unequip_waiting_hero(1, 2, 3)"}, "Equip(0)"},
      {cmd::EquipCharacter{1, 500, 2}, {"equip_character(1, 2, 500)"}, "Equip(0)"},
      {cmd::UnequipCharacter{1, 4}, {"unequip_character(1, 4)"}, "Equip(0)"},
      {cmd::EquipAvatarItem{1, 500, 6, 1}, {"equip_avatar_item(1, 500, 6, 1)"}, "None"},
      {cmd::UnequipAvatarItem{1, 6, 30}, {"unequip_avatar_item(1, 6, 30)"}, "None"},
      {cmd::SpendStatPoint{1, 0}, {}, "", false, points([](World& w) { xp_ops::spend_stat_point(w, 1, 8); })},
      {cmd::SpendAbilityPoint{1, 14}, {}, "", false,
       points([](World& w) { xp_ops::spend_ability_point(w, 1, 14); })},
      {cmd::LowerStat{1, 6}, {}, "", false, points([](World& w) { xp_ops::lower_stat(w, 1, 2); })},
      {cmd::LowerAbility{1, 14}, {}, "", false, points([](World& w) { xp_ops::lower_ability(w, 1, 14); })},
      {cmd::SpendAbilityPointLearning{1, 6, 0}, {}, "", false,
       points([](World& w) { xp_ops::spend_ability_point_learning(w, 1, 6, 0); })},
      {cmd::AutoSetPoints{1, 2}, {"auto_set_points(1, 2)"}, "None"},
      {cmd::PlaceRune{1, 600, 1, 4}, {"place_rune(1, 600, 1, 4)"}, "Rune(0)"},
      {cmd::TakeRune{1, 1, 4}, {"take_rune(1, 1, 4)"}, "Rune(0)"},
      {cmd::LearnPlan{1, 77}, {"learn_plan(1, 77)"}, "None"},
      {cmd::LearnSpell{1, 40}, {"learn_spell(1, 40, " + rw_core::debug::to_debug(none) + ")"}, "SpellMemory(0)"},
      {cmd::MemoriseSpell{1, 40, 2, 1, 3},
       {"memorise_spell(1, 0, 40, 2, 1, 3, " + rw_core::debug::to_debug(none) + ")"},
       "SpellMemory(0)"},
      {cmd::SwapSpellMemory{1, 2, 3, 4}, {"swap_spell_memory(1, 0, 2, 3, 4)"}, "SpellMemory(0)"},
      {cmd::ForgetSpell{1, 2, 3}, {"forget_spell(1, 0, 2, 3)"}, "SpellMemory(0)"},
      {cmd::SortInventoryAs{1, {{1, 2}, {3, 4}}}, {"sort_inventory_as(1, [(1, 2), (3, 4)])"}, "None"},
      {cmd::MoveInventoryItem{1, 3, 7}, {"move_inventory_item(1, 3, 7)"}, "None"},
      {cmd::DestroyInventoryItem{1, 3}, {"destroy_inventory_item(1, 3)"}, "None"},
      {cmd::TakeFromChest{50, 1, 2, 3}, {"take_from_chest(50, 1, 2, 3)"}, "None"},
      {cmd::TakeLootItem{1, 3, 500}, {"take_loot_item(1, 3, 500)"}, "None"},
      {cmd::TakeLoot{1, 3}, {"take_loot(1, 3)"}, "None"},
      {cmd::TradeBuy{1, 3, 500, 2}, {"trade_buy(1, 3, 500, 2)"}, "Trade(true, 0)"},
      {cmd::TradeSell{1, 3, 500, 2}, {"trade_sell(1, 3, 500, 2)"}, "Trade(false, 0)"},
      {cmd::RevealLootScrollReplacement{70000, 1, 3, 4, 5},
       {"reveal_loot_scroll_replacement(70000, 1, 3, 4, 5)"},
       "None"},
      {cmd::SetLootPrompt{1}, {}, "None"},
      {cmd::SetFigureFlag{3, 1}, {}, "None", true},
      {cmd::ClearFigureFlags{3}, {}, "None", true},
      {cmd::DestroyOwnBuilding{1, 11}, {"destroy_own_building(1, 11)"}, "Accepted(false)"},
  };
}

// Kinds that name neither a figure nor a player.
bool world_wide(const Command& c) {
  return std::holds_alternative<cmd::SetOrderStagger>(c) || std::holds_alternative<cmd::SetAutoAttack>(c) ||
         std::holds_alternative<cmd::SetAvatarChase>(c) || std::holds_alternative<cmd::SetLootPrompt>(c);
}

}  // namespace

TEST(Commands, EveryKindCallsItsWorldOperationAndReturnsItsOutcome) {
  const std::vector<Case> cases = all_kinds();
  std::set<std::size_t> kinds;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command.index());
    kinds.insert(k.command.index());
    World w = command_world();
    CallLog log;
    const Issuer issuer{kOwner, k.debug};
    const commands::Applied outcome = commands::apply(w, k.command, issuer);
    if (!k.direct) {
      EXPECT_EQ(text(outcome), k.outcome);
      EXPECT_EQ(log.calls, k.calls);
      continue;
    }
    const std::vector<std::string> calls = std::move(log.calls);
    log.calls.clear();
    World twin = command_world();
    EXPECT_EQ(outcome, k.direct(twin));
    EXPECT_EQ(calls, log.calls);
    EXPECT_EQ(world::sync::sync_report(w), world::sync::sync_report(twin));
    EXPECT_EQ(w.figures, twin.figures);
  }
  EXPECT_EQ(kinds.size(), std::variant_size_v<Command>);
}

TEST(Commands, ForeignSeatsAreRefusedWithoutAChange) {
  for (const Case& k : all_kinds()) {
    if (world_wide(k.command)) continue;
    SCOPED_TRACE(k.command.index());
    World w = command_world();
    const auto before = world::sync::sync_report(w);
    CallLog log;
    const Issuer foreign{kForeign, false};
    EXPECT_EQ(commands::apply(w, k.command, foreign), commands::refusal(k.command));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(world::sync::sync_report(w), before);
  }
}

TEST(Commands, RefusalsFollowTheOrderableBrackets) {
  EXPECT_EQ(text(commands::refusal(cmd::Issue{})), "Accepted(false)");
  EXPECT_EQ(text(commands::refusal(cmd::Employ{})), "Accepted(false)");
  EXPECT_EQ(text(commands::refusal(cmd::UsePortal{})), "Portal(false)");
  EXPECT_EQ(text(commands::refusal(cmd::Walk{})), "None");
  EXPECT_EQ(text(commands::refusal(cmd::PlaceBuilding{})), "None");
  EXPECT_EQ(text(commands::refusal(cmd::ClaimMonument{})), "None");
}

TEST(Commands, DebugKindsNeedASeatThatMayCheat) {
  const std::vector<Command> debug = {cmd::DealDamage{1, 40}, cmd::SetFigureFlag{1, 1}, cmd::ClearFigureFlags{1}};
  for (const Command& c : debug) {
    SCOPED_TRACE(c.index());
    World w = command_world();
    world::figure_mut(w, 1)->flags = 1u << 19;
    const auto before = world::sync::sync_report(w);
    CallLog log;
    EXPECT_EQ(text(commands::apply(w, c, kOwnerSeat)), "None");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(world::sync::sync_report(w), before);
    // With cheats the debug kinds reach any figure.
    commands::apply(w, c, Issuer{kForeign, true});
    EXPECT_TRUE(!log.calls.empty() || world::sync::sync_report(w) != before);
  }
}

TEST(Commands, OwnershipIsCheckedOnEveryActingFigure) {
  World w = command_world();
  CallLog log;
  // One foreign figure in a list refuses the whole group.
  EXPECT_EQ(text(commands::apply(w, cmd::SendBuilders{{1, 3}, 11}, kOwnerSeat)), "None");
  EXPECT_EQ(text(commands::apply(w, cmd::PlaceBuilding{20, 1, {3, 3}, 0, {1}, {3}, false}, kOwnerSeat)), "None");
  EXPECT_EQ(text(commands::apply(w, cmd::PlaceBuilding{20, 2, {3, 3}, 0, {}, {}, false}, kOwnerSeat)), "None");
  EXPECT_EQ(text(commands::apply(w, cmd::Employ{3, 11}, kOwnerSeat)), "Accepted(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::Cast{3, 40, Cell{2, 2}, false}, kOwnerSeat)), "None");
  EXPECT_TRUE(log.calls.empty());
  // Targets are not the issuer's: attacking, casting at or following figure 3.
  EXPECT_EQ(text(commands::apply(w, cmd::Cast{1, 40, Cell{2, 2}, true}, kOwnerSeat)), "Cast(0)");
  commands::apply(w, cmd::SetFollow{1, 3}, kOwnerSeat);
  commands::apply(w, cmd::SetRallyFollow{1, 9, 3}, kOwnerSeat);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"try_queue_cast_at(1, 40, 2, 2)", "set_follow(1, Some(3))",
                                                 "set_rally_follow(1, 9, 3)"}));
  // A figure that is not in the world passes: the operation finds nothing.
  log.calls.clear();
  commands::apply(w, cmd::SetFollow{99, std::nullopt}, kOwnerSeat);
  EXPECT_EQ(log.calls, std::vector<std::string>{"set_follow(99, None)"});
  // Player 0 (the creatures' owner) and 0xFFFF act for no one.
  log.calls.clear();
  world::insert(w, 7, Figure{});  // a creature
  for (const std::uint16_t nobody : {0, 0xFFFF}) {
    EXPECT_EQ(text(commands::apply(w, cmd::SetHold{7, 1}, Issuer{nobody, true})), "None");
    EXPECT_EQ(text(commands::apply(w, cmd::SetHold{99, 1}, Issuer{nobody, true})), "None");
    EXPECT_EQ(text(commands::apply(w, cmd::RequestRespawn{nobody}, Issuer{nobody, true})), "None");
  }
  EXPECT_TRUE(log.calls.empty());
}

TEST(Commands, ListsLongerThanTheLimitAreRefused) {
  World w = command_world();
  CallLog log;
  commands::FigureList longest(commands::kMaxListLength, 100);  // figures not in the world
  EXPECT_EQ(text(commands::apply(w, cmd::ToggleFormation{longest, 1}, kOwnerSeat)), "FormationToggled(0)");
  EXPECT_EQ(log.calls.size(), 1u);
  longest.push_back(100);
  EXPECT_EQ(text(commands::apply(w, cmd::ToggleFormation{longest, 1}, kOwnerSeat)), "None");
  EXPECT_EQ(text(commands::apply(w, cmd::PlaceBuilding{20, 1, {3, 3}, 0, {}, longest, false}, kOwnerSeat)),
            "None");
  std::vector<std::pair<std::uint16_t, std::uint16_t>> order(commands::kMaxListLength + 1);
  EXPECT_EQ(text(commands::apply(w, cmd::SortInventoryAs{1, order}, kOwnerSeat)), "None");
  EXPECT_EQ(log.calls.size(), 1u);
}

TEST(Commands, OrderableRefusesPetsAndHeldFigures) {
  World w = command_world();
  EXPECT_TRUE(commands::orderable(w, 1));
  EXPECT_TRUE(commands::orderable(w, 99));  // not in the world
  EXPECT_FALSE(commands::orderable(w, 4));  // kind 12
  EXPECT_FALSE(commands::orderable(w, 5));  // bit 17, alive
  EXPECT_TRUE(commands::orderable(w, 6));   // bit 17 and dead

  const auto before = world::sync::sync_report(w);
  CallLog log;
  EXPECT_EQ(text(commands::apply(w, cmd::Issue{4, orders::order::Walk{{3, 3}, false}, false}, kOwnerSeat)),
            "Accepted(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::UnqueueWalk{4, {3, 3}}, kOwnerSeat)), "Accepted(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::TalkObject{4, 7}, kOwnerSeat)), "Accepted(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::UsePortal{5, 0}, kOwnerSeat)), "Portal(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::Employ{5, 11}, kOwnerSeat)), "Accepted(false)");
  EXPECT_EQ(text(commands::apply(w, cmd::Walk{4, {3, 3}, false}, kOwnerSeat)), "None");
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(world::sync::sync_report(w), before);

  // The group filter keeps the order and the figures it may order; a group
  // filtered down to nothing still calls the operation.
  commands::apply(w, cmd::SendBuilders{{6, 5, 99, 4, 1}, 11}, kOwnerSeat);
  commands::apply(w, cmd::ToggleFormation{{4, 5}, 2}, kOwnerSeat);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"send_builders([6, 99, 1], 11)", "toggle_formation([], 2)"}));
  commands::FigureList group = {5, 6, 4, 2};
  commands::filter_group(w, group);
  EXPECT_EQ(group, (commands::FigureList{6, 2}));
}

TEST(Commands, SettingsKindsSetTheWorldSwitches) {
  World w = command_world();
  w.chase_anchor = Cell{4, 4};
  commands::apply(w, cmd::SetOrderStagger{1}, Issuer{kForeign, false});
  commands::apply(w, cmd::SetAutoAttack{7, 1}, kOwnerSeat);
  commands::apply(w, cmd::SetAvatarChase{1}, kOwnerSeat);
  commands::apply(w, cmd::SetLootPrompt{1}, kOwnerSeat);
  EXPECT_TRUE(w.order_stagger);
  EXPECT_EQ(w.auto_attack, (world::AutoAttack{2, 1}));
  EXPECT_TRUE(w.avatar_chase);
  EXPECT_FALSE(w.chase_anchor);
  EXPECT_TRUE(w.loot.manual_loot);
  commands::apply(w, cmd::SetOrderStagger{0}, kOwnerSeat);
  commands::apply(w, cmd::SetAvatarChase{0}, kOwnerSeat);
  commands::apply(w, cmd::SetLootPrompt{0}, kOwnerSeat);
  EXPECT_FALSE(w.order_stagger || w.avatar_chase || w.loot.manual_loot);
}

TEST(Commands, FigureFieldKindsChangeTheFigure) {
  World w = command_world();
  const Issuer cheat{kOwner, true};
  commands::apply(w, cmd::SetWalkTo{1, {6, 7}}, kOwnerSeat);
  EXPECT_EQ(world::figure(w, 1)->job.walk_x, 6);
  EXPECT_EQ(world::figure(w, 1)->job.walk_y, 7);
  world::figure_mut(w, 3)->flags = 0x1u | (1u << 19);
  commands::apply(w, cmd::SetFigureFlag{3, 3}, cheat);  // bit 0 of the byte
  EXPECT_EQ(world::figure(w, 3)->flags, 0x1u | (1u << 19) | (1u << 22));
  commands::apply(w, cmd::SetFigureFlag{3, 2}, cheat);
  EXPECT_EQ(world::figure(w, 3)->flags, 0x1u | (1u << 19));
  commands::apply(w, cmd::SetFigureFlag{3, 1}, cheat);
  commands::apply(w, cmd::ClearFigureFlags{3}, cheat);
  EXPECT_EQ(world::figure(w, 3)->flags, 0x1u);
  // Missing figures: nothing happens.
  commands::apply(w, cmd::SetWalkTo{99, {6, 7}}, kOwnerSeat);
  commands::apply(w, cmd::SetFigureFlag{99, 1}, cheat);
  EXPECT_EQ(w.figures.size(), 6u);
}

TEST(Commands, StatNumbers) {
  const std::vector<std::uint8_t> want = {8, 7, 3, 1, 5, 9, 2};
  for (std::uint8_t s = 0; s < 7; ++s) EXPECT_EQ(commands::stat_number(s), want[s]);
  EXPECT_EQ(commands::stat_number(7), std::nullopt);
  World w = command_world();
  const auto before = world::sync::sync_report(w);
  EXPECT_EQ(text(commands::apply(w, cmd::SpendStatPoint{1, 7}, kOwnerSeat)), "None");
  EXPECT_EQ(text(commands::apply(w, cmd::LowerStat{1, 200}, kOwnerSeat)), "None");
  EXPECT_EQ(world::sync::sync_report(w), before);
  commands::apply(w, cmd::LowerStat{1, 3}, kOwnerSeat);  // Agility
  EXPECT_EQ(world::figure(w, 1)->stats[rw_game::figure::kAgility].base, 29);
}

TEST(Commands, PointKindsOfTheOwnerChangeTheAvatarsPoints) {
  namespace xp = rw_game::experience;
  World w = command_world();
  const auto progress = [&] { return w.xp.heroes.at(kOwner); };
  const auto base = [&](std::uint8_t slot) { return world::figure(w, 1)->stats[slot].base; };
  commands::apply(w, cmd::SpendStatPoint{1, 0}, kOwnerSeat);  // Strength
  EXPECT_EQ(base(rw_game::figure::kStrength), 31);
  EXPECT_EQ(progress().stat_points, 2);
  commands::apply(w, cmd::LowerStat{1, 6}, kOwnerSeat);  // Charisma
  EXPECT_EQ(base(rw_game::figure::kCharisma), 29);
  EXPECT_EQ(progress().stat_points, 3);
  commands::apply(w, cmd::SpendAbilityPoint{1, 0}, kOwnerSeat);
  EXPECT_EQ(w.xp.abilities.at(kOwner)[0], (xp::AbilityEntry{3, 0, 3}));
  EXPECT_EQ(progress().ability_points, 2);
  commands::apply(w, cmd::SpendAbilityPointLearning{1, 6, 0}, kOwnerSeat);
  EXPECT_EQ(w.xp.abilities.at(kOwner)[1], (xp::AbilityEntry{6, 0, 1}));
  EXPECT_EQ(progress().ability_points, 1);
  commands::apply(w, cmd::LowerAbility{1, 14}, kOwnerSeat);  // (3, 4, 1) frees its place
  EXPECT_EQ(w.xp.abilities.at(kOwner)[14], xp::kFreeAbility);
  EXPECT_EQ(progress().ability_points, 2);
  // The same kinds from the foreign seat change nothing.
  const auto before = world::sync::sync_report(w);
  const Issuer foreign{kForeign, false};
  commands::apply(w, cmd::SpendStatPoint{1, 0}, foreign);
  commands::apply(w, cmd::LowerStat{1, 0}, foreign);
  commands::apply(w, cmd::SpendAbilityPoint{1, 0}, foreign);
  commands::apply(w, cmd::LowerAbility{1, 0}, foreign);
  commands::apply(w, cmd::SpendAbilityPointLearning{1, 7, 0}, foreign);
  EXPECT_EQ(world::sync::sync_report(w), before);
  EXPECT_EQ(base(rw_game::figure::kStrength), 31);
}

TEST(Commands, PlaceRuneAsksForTheFirstFreePlace) {
  World w = command_world();
  CallLog log;
  EXPECT_EQ(text(commands::apply(w, cmd::PlaceRune{1, 600, 2, 9}, kOwnerSeat)), "Rune(3)");
  EXPECT_EQ(log.calls, std::vector<std::string>{"first_rune_place(1, 600)"});
  log.calls.clear();
  log.answers["first_rune_place"] = 1 | (4 << 8);
  log.answers["place_rune"] = 255;
  EXPECT_EQ(text(commands::apply(w, cmd::PlaceRune{1, 600, 2, 9}, kOwnerSeat)), "Rune(255)");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first_rune_place(1, 600)", "place_rune(1, 600, 1, 4)"}));
}

TEST(Commands, PlacedSitesJoinTheSelectionOnlyWhenPlaced) {
  World w = command_world();
  CallLog log;
  commands::apply(w, cmd::PlaceBuilding{20, 1, {3, 3}, 0, {}, {}, true}, kOwnerSeat);  // refused
  log.answers["place_building_with_backlog"] = 7u << 16;
  const auto placed = commands::apply(w, cmd::PlaceBuilding{20, 1, {3, 3}, 45, {}, {}, true}, kOwnerSeat);
  EXPECT_EQ(text(placed), "Placed(458752, 20, Cell { x: 3, y: 3 }, 45, 1)");
  commands::apply(w, cmd::PlaceBuilding{20, 1, {3, 3}, 0, {}, {}, false}, kOwnerSeat);  // not selected
  const std::string call = "place_building_with_backlog(20, 1, Cell { x: 3, y: 3 }, ";
  EXPECT_EQ(log.calls, (std::vector<std::string>{call + "0, [], [])", call + "45, [], [])",
                                                 "keep_site_to_selection(7)", call + "0, [], [])"}));
}

TEST(Commands, AClaimBindsTheMonumentsPlace) {
  World w = command_world();
  w.rts.monuments[9].kind = 772;
  CallLog log;
  log.answers["race_place"] = 17;
  // Refused claims bind nothing.
  EXPECT_EQ(text(commands::apply(w, cmd::ClaimMonument{1, 9}, kOwnerSeat)), "Claim(0)");
  log.answers["claim_monument"] = 255;
  EXPECT_EQ(text(commands::apply(w, cmd::ClaimMonument{1, 9}, kOwnerSeat)), "Claim(255)");
  // A monument the strategy state does not hold binds nothing either.
  EXPECT_EQ(text(commands::apply(w, cmd::ClaimMonument{1, 8}, kOwnerSeat)), "Claim(255)");
  // With a strategy catalogue the kind goes through its engine kind.
  w.rts.catalog = std::make_shared<rw_game::rts::RtsCatalog>();
  log.answers["engine_monument"] = 771;
  commands::apply(w, cmd::ClaimMonument{1, 9}, kOwnerSeat);
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "claim_monument(1, 9)", "claim_monument(1, 9)", "race_place(772)",
                           "bind_monument_place(1, 9, 17)", "claim_monument(1, 8)", "claim_monument(1, 9)",
                           "engine_monument(772)", "race_place(771)", "bind_monument_place(1, 9, 17)"}));
  // A monument without a place binds nothing.
  log.calls.clear();
  log.answers.erase("race_place");
  commands::apply(w, cmd::ClaimMonument{1, 9}, kOwnerSeat);
  EXPECT_EQ(log.calls.back(), "race_place(771)");
}

TEST(Commands, SpellKindsCopyTheItemTablesOfTheUnitCatalogue) {
  World w = command_world();
  auto units = std::make_shared<rw_game::units::UnitCatalog>();
  units->items.rows[500].sale_price = 30;
  units->items.changed[500] = 501;
  w.units = units;
  CallLog log;
  log.answers["learn_spell"] = 255;
  EXPECT_EQ(text(commands::apply(w, cmd::LearnSpell{1, 40}, kOwnerSeat)), "SpellMemory(255)");
  commands::apply(w, cmd::MemoriseSpell{1, 40, 2, 0, 1}, kOwnerSeat);
  const std::string items = rw_core::debug::to_debug(units->items);
  EXPECT_NE(items.find("501"), std::string::npos);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"learn_spell(1, 40, " + items + ")",
                                                 "memorise_spell(1, 0, 40, 2, 0, 1, " + items + ")"}));
}

TEST(Commands, CastsAndTradesPickTheirOperation) {
  World w = command_world();
  CallLog log;
  log.answers["try_queue_cast"] = 6;
  log.answers["trade_sell"] = 3;
  log.answers["teleport_player"] = 0x0002'0000'0001ull;
  EXPECT_EQ(text(commands::apply(w, cmd::Cast{1, 40, orders::cast_target::Figure{3}, true}, kOwnerSeat)),
            "Cast(6)");
  EXPECT_EQ(text(commands::apply(w, cmd::Cast{1, 40, Cell{2, 5}, false}, kOwnerSeat)), "Cast(0)");
  EXPECT_EQ(text(commands::apply(w, cmd::TradeSell{1, 3, 500, 1}, kOwnerSeat)), "Trade(false, 3)");
  EXPECT_EQ(text(commands::apply(w, cmd::TeleportPlayer{1, {2, 2}}, kOwnerSeat)), "Teleport(1, 2)");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"try_queue_cast(1, 40, 3)", "try_order_cast_at(1, 40, 2, 5)",
                                                 "trade_sell(1, 3, 500, 1)",
                                                 "teleport_player(1, Cell { x: 2, y: 2 })"}));
}

TEST(Commands, TwinWorldsFedOneScriptStayEqual) {
  const auto make = [] {
    World w = command_world();
    world::set_weather_roulette(w, {10, 20, 30, 40});
    w.weather.min_spacing = 5;
    w.weather.max_spacing = 30;
    return w;
  };
  World a = make();
  World b = make();
  const auto run = [](World& w) {
    const std::uint64_t t = w.tick;
    const auto cell = [&](std::uint64_t k) {
      return Cell{static_cast<std::uint16_t>((t * 3 + k) % 8), static_cast<std::uint16_t>((t * 5 + k) % 8)};
    };
    if (t % 7 == 0) commands::apply(w, cmd::Issue{1, orders::order::Walk{cell(0), t % 2 == 0}, t % 3 == 0}, kOwnerSeat);
    if (t % 11 == 0) commands::apply(w, cmd::QueueGroupWalk{{1, 2}, cell(1), false}, kOwnerSeat);
    if (t % 13 == 0) commands::apply(w, cmd::UnqueueWalk{1, cell(0)}, kOwnerSeat);
    if (t % 17 == 0) commands::apply(w, cmd::Stop{2}, kOwnerSeat);
    if (t % 19 == 0) commands::apply(w, cmd::SetWalkTo{2, cell(2)}, kOwnerSeat);
    if (t % 23 == 0) commands::apply(w, cmd::Issue{3, orders::order::Walk{cell(3), true}, false}, Issuer{kForeign, false});
    if (t % 29 == 0) commands::apply(w, cmd::SetAutoAttack{static_cast<std::uint8_t>(t % 4), 1}, kOwnerSeat);
    if (t % 31 == 0) commands::apply(w, cmd::SetFigureFlag{3, static_cast<std::uint8_t>(t % 2)}, Issuer{kOwner, true});
    world::step(w, nullptr);  // the runner takes and compares the tick outputs
  };
  EXPECT_EQ(rw_game::testkit::run_twins(a, b, run, 2000), std::nullopt);
  EXPECT_EQ(a.tick, 2000u);
}

TEST(Commands, TheOwnersOrdersReachTheFigure) {
  World w = command_world();
  const auto before = world::sync::sync_report(w);
  EXPECT_EQ(text(commands::apply(w, cmd::Issue{1, orders::order::Walk{{3, 4}, false}, false}, kOwnerSeat)),
            "Accepted(true)");
  EXPECT_NE(world::figure(w, 1)->next_job, Figure{}.next_job);
  EXPECT_NE(world::sync::sync_report(w), before);
  EXPECT_EQ(text(commands::apply(w, cmd::UnqueueWalk{1, {3, 4}}, kOwnerSeat)), "Accepted(true)");
  EXPECT_EQ(text(commands::apply(w, cmd::Issue{1, orders::order::Walk{{3, 4}, false}, false}, Issuer{kForeign, true})),
            "Accepted(false)");
}
