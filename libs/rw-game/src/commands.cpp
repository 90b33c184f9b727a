// Player commands: the issuer's rights, the orderable check and the world
// operation of every kind.
#include "rw/game/commands.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "orders_local.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/heroes/points.hpp"
#include "rw/game/walk/figure_step.hpp"
#include "rw/game/walk/standing.hpp"
#include "rw/game/world.hpp"

namespace rw_game::commands {
namespace {

using namespace command;
namespace w_ops = rw_game::world;
using world::World;

// State bits a conversation sets on its partner: never gives way, and talking.
constexpr std::uint32_t kNeverGivesWay = figure::flag::kNeverGivesWay;
constexpr std::uint32_t kTalking = 1u << 22;

// Whether the figure acts for the player: a figure not in the world passes
// (the operation finds nothing to do), any other must be the player's.
bool acts_for(const World& w, U16 figure, U16 player) {
  const figure::Figure* f = w_ops::figure(w, figure);
  return f == nullptr || f->owner == player;
}

bool all_act_for(const World& w, const FigureList& figures, U16 player) {
  return std::all_of(figures.begin(), figures.end(), [&](U16 id) { return acts_for(w, id, player); });
}

// Whether the command acts only for the player: its acting figures are the
// player's, its player fields name the player and its lists are not too long.
template <class C>
bool acts_only_for(const World& w, const C& c, U16 player) {
  const auto own = [&](U16 figure) { return acts_for(w, figure, player); };
  const auto own_all = [&](const FigureList& figures) {
    return figures.size() <= kMaxListLength && all_act_for(w, figures, player);
  };
  if constexpr (std::is_same_v<C, GroupWalk> || std::is_same_v<C, QueueGroupWalk> ||
                std::is_same_v<C, ToggleFormation>) {
    return own_all(c.figures);
  } else if constexpr (std::is_same_v<C, SendBuilders>) {
    return own_all(c.workers);
  } else if constexpr (std::is_same_v<C, PlaceBuilding>) {
    return c.player == player && own_all(c.builders) && own_all(c.backlog);
  } else if constexpr (std::is_same_v<C, SortInventoryAs>) {
    return c.player == player && c.order.size() <= kMaxListLength;
  } else if constexpr (std::is_same_v<C, Cast>) {
    return own(c.caster);
  } else if constexpr (std::is_same_v<C, Employ>) {
    return own(c.worker);
  } else if constexpr (requires { c.player; }) {
    return c.player == player;  // the figure of SetRallyFollow is a target
  } else if constexpr (requires { c.figure; }) {
    return own(c.figure);
  } else {
    static_assert(sizeof(C) == 0, "every kind names whom it acts for");
  }
}

// Whether the issuer may give the command. The world-wide switches are open
// to every seat; the debug kinds need a seat that may cheat; every other kind
// must act only for the issuer's player, and player 0 (nobody, the creatures'
// owner) and 0xFFFF (no player) act for no one.
bool permitted(const World& w, const Command& command, Issuer issuer) {
  return std::visit(
      [&](const auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, SetOrderStagger> || std::is_same_v<C, SetAutoAttack> ||
                      std::is_same_v<C, SetAvatarChase> || std::is_same_v<C, SetLootPrompt>) {
          return true;
        } else if constexpr (std::is_same_v<C, DealDamage> || std::is_same_v<C, SetFigureFlag> ||
                             std::is_same_v<C, ClearFigureFlags>) {
          return issuer.may_cheat;
        } else {
          return issuer.player != 0 && issuer.player != figure::kOwnerNone && acts_only_for(w, c, issuer.player);
        }
      },
      command);
}

// The four item tables of the unit catalogue, or none without one.
items::ItemCatalog item_catalog(const World& w) { return w.units ? w.units->items : items::ItemCatalog{}; }

// After a claim: binds the monument's rune board place, when it has one.
void bind_claimed_place(World& w, U16 player, U16 monument) {
  const auto it = w.rts.monuments.find(monument);
  if (it == w.rts.monuments.end()) return;
  std::uint16_t engine_kind = it->second.kind;
  if (w.rts.catalog) engine_kind = rts::engine_monument(*w.rts.catalog, engine_kind);
  if (const auto place = monument::race_place(engine_kind)) w_ops::bind_monument_place(w, player, monument, *place);
}

// The world operation of one kind, once the checks passed, and its outcome.
template <class C>
Applied run(World& w, C& c) {
  using applied::Accepted;
  if constexpr (std::is_same_v<C, Issue>) {
    return Accepted{orders::issue(w, c.figure, c.order, c.queue)};
  } else if constexpr (std::is_same_v<C, Walk>) {
    w_ops::order_walk_near(w, c.figure, c.to, c.run);
  } else if constexpr (std::is_same_v<C, GroupWalk>) {
    filter_group(w, c.figures);
    formation::order_group_walk(w, c.figures, c.to, c.run);
  } else if constexpr (std::is_same_v<C, QueueGroupWalk>) {
    filter_group(w, c.figures);
    orders::queue_group_walk(w, c.figures, c.to, c.run);
  } else if constexpr (std::is_same_v<C, UnqueueWalk>) {
    return Accepted{orders::unqueue_walk(w, c.figure, c.at)};
  } else if constexpr (std::is_same_v<C, command::Stop>) {
    orders::issue(w, c.figure, orders::order::Stop{}, false);
  } else if constexpr (std::is_same_v<C, SetFollow>) {
    w_ops::set_follow(w, c.figure, c.leader);
  } else if constexpr (std::is_same_v<C, SetHold>) {
    w_ops::set_hold(w, c.figure, c.hold);
  } else if constexpr (std::is_same_v<C, SetFollowerRole>) {
    w_ops::set_follower_role(w, c.figure, c.role);
  } else if constexpr (std::is_same_v<C, ToggleFormation>) {
    filter_group(w, c.figures);
    return applied::FormationToggled{w_ops::toggle_formation(w, c.figures, c.formation)};
  } else if constexpr (std::is_same_v<C, command::Cast>) {
    std::uint8_t code = 0;
    if (const auto* at = std::get_if<orders::cast_target::Figure>(&c.target)) {
      code = c.queue ? w_ops::try_queue_cast(w, c.caster, c.spell, at->id)
                     : w_ops::try_order_cast(w, c.caster, c.spell, at->id);
    } else {
      const Cell cell = std::get<Cell>(c.target);
      code = c.queue ? w_ops::try_queue_cast_at(w, c.caster, c.spell, cell.x, cell.y)
                     : w_ops::try_order_cast_at(w, c.caster, c.spell, cell.x, cell.y);
    }
    return applied::Cast{code};
  } else if constexpr (std::is_same_v<C, UsePortal>) {
    return applied::Portal{w_ops::order_use_portal(w, c.figure, c.portal)};
  } else if constexpr (std::is_same_v<C, command::Loot>) {
    w_ops::order_loot(w, c.figure, c.source);
  } else if constexpr (std::is_same_v<C, LootNow>) {
    w_ops::loot_now(w, c.figure, c.source);
  } else if constexpr (std::is_same_v<C, command::TalkObject>) {
    return Accepted{w_ops::order_talk_object(w, c.figure, c.object)};
  } else if constexpr (std::is_same_v<C, command::AttackMonument>) {
    return Accepted{orders::issue(w, c.figure, orders::order::AttackMonument{c.monument, c.force}, false)};
  } else if constexpr (std::is_same_v<C, Gather>) {
    return Accepted{w_ops::order_gather(w, c.figure, c.source)};
  } else if constexpr (std::is_same_v<C, GatherArea>) {
    return Accepted{w_ops::order_gather_area(w, c.figure, c.at, c.good)};
  } else if constexpr (std::is_same_v<C, Employ>) {
    return Accepted{w_ops::employ(w, c.worker, c.building)};
  } else if constexpr (std::is_same_v<C, SendBuilders>) {
    filter_group(w, c.workers);
    w_ops::send_builders(w, c.workers, c.site);
  } else if constexpr (std::is_same_v<C, PlaceBuilding>) {
    const std::uint32_t result =
        w_ops::place_building_with_backlog(w, c.kind, c.player, c.at, c.rotation, c.builders, c.backlog);
    if ((result & 1) == 0 && c.select) w_ops::keep_site_to_selection(w, static_cast<U16>(result >> 16));
    return applied::Placed{result, c.kind, c.at, c.rotation, c.player};
  } else if constexpr (std::is_same_v<C, SetOrderStagger>) {
    w.order_stagger = c.on != 0;
  } else if constexpr (std::is_same_v<C, SetAutoAttack>) {
    w.auto_attack.avatar = std::min<U8>(c.avatar, 2);
    w.auto_attack.hero = std::min<U8>(c.hero, 2);
  } else if constexpr (std::is_same_v<C, SetAvatarChase>) {
    w.avatar_chase = c.on != 0;
    w.chase_anchor.reset();
  } else if constexpr (std::is_same_v<C, ClaimMonument>) {
    const std::uint8_t code = w_ops::claim_monument(w, c.player, c.monument);
    if (code == 255) bind_claimed_place(w, c.player, c.monument);
    return applied::Claim{code};
  } else if constexpr (std::is_same_v<C, ReleaseMonument>) {
    return Accepted{w_ops::release_monument(w, c.player, c.monument)};
  } else if constexpr (std::is_same_v<C, UnbindMonumentPlace>) {
    return Accepted{w_ops::unbind_monument_place(w, c.player, c.place)};
  } else if constexpr (std::is_same_v<C, QueueProduction>) {
    return applied::Production{w_ops::queue_production(w, c.player, c.monument, c.item)};
  } else if constexpr (std::is_same_v<C, SetRallyPoint>) {
    return applied::Rally{w_ops::set_rally_point(w, c.player, c.monument, c.at)};
  } else if constexpr (std::is_same_v<C, SetRallyFollow>) {
    return applied::Rally{w_ops::set_rally_follow(w, c.player, c.monument, c.figure)};
  } else if constexpr (std::is_same_v<C, CancelProduction>) {
    return Accepted{w_ops::cancel_production(w, c.player, c.monument)};
  } else if constexpr (std::is_same_v<C, SummonHero>) {
    return applied::Summon{w_ops::summon_hero(w, c.player, c.monument, c.hero)};
  } else if constexpr (std::is_same_v<C, BuyArmyLevel>) {
    return applied::ArmyLevel{w_ops::buy_army_level(w, c.player, c.row, c.level)};
  } else if constexpr (std::is_same_v<C, ActivateUpgrade>) {
    return applied::Upgrade{w_ops::activate_upgrade(w, c.player, c.upgrade, c.building)};
  } else if constexpr (std::is_same_v<C, TeleportPlayer>) {
    const auto [result, value] = w_ops::teleport_player(w, c.player, c.to);
    return applied::Teleport{result, value};
  } else if constexpr (std::is_same_v<C, RequestRespawn>) {
    return applied::Respawn{w_ops::request_respawn(w, c.player)};
  } else if constexpr (std::is_same_v<C, SpawnBindstone>) {
    return applied::Bindstone{w_ops::spawn_bindstone(w, c.player, c.platform)};
  } else if constexpr (std::is_same_v<C, DealDamage>) {
    w_ops::deal_damage(w, std::nullopt, c.figure, c.amount);
  } else if constexpr (std::is_same_v<C, SetWalkTo>) {
    if (figure::Figure* f = w_ops::figure_mut(w, c.figure)) {
      f->job.walk_x = c.to.x;
      f->job.walk_y = c.to.y;
    }
  } else if constexpr (std::is_same_v<C, EquipWaitingHero>) {
    return applied::Equip{w_ops::equip_waiting_hero(w, c.player, c.hero, c.slot, c.item)};
  } else if constexpr (std::is_same_v<C, UnequipWaitingHero>) {
    return applied::Equip{w_ops::unequip_waiting_hero(w, c.player, c.hero, c.slot)};
  } else if constexpr (std::is_same_v<C, EquipCharacter>) {
    return applied::Equip{w_ops::equip_character(w, c.player, c.character, c.item)};
  } else if constexpr (std::is_same_v<C, UnequipCharacter>) {
    return applied::Equip{w_ops::unequip_character(w, c.player, c.slot)};
  } else if constexpr (std::is_same_v<C, EquipAvatarItem>) {
    w_ops::equip_avatar_item(w, c.player, c.item, c.slot, c.option);
  } else if constexpr (std::is_same_v<C, UnequipAvatarItem>) {
    w_ops::unequip_avatar_item(w, c.player, c.slot, c.to);
  } else if constexpr (std::is_same_v<C, SpendStatPoint>) {
    if (const auto stat = stat_number(c.stat)) experience::spend_stat_point(w, c.player, *stat);
  } else if constexpr (std::is_same_v<C, SpendAbilityPoint>) {
    experience::spend_ability_point(w, c.player, c.ability);
  } else if constexpr (std::is_same_v<C, LowerStat>) {
    if (const auto stat = stat_number(c.stat)) experience::lower_stat(w, c.player, *stat);
  } else if constexpr (std::is_same_v<C, LowerAbility>) {
    experience::lower_ability(w, c.player, c.ability);
  } else if constexpr (std::is_same_v<C, SpendAbilityPointLearning>) {
    experience::spend_ability_point_learning(w, c.player, c.major, c.minor);
  } else if constexpr (std::is_same_v<C, AutoSetPoints>) {
    w_ops::auto_set_points(w, c.player, c.mode);
  } else if constexpr (std::is_same_v<C, PlaceRune>) {
    U8 place = c.place;
    U8 slot = c.slot;
    if (place == 2) {
      const auto free = w_ops::first_rune_place(w, c.player, c.rune);
      if (!free) return applied::Rune{3};
      std::tie(place, slot) = *free;
    }
    return applied::Rune{w_ops::place_rune(w, c.player, c.rune, place, slot)};
  } else if constexpr (std::is_same_v<C, TakeRune>) {
    return applied::Rune{w_ops::take_rune(w, c.player, c.place, c.slot)};
  } else if constexpr (std::is_same_v<C, LearnPlan>) {
    w_ops::learn_plan(w, c.player, c.plan);
  } else if constexpr (std::is_same_v<C, LearnSpell>) {
    return applied::SpellMemory{w_ops::learn_spell(w, c.player, c.spell, item_catalog(w))};
  } else if constexpr (std::is_same_v<C, MemoriseSpell>) {
    return applied::SpellMemory{
        w_ops::memorise_spell(w, c.player, 0, c.spell, c.memory, c.page, c.slot, item_catalog(w))};
  } else if constexpr (std::is_same_v<C, SwapSpellMemory>) {
    return applied::SpellMemory{w_ops::swap_spell_memory(w, c.player, 0, c.memory, c.from, c.to)};
  } else if constexpr (std::is_same_v<C, ForgetSpell>) {
    return applied::SpellMemory{w_ops::forget_spell(w, c.player, 0, c.memory, c.slot)};
  } else if constexpr (std::is_same_v<C, SortInventoryAs>) {
    w_ops::sort_inventory_as(w, c.player, c.order);
  } else if constexpr (std::is_same_v<C, MoveInventoryItem>) {
    w_ops::move_inventory_item(w, c.player, c.from, c.to);
  } else if constexpr (std::is_same_v<C, DestroyInventoryItem>) {
    w_ops::destroy_inventory_item(w, c.player, c.slot);
  } else if constexpr (std::is_same_v<C, TakeFromChest>) {
    w_ops::take_from_chest(w, c.chest, c.player, c.page, c.slot);
  } else if constexpr (std::is_same_v<C, TakeLootItem>) {
    w_ops::take_loot_item(w, c.player, c.source, c.item);
  } else if constexpr (std::is_same_v<C, TakeLoot>) {
    w_ops::take_loot(w, c.player, c.source);
  } else if constexpr (std::is_same_v<C, TradeBuy>) {
    return applied::Trade{true, w_ops::trade_buy(w, c.player, c.merchant, c.item, c.count)};
  } else if constexpr (std::is_same_v<C, TradeSell>) {
    return applied::Trade{false, w_ops::trade_sell(w, c.player, c.merchant, c.item, c.count)};
  } else if constexpr (std::is_same_v<C, RevealLootScrollReplacement>) {
    w_ops::reveal_loot_scroll_replacement(w, c.source, c.player, c.a, c.b, c.c);
  } else if constexpr (std::is_same_v<C, SetLootPrompt>) {
    w.loot.manual_loot = c.on != 0;
  } else if constexpr (std::is_same_v<C, SetFigureFlag>) {
    if (figure::Figure* f = w_ops::figure_mut(w, c.figure)) {
      f->flags = (c.on & 1u) != 0 ? f->flags | kTalking : f->flags & ~kTalking;
    }
  } else if constexpr (std::is_same_v<C, ClearFigureFlags>) {
    if (figure::Figure* f = w_ops::figure_mut(w, c.figure)) f->flags &= ~(kNeverGivesWay | kTalking);
  } else if constexpr (std::is_same_v<C, DestroyOwnBuilding>) {
    return Accepted{w_ops::destroy_own_building(w, c.player, c.building)};
  } else {
    static_assert(sizeof(C) == 0, "every kind has its world operation");
  }
  return applied::None{};
}

// The figure a kind checks with `orderable` before it runs, if any.
template <class C>
std::optional<U16> orderable_figure(const C& c) {
  if constexpr (std::is_same_v<C, Issue> || std::is_same_v<C, Walk> || std::is_same_v<C, UnqueueWalk> ||
                std::is_same_v<C, command::Stop> || std::is_same_v<C, SetFollow> || std::is_same_v<C, SetHold> ||
                std::is_same_v<C, SetFollowerRole> || std::is_same_v<C, UsePortal> ||
                std::is_same_v<C, command::Loot> || std::is_same_v<C, LootNow> ||
                std::is_same_v<C, command::TalkObject> || std::is_same_v<C, command::AttackMonument> ||
                std::is_same_v<C, Gather> || std::is_same_v<C, GatherArea>) {
    return c.figure;
  } else if constexpr (std::is_same_v<C, Employ>) {
    return c.worker;
  } else {
    return std::nullopt;
  }
}

}  // namespace

Applied refusal(const Command& command) {
  return std::visit(
      [](const auto& c) -> Applied {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Issue> || std::is_same_v<C, UnqueueWalk> ||
                      std::is_same_v<C, command::TalkObject> || std::is_same_v<C, command::AttackMonument> ||
                      std::is_same_v<C, Gather> || std::is_same_v<C, GatherArea> || std::is_same_v<C, Employ>) {
          return applied::Accepted{false};
        } else if constexpr (std::is_same_v<C, UsePortal>) {
          return applied::Portal{false};
        } else {
          return applied::None{};
        }
      },
      command);
}

Applied apply(World& w, Command command, Issuer issuer) {
  if (!permitted(w, command, issuer)) return refusal(command);
  return std::visit(
      [&](auto& c) -> Applied {
        if (const auto figure = orderable_figure(c); figure && !orderable(w, *figure)) return refusal(command);
        return run(w, c);
      },
      command);
}

bool orderable(const World& w, U16 figure) {
  const figure::Figure* f = w_ops::figure(w, figure);
  if (f == nullptr) return true;
  if (f->job.kind == orders::kKindPet) return false;
  if ((f->flags & figure::flag::kStays) != 0) return (f->flags & figure::flag::kDead) != 0;
  return true;
}

void filter_group(const World& w, FigureList& figures) {
  std::erase_if(figures, [&](U16 id) { return !orderable(w, id); });
}

std::optional<U8> stat_number(U8 stat) {
  static constexpr std::array<U8, 7> kStatNumbers = {8, 7, 3, 1, 5, 9, 2};
  if (stat >= kStatNumbers.size()) return std::nullopt;
  return kStatNumbers[stat];
}

}  // namespace rw_game::commands
