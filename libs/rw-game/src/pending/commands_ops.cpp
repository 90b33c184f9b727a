// Stand-ins for the world operations that player commands call, until their
// modules land. Each notes its call as "name(arguments)" in debug text for the
// pending-call recorder, changes nothing, draws nothing and answers a neutral
// result, or the answer a test installed for it.
#include <string>
#include <utility>

#include "rw/core/debug.hpp"
#include "rw/game/command_ops.hpp"
#include "rw/game/tick_passes.hpp"

namespace rw_game::pending {
namespace {
thread_local const std::map<std::string, std::uint64_t, std::less<>>* tls_answers = nullptr;
}

void set_answers(const std::map<std::string, std::uint64_t, std::less<>>* answers) noexcept { tls_answers = answers; }

std::optional<std::uint64_t> answer(std::string_view name) {
  if (tls_answers == nullptr) return std::nullopt;
  const auto it = tls_answers->find(name);
  if (it == tls_answers->end()) return std::nullopt;
  return it->second;
}

}  // namespace rw_game::pending

namespace rw_game::world {
namespace {

template <class T>
const T& shown(const T& value) {
  return value;
}
std::vector<std::uint16_t> shown(Figures figures) { return {figures.begin(), figures.end()}; }

// Notes "name(a, b, ..)" and answers the installed answer or `neutral`.
template <class R, class... A>
R call(std::string_view name, R neutral, const A&... args) {
  std::string text;
  rw_core::debug::Tuple<> t(text, name);
  (t.field(shown(args)), ...);
  t.finish();
  pending::note(std::move(text));
  if constexpr (std::is_same_v<R, bool>) {
    if (const auto a = pending::answer(name)) return *a != 0;
  } else if constexpr (std::is_integral_v<R>) {
    if (const auto a = pending::answer(name)) return static_cast<R>(*a);
  }
  return neutral;
}

template <class... A>
void note(std::string_view name, const A&... args) {
  call(name, 0, args...);
}

}  // namespace

// clang-format off
void set_follow(World&, std::uint16_t figure, std::optional<std::uint16_t> leader) { note("set_follow", figure, leader); }  // PENDING(FIG)
std::uint8_t toggle_formation(World&, Figures figures, std::uint8_t formation) { return call<std::uint8_t>("toggle_formation", 0, figures, formation); }  // PENDING(FORM)
void deal_damage(World&, std::optional<std::uint16_t> source, std::uint16_t figure, std::uint16_t amount) { note("deal_damage", source, figure, amount); }  // PENDING(DMG)
bool order_talk_object(World&, std::uint16_t figure, std::uint16_t object) { return call("order_talk_object", false, figure, object); }  // PENDING(DIALOG)

// PENDING(SPELL)
std::uint8_t try_order_cast(World&, std::uint16_t caster, std::uint16_t spell, std::uint16_t figure) { return call<std::uint8_t>("try_order_cast", 0, caster, spell, figure); }
std::uint8_t try_queue_cast(World&, std::uint16_t caster, std::uint16_t spell, std::uint16_t figure) { return call<std::uint8_t>("try_queue_cast", 0, caster, spell, figure); }
std::uint8_t try_order_cast_at(World&, std::uint16_t caster, std::uint16_t spell, std::uint16_t x, std::uint16_t y) { return call<std::uint8_t>("try_order_cast_at", 0, caster, spell, x, y); }
std::uint8_t try_queue_cast_at(World&, std::uint16_t caster, std::uint16_t spell, std::uint16_t x, std::uint16_t y) { return call<std::uint8_t>("try_queue_cast_at", 0, caster, spell, x, y); }
std::uint8_t learn_spell(World&, std::uint16_t player, std::uint16_t spell, const items::ItemCatalog& items) { return call<std::uint8_t>("learn_spell", 0, player, spell, items); }
std::uint8_t memorise_spell(World&, std::uint16_t player, std::uint16_t figure, std::uint16_t spell, std::uint16_t memory, std::uint8_t page, std::uint8_t slot, const items::ItemCatalog& items) { return call<std::uint8_t>("memorise_spell", 0, player, figure, spell, memory, page, slot, items); }
std::uint8_t swap_spell_memory(World&, std::uint16_t player, std::uint16_t figure, std::uint16_t memory, std::uint8_t from, std::uint8_t to) { return call<std::uint8_t>("swap_spell_memory", 0, player, figure, memory, from, to); }
std::uint8_t forget_spell(World&, std::uint16_t player, std::uint16_t figure, std::uint16_t memory, std::uint8_t slot) { return call<std::uint8_t>("forget_spell", 0, player, figure, memory, slot); }

// PENDING(ECO)
bool order_gather(World&, std::uint16_t figure, std::uint16_t source) { return call("order_gather", false, figure, source); }
bool order_gather_area(World&, std::uint16_t figure, Cell at, std::uint8_t good) { return call("order_gather_area", false, figure, at, good); }
bool employ(World&, std::uint16_t worker, std::uint16_t building) { return call("employ", false, worker, building); }

// PENDING(BLD)
void send_builders(World&, Figures workers, std::uint16_t site) { note("send_builders", workers, site); }
// Neutral: refused with code 0.
std::uint32_t place_building_with_backlog(World&, std::uint16_t kind, std::uint8_t player, Cell at, std::uint16_t rotation, Figures builders, Figures backlog) { return call<std::uint32_t>("place_building_with_backlog", 1, kind, player, at, rotation, builders, backlog); }
void keep_site_to_selection(World&, std::uint16_t site) { note("keep_site_to_selection", site); }
std::uint8_t claim_monument(World&, std::uint16_t player, std::uint16_t monument) { return call<std::uint8_t>("claim_monument", 0, player, monument); }
bool release_monument(World&, std::uint16_t player, std::uint16_t monument) { return call("release_monument", false, player, monument); }
bool unbind_monument_place(World&, std::uint16_t player, std::uint8_t place) { return call("unbind_monument_place", false, player, place); }
void bind_monument_place(World&, std::uint16_t player, std::uint16_t monument, std::uint8_t place) { note("bind_monument_place", player, monument, place); }
std::uint32_t queue_production(World&, std::uint16_t player, std::uint16_t monument, const commands::ProductionItem& item) { return call<std::uint32_t>("queue_production", 0, player, monument, item); }
std::uint8_t set_rally_point(World&, std::uint16_t player, std::uint16_t monument, Cell at) { return call<std::uint8_t>("set_rally_point", 0, player, monument, at); }
std::uint8_t set_rally_follow(World&, std::uint16_t player, std::uint16_t monument, std::uint16_t figure) { return call<std::uint8_t>("set_rally_follow", 0, player, monument, figure); }
bool cancel_production(World&, std::uint16_t player, std::uint16_t monument) { return call("cancel_production", false, player, monument); }
std::uint8_t buy_army_level(World&, std::uint16_t player, std::uint64_t row, std::uint8_t level) { return call<std::uint8_t>("buy_army_level", 0, player, row, level); }
std::uint8_t activate_upgrade(World&, std::uint16_t player, std::uint16_t upgrade, std::uint16_t building) { return call<std::uint8_t>("activate_upgrade", 0, player, upgrade, building); }
void learn_plan(World&, std::uint16_t player, std::uint16_t plan) { note("learn_plan", player, plan); }
bool destroy_own_building(World&, std::uint16_t player, std::uint16_t building) { return call("destroy_own_building", false, player, building); }

// PENDING(HERO)
bool order_use_portal(World&, std::uint16_t figure, std::uint64_t portal) { return call("order_use_portal", false, figure, portal); }
void order_loot(World&, std::uint16_t figure, std::uint16_t source) { note("order_loot", figure, source); }
void loot_now(World&, std::uint16_t figure, std::uint16_t source) { note("loot_now", figure, source); }
std::pair<std::uint32_t, std::uint16_t> teleport_player(World&, std::uint16_t player, Cell to) {
  const std::uint64_t packed = call<std::uint64_t>("teleport_player", 0, player, to);
  return {static_cast<std::uint32_t>(packed), static_cast<std::uint16_t>(packed >> 32)};
}
bool request_respawn(World&, std::uint16_t player) { return call("request_respawn", false, player); }
std::uint64_t spawn_bindstone(World&, std::uint16_t player, std::uint16_t platform) { return call<std::uint64_t>("spawn_bindstone", 0, player, platform); }
std::uint32_t summon_hero(World&, std::uint16_t player, std::uint16_t monument, std::uint8_t hero) { return call<std::uint32_t>("summon_hero", 0, player, monument, hero); }
std::uint32_t equip_waiting_hero(World&, std::uint16_t player, std::uint8_t hero, std::uint8_t slot, std::uint16_t item) { return call<std::uint32_t>("equip_waiting_hero", 0, player, hero, slot, item); }
std::uint32_t unequip_waiting_hero(World&, std::uint16_t player, std::uint8_t hero, std::uint8_t slot) { return call<std::uint32_t>("unequip_waiting_hero", 0, player, hero, slot); }
std::uint32_t equip_character(World&, std::uint16_t player, std::uint16_t character, std::uint16_t item) { return call<std::uint32_t>("equip_character", 0, player, character, item); }
std::uint32_t unequip_character(World&, std::uint16_t player, std::uint8_t slot) { return call<std::uint32_t>("unequip_character", 0, player, slot); }
void equip_avatar_item(World&, std::uint16_t player, std::uint16_t item, std::uint16_t slot, std::uint8_t option) { note("equip_avatar_item", player, item, slot, option); }
void unequip_avatar_item(World&, std::uint16_t player, std::uint16_t slot, std::uint16_t to) { note("unequip_avatar_item", player, slot, to); }
void auto_set_points(World&, std::uint16_t player, std::uint8_t mode) { note("auto_set_points", player, mode); }
std::optional<std::pair<std::uint8_t, std::uint8_t>> first_rune_place(World&, std::uint16_t player, std::uint16_t rune) {
  call("first_rune_place", 0, player, rune);
  const auto packed = pending::answer("first_rune_place");
  if (!packed) return std::nullopt;
  return std::pair{static_cast<std::uint8_t>(*packed), static_cast<std::uint8_t>(*packed >> 8)};
}
std::uint8_t place_rune(World&, std::uint16_t player, std::uint16_t rune, std::uint8_t place, std::uint8_t slot) { return call<std::uint8_t>("place_rune", 0, player, rune, place, slot); }
std::uint8_t take_rune(World&, std::uint16_t player, std::uint8_t place, std::uint8_t slot) { return call<std::uint8_t>("take_rune", 0, player, place, slot); }
void sort_inventory_as(World&, std::uint16_t player, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& order) { note("sort_inventory_as", player, order); }
void move_inventory_item(World&, std::uint16_t player, std::uint16_t from, std::uint16_t to) { note("move_inventory_item", player, from, to); }
void destroy_inventory_item(World&, std::uint16_t player, std::uint16_t slot) { note("destroy_inventory_item", player, slot); }
void take_from_chest(World&, std::uint16_t chest, std::uint16_t player, std::uint8_t page, std::uint8_t slot) { note("take_from_chest", chest, player, page, slot); }
void take_loot_item(World&, std::uint16_t player, std::uint16_t source, std::uint16_t item) { note("take_loot_item", player, source, item); }
std::vector<std::uint16_t> take_loot(World&, std::uint16_t player, std::uint16_t source) { note("take_loot", player, source); return {}; }
// Neutral: refused with code 0 (or the installed code).
trade::TradeResult trade_buy(World&, std::uint16_t player, std::uint16_t merchant, std::uint16_t item, std::uint8_t count) { return call<std::uint8_t>("trade_buy", 0, player, merchant, item, count); }
trade::TradeResult trade_sell(World&, std::uint16_t player, std::uint16_t merchant, std::uint16_t item, std::uint8_t count) { return call<std::uint8_t>("trade_sell", 0, player, merchant, item, count); }
void reveal_loot_scroll_replacement(World&, std::uint32_t source, std::uint16_t player, std::uint16_t a, std::uint16_t b, std::uint16_t c) { note("reveal_loot_scroll_replacement", source, player, a, b, c); }
// clang-format on

}  // namespace rw_game::world

namespace rw_game::rts {
// PENDING(BLD)
std::uint16_t engine_monument(const RtsCatalog&, std::uint16_t kind) {
  return world::call<std::uint16_t>("engine_monument", kind, kind);
}
}  // namespace rw_game::rts

namespace rw_game::monument {
// PENDING(BLD)
std::optional<std::uint8_t> race_place(std::uint16_t engine_kind) {
  world::call("race_place", 0, engine_kind);
  const auto place = pending::answer("race_place");
  if (!place) return std::nullopt;
  return static_cast<std::uint8_t>(*place);
}
}  // namespace rw_game::monument
