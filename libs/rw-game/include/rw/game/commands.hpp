// Player commands: the one way player input changes the world. The interface,
// the scenario harness and the smoke passes build commands; the running match
// applies them at the tick boundary, before the world steps, in the order
// queued, with `apply`, which returns the outcome the player's notices are
// made from.
//
// `apply` takes the issuer: the seat whose player sent the command and whether
// it may cheat. A command acts only for its issuer: every figure it names as
// the one to act (figure, caster, worker, the figure lists) must belong to the
// issuer's player and every player field must be that player; the debug kinds
// (DealDamage, SetFigureFlag, ClearFigureFlags) need an issuer that may cheat.
// A command that fails these checks changes nothing and returns its refusal.
// Targets (a corpse to loot, a figure to attack, follow or cast at) are not
// checked here. The world-wide switches (SetOrderStagger, SetAutoAttack,
// SetAvatarChase, SetLootPrompt) name no figure and no player and are applied
// for any issuer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/orders.hpp"
#include "rw/game/trade.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_game::commands {

using rw_view::vocab::Cell;
using orders::CastTarget;
using orders::Order;
using U8 = std::uint8_t;
using U16 = std::uint16_t;
using FigureList = std::vector<U16>;

// The longest list a command may carry.
inline constexpr std::size_t kMaxListLength = 8191;

// What a monument produces.
namespace production {
struct Worker {
  bool operator==(const Worker&) const = default;
};
RW_DEBUG_RECORD(Worker)
struct Unit {
  U16 unit = 0;
  bool operator==(const Unit&) const = default;
};
RW_DEBUG_TUPLE(Unit, unit)
struct Hero {
  U8 hero = 0;
  bool operator==(const Hero&) const = default;
};
RW_DEBUG_TUPLE(Hero, hero)
}  // namespace production
using ProductionItem = std::variant<production::Worker, production::Unit, production::Hero>;

// The 71 kinds of command, in their declaration order (the variant index).
namespace command {
// clang-format off
struct Issue { U16 figure = 0; Order order; bool queue = false; bool operator==(const Issue&) const = default; };
struct Walk { U16 figure = 0; Cell to; bool run = false; bool operator==(const Walk&) const = default; };
struct GroupWalk { FigureList figures; Cell to; bool run = false; bool operator==(const GroupWalk&) const = default; };
struct QueueGroupWalk { FigureList figures; Cell to; bool run = false; bool operator==(const QueueGroupWalk&) const = default; };
struct UnqueueWalk { U16 figure = 0; Cell at; bool operator==(const UnqueueWalk&) const = default; };
struct Stop { U16 figure = 0; bool operator==(const Stop&) const = default; };
struct SetFollow { U16 figure = 0; std::optional<U16> leader; bool operator==(const SetFollow&) const = default; };
struct SetHold { U16 figure = 0; U8 hold = 0; bool operator==(const SetHold&) const = default; };
struct SetFollowerRole { U16 figure = 0; U8 role = 0; bool operator==(const SetFollowerRole&) const = default; };
struct ToggleFormation { FigureList figures; U8 formation = 0; bool operator==(const ToggleFormation&) const = default; };  // formation 1 to 5
struct Cast { U16 caster = 0; U16 spell = 0; CastTarget target; bool queue = false; bool operator==(const Cast&) const = default; };
struct UsePortal { U16 figure = 0; std::uint64_t portal = 0; bool operator==(const UsePortal&) const = default; };  // index into `portals`
struct Loot { U16 figure = 0; U16 source = 0; bool operator==(const Loot&) const = default; };  // source: a corpse or chest
struct LootNow { U16 figure = 0; U16 source = 0; bool operator==(const LootNow&) const = default; };
struct TalkObject { U16 figure = 0; U16 object = 0; bool operator==(const TalkObject&) const = default; };
struct AttackMonument { U16 figure = 0; U16 monument = 0; bool force = false; bool operator==(const AttackMonument&) const = default; };
struct Gather { U16 figure = 0; U16 source = 0; bool operator==(const Gather&) const = default; };  // source: a resource object
struct GatherArea { U16 figure = 0; Cell at; U8 good = 0; bool operator==(const GatherArea&) const = default; };
struct Employ { U16 worker = 0; U16 building = 0; bool operator==(const Employ&) const = default; };
struct SendBuilders { FigureList workers; U16 site = 0; bool operator==(const SendBuilders&) const = default; };
// builders are sent now; backlog gets the site in its backlog.
struct PlaceBuilding { U16 kind = 0; U8 player = 0; Cell at; U16 rotation = 0; FigureList builders; FigureList backlog; bool select = false; bool operator==(const PlaceBuilding&) const = default; };
struct SetOrderStagger { U8 on = 0; bool operator==(const SetOrderStagger&) const = default; };
struct SetAutoAttack { U8 avatar = 0; U8 hero = 0; bool operator==(const SetAutoAttack&) const = default; };
struct SetAvatarChase { U8 on = 0; bool operator==(const SetAvatarChase&) const = default; };
// The claim is the player's: the world claims for a player, not a figure.
struct ClaimMonument { U16 player = 0; U16 monument = 0; bool operator==(const ClaimMonument&) const = default; };
struct ReleaseMonument { U16 player = 0; U16 monument = 0; bool operator==(const ReleaseMonument&) const = default; };
struct UnbindMonumentPlace { U16 player = 0; U8 place = 0; bool operator==(const UnbindMonumentPlace&) const = default; };
struct QueueProduction { U16 player = 0; U16 monument = 0; ProductionItem item; bool operator==(const QueueProduction&) const = default; };
struct SetRallyPoint { U16 player = 0; U16 monument = 0; Cell at; bool operator==(const SetRallyPoint&) const = default; };
struct SetRallyFollow { U16 player = 0; U16 monument = 0; U16 figure = 0; bool operator==(const SetRallyFollow&) const = default; };
struct CancelProduction { U16 player = 0; U16 monument = 0; bool operator==(const CancelProduction&) const = default; };
struct SummonHero { U16 player = 0; U16 monument = 0; U8 hero = 0; bool operator==(const SummonHero&) const = default; };
struct BuyArmyLevel { U16 player = 0; std::uint64_t row = 0; U8 level = 0; bool operator==(const BuyArmyLevel&) const = default; };  // row below 2, level 1 to 9
struct ActivateUpgrade { U16 player = 0; U16 upgrade = 0; U16 building = 0; bool operator==(const ActivateUpgrade&) const = default; };
struct TeleportPlayer { U16 player = 0; Cell to; bool operator==(const TeleportPlayer&) const = default; };
struct RequestRespawn { U16 player = 0; bool operator==(const RequestRespawn&) const = default; };
struct SpawnBindstone { U16 player = 0; U16 platform = 0; bool operator==(const SpawnBindstone&) const = default; };
struct DealDamage { U16 figure = 0; U16 amount = 0; bool operator==(const DealDamage&) const = default; };
struct SetWalkTo { U16 figure = 0; Cell to; bool operator==(const SetWalkTo&) const = default; };
struct EquipWaitingHero { U16 player = 0; U16 item = 0; U8 hero = 0; U8 slot = 0; bool operator==(const EquipWaitingHero&) const = default; };
struct UnequipWaitingHero { U16 player = 0; U8 hero = 0; U8 slot = 0; bool operator==(const UnequipWaitingHero&) const = default; };
struct EquipCharacter { U16 player = 0; U16 item = 0; U16 character = 0; bool operator==(const EquipCharacter&) const = default; };
struct UnequipCharacter { U16 player = 0; U8 slot = 0; bool operator==(const UnequipCharacter&) const = default; };
struct EquipAvatarItem { U16 player = 0; U16 item = 0; U16 slot = 0; U8 option = 0; bool operator==(const EquipAvatarItem&) const = default; };
struct UnequipAvatarItem { U16 player = 0; U16 slot = 0; U16 to = 0; bool operator==(const UnequipAvatarItem&) const = default; };
struct SpendStatPoint { U16 player = 0; U8 stat = 0; bool operator==(const SpendStatPoint&) const = default; };  // stat 0 to 6
struct SpendAbilityPoint { U16 player = 0; U16 ability = 0; bool operator==(const SpendAbilityPoint&) const = default; };
struct LowerStat { U16 player = 0; U8 stat = 0; bool operator==(const LowerStat&) const = default; };  // stat 0 to 6
struct LowerAbility { U16 player = 0; U16 ability = 0; bool operator==(const LowerAbility&) const = default; };
struct SpendAbilityPointLearning { U16 player = 0; U8 major = 0; U8 minor = 0; bool operator==(const SpendAbilityPointLearning&) const = default; };
struct AutoSetPoints { U16 player = 0; U8 mode = 0; bool operator==(const AutoSetPoints&) const = default; };
// place 0 or 1; 2 asks for the first free place.
struct PlaceRune { U16 player = 0; U16 rune = 0; U8 place = 0; U8 slot = 0; bool operator==(const PlaceRune&) const = default; };
struct TakeRune { U16 player = 0; U8 place = 0; U8 slot = 0; bool operator==(const TakeRune&) const = default; };
struct LearnPlan { U16 player = 0; U16 plan = 0; bool operator==(const LearnPlan&) const = default; };
struct LearnSpell { U16 player = 0; U16 spell = 0; bool operator==(const LearnSpell&) const = default; };
struct MemoriseSpell { U16 player = 0; U16 spell = 0; U16 memory = 0; U8 page = 0; U8 slot = 0; bool operator==(const MemoriseSpell&) const = default; };
struct SwapSpellMemory { U16 player = 0; U16 memory = 0; U8 from = 0; U8 to = 0; bool operator==(const SwapSpellMemory&) const = default; };
struct ForgetSpell { U16 player = 0; U16 memory = 0; U8 slot = 0; bool operator==(const ForgetSpell&) const = default; };
struct SortInventoryAs { U16 player = 0; std::vector<std::pair<U16, U16>> order; bool operator==(const SortInventoryAs&) const = default; };
struct MoveInventoryItem { U16 player = 0; U16 from = 0; U16 to = 0; bool operator==(const MoveInventoryItem&) const = default; };
struct DestroyInventoryItem { U16 player = 0; U16 slot = 0; bool operator==(const DestroyInventoryItem&) const = default; };
struct TakeFromChest { U16 chest = 0; U16 player = 0; U8 page = 0; U8 slot = 0; bool operator==(const TakeFromChest&) const = default; };
struct TakeLootItem { U16 player = 0; U16 source = 0; U16 item = 0; bool operator==(const TakeLootItem&) const = default; };
struct TakeLoot { U16 player = 0; U16 source = 0; bool operator==(const TakeLoot&) const = default; };
struct TradeBuy { U16 player = 0; U16 merchant = 0; U16 item = 0; U8 count = 0; bool operator==(const TradeBuy&) const = default; };
struct TradeSell { U16 player = 0; U16 merchant = 0; U16 item = 0; U8 count = 0; bool operator==(const TradeSell&) const = default; };
// The five values the world's scroll reveal takes, in its order.
struct RevealLootScrollReplacement { std::uint32_t source = 0; U16 player = 0; U16 a = 0; U16 b = 0; U16 c = 0; bool operator==(const RevealLootScrollReplacement&) const = default; };
struct SetLootPrompt { U8 on = 0; bool operator==(const SetLootPrompt&) const = default; };
struct SetFigureFlag { U16 figure = 0; U8 on = 0; bool operator==(const SetFigureFlag&) const = default; };
struct ClearFigureFlags { U16 figure = 0; bool operator==(const ClearFigureFlags&) const = default; };
struct DestroyOwnBuilding { U16 player = 0; U16 building = 0; bool operator==(const DestroyOwnBuilding&) const = default; };
// clang-format on
}  // namespace command

using Command = std::variant<
    command::Issue, command::Walk, command::GroupWalk, command::QueueGroupWalk, command::UnqueueWalk, command::Stop,
    command::SetFollow, command::SetHold, command::SetFollowerRole, command::ToggleFormation, command::Cast,
    command::UsePortal, command::Loot, command::LootNow, command::TalkObject, command::AttackMonument, command::Gather,
    command::GatherArea, command::Employ, command::SendBuilders, command::PlaceBuilding, command::SetOrderStagger,
    command::SetAutoAttack, command::SetAvatarChase, command::ClaimMonument, command::ReleaseMonument,
    command::UnbindMonumentPlace, command::QueueProduction, command::SetRallyPoint, command::SetRallyFollow,
    command::CancelProduction, command::SummonHero, command::BuyArmyLevel, command::ActivateUpgrade,
    command::TeleportPlayer, command::RequestRespawn, command::SpawnBindstone, command::DealDamage, command::SetWalkTo,
    command::EquipWaitingHero, command::UnequipWaitingHero, command::EquipCharacter, command::UnequipCharacter,
    command::EquipAvatarItem, command::UnequipAvatarItem, command::SpendStatPoint, command::SpendAbilityPoint,
    command::LowerStat, command::LowerAbility, command::SpendAbilityPointLearning, command::AutoSetPoints,
    command::PlaceRune, command::TakeRune, command::LearnPlan, command::LearnSpell, command::MemoriseSpell,
    command::SwapSpellMemory, command::ForgetSpell, command::SortInventoryAs, command::MoveInventoryItem,
    command::DestroyInventoryItem, command::TakeFromChest, command::TakeLootItem, command::TakeLoot, command::TradeBuy,
    command::TradeSell, command::RevealLootScrollReplacement, command::SetLootPrompt, command::SetFigureFlag,
    command::ClearFigureFlags, command::DestroyOwnBuilding>;
static_assert(std::variant_size_v<Command> == 71);

// The outcome of one command: the world operation's result, unchanged.
// 19 kinds, in their declaration order (the variant index).
namespace applied {
// clang-format off
struct Portal { bool ok = false; bool operator==(const Portal&) const = default; };
struct Teleport { std::uint32_t result = 0; U16 value = 0; bool operator==(const Teleport&) const = default; };
struct Respawn { bool ok = false; bool operator==(const Respawn&) const = default; };
struct Bindstone { std::uint64_t result = 0; bool operator==(const Bindstone&) const = default; };
struct Claim { U8 code = 0; bool operator==(const Claim&) const = default; };  // 255: claimed
// result bit 0: refused, with the code in bits 8 to 15; else the new site's
// building index in bits 16 to 31. Then the request's kind, at, rotation, player.
struct Placed { std::uint32_t result = 0; U16 kind = 0; Cell at; U16 rotation = 0; U8 player = 0; bool operator==(const Placed&) const = default; };
struct Production { std::uint32_t result = 0; bool operator==(const Production&) const = default; };
struct Rally { U8 code = 0; bool operator==(const Rally&) const = default; };
struct Summon { std::uint32_t result = 0; bool operator==(const Summon&) const = default; };
struct ArmyLevel { U8 code = 0; bool operator==(const ArmyLevel&) const = default; };
struct Upgrade { U8 code = 0; bool operator==(const Upgrade&) const = default; };
struct Cast { U8 code = 0; bool operator==(const Cast&) const = default; };
struct FormationToggled { U8 code = 0; bool operator==(const FormationToggled&) const = default; };
struct Accepted { bool ok = false; bool operator==(const Accepted&) const = default; };
struct SpellMemory { U8 code = 0; bool operator==(const SpellMemory&) const = default; };  // 255: done
struct Trade { bool buy = false; trade::TradeResult result; bool operator==(const Trade&) const = default; };
struct Rune { U8 code = 0; bool operator==(const Rune&) const = default; };  // 3: no free place; 255: taken
struct Equip { std::uint32_t result = 0; bool operator==(const Equip&) const = default; };
struct None { bool operator==(const None&) const = default; };
// clang-format on
RW_DEBUG_TUPLE(Portal, ok)
RW_DEBUG_TUPLE(Teleport, result, value)
RW_DEBUG_TUPLE(Respawn, ok)
RW_DEBUG_TUPLE(Bindstone, result)
RW_DEBUG_TUPLE(Claim, code)
RW_DEBUG_TUPLE(Placed, result, kind, at, rotation, player)
RW_DEBUG_TUPLE(Production, result)
RW_DEBUG_TUPLE(Rally, code)
RW_DEBUG_TUPLE(Summon, result)
RW_DEBUG_TUPLE(ArmyLevel, code)
RW_DEBUG_TUPLE(Upgrade, code)
RW_DEBUG_TUPLE(Cast, code)
RW_DEBUG_TUPLE(FormationToggled, code)
RW_DEBUG_TUPLE(Accepted, ok)
RW_DEBUG_TUPLE(SpellMemory, code)
RW_DEBUG_TUPLE(Trade, buy, result)
RW_DEBUG_TUPLE(Rune, code)
RW_DEBUG_TUPLE(Equip, result)
RW_DEBUG_TUPLE(None)
}  // namespace applied

using Applied =
    std::variant<applied::Portal, applied::Teleport, applied::Respawn, applied::Bindstone, applied::Claim,
                 applied::Placed, applied::Production, applied::Rally, applied::Summon, applied::ArmyLevel,
                 applied::Upgrade, applied::Cast, applied::FormationToggled, applied::Accepted, applied::SpellMemory,
                 applied::Trade, applied::Rune, applied::Equip, applied::None>;
static_assert(std::variant_size_v<Applied> == 19);

// Who sent a command: the seat's player, and whether the seat may cheat
// (single player, the scenario harness, a lobby that agreed to cheats).
struct Issuer {
  U16 player = 0;
  bool may_cheat = false;
};

// Applies one command for the issuer and returns its outcome. A command the
// issuer may not give, or one whose acting figure may not be ordered, changes
// nothing and returns the kind's refusal; refusals of the world operations
// come back inside the outcome.
Applied apply(world::World& w, Command command, Issuer issuer);

// What a command returns when it is refused before its world operation runs:
// Accepted(false), Portal(false) or None, by kind.
Applied refusal(const Command& command);

// Whether a player may order the figure: true for a figure not in the world
// (the operation then finds nothing to do); false for a pet (figure kind 12)
// and for a figure held in place (state bit 17) that is not dead.
bool orderable(const world::World& w, U16 figure);

// Keeps, in order, the figures of the list that `orderable` allows.
void filter_group(const world::World& w, FigureList& figures);

// The experience state's stat number of a command's stat 0 to 6; none for 7
// and above.
std::optional<U8> stat_number(U8 stat);

}  // namespace rw_game::commands
