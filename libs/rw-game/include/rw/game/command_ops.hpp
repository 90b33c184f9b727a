// The world operations that player commands call and whose modules have not
// landed yet. Each is a neutral stand-in (src/pending/commands_ops.cpp) that
// notes its call with its arguments for the pending-call recorder and answers
// a neutral result (false, none, 0, the refusal bit): an answer installed with
// `pending::set_answers` replaces the neutral one, so that tests reach the
// paths that follow a success. The tag names the module that replaces it;
// landing an operation moves its declaration to its module's header and
// deletes its stand-in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/game/commands.hpp"
#include "rw/game/items.hpp"
#include "rw/game/trade.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::rts {
struct RtsCatalog;
}

namespace rw_game::world {

struct World;
using rw_view::vocab::Cell;
using Figures = std::span<const std::uint16_t>;

// Figures, follow and formations. PENDING(FIG), PENDING(FORM)
void set_follow(World& w, std::uint16_t figure, std::optional<std::uint16_t> leader);
std::uint8_t toggle_formation(World& w, Figures figures, std::uint8_t formation);
// Damage with no source. PENDING(DMG)
void deal_damage(World& w, std::optional<std::uint16_t> source, std::uint16_t figure, std::uint16_t amount);
// Talking. PENDING(DIALOG)
bool order_talk_object(World& w, std::uint16_t figure, std::uint16_t object);

// Casts and spell memory. PENDING(SPELL)
std::uint8_t try_order_cast(World& w, std::uint16_t caster, std::uint16_t spell, std::uint16_t figure);
std::uint8_t try_queue_cast(World& w, std::uint16_t caster, std::uint16_t spell, std::uint16_t figure);
std::uint8_t try_order_cast_at(World& w, std::uint16_t caster, std::uint16_t spell, std::uint16_t x, std::uint16_t y);
std::uint8_t try_queue_cast_at(World& w, std::uint16_t caster, std::uint16_t spell, std::uint16_t x, std::uint16_t y);
std::uint8_t learn_spell(World& w, std::uint16_t player, std::uint16_t spell, const items::ItemCatalog& items);
std::uint8_t memorise_spell(World& w, std::uint16_t player, std::uint16_t figure, std::uint16_t spell,
                            std::uint16_t memory, std::uint8_t page, std::uint8_t slot,
                            const items::ItemCatalog& items);
std::uint8_t swap_spell_memory(World& w, std::uint16_t player, std::uint16_t figure, std::uint16_t memory,
                               std::uint8_t from, std::uint8_t to);
std::uint8_t forget_spell(World& w, std::uint16_t player, std::uint16_t figure, std::uint16_t memory,
                          std::uint8_t slot);

// Gathering and employment. PENDING(ECO)
bool order_gather(World& w, std::uint16_t figure, std::uint16_t source);
bool order_gather_area(World& w, std::uint16_t figure, Cell at, std::uint8_t good);
bool employ(World& w, std::uint16_t worker, std::uint16_t building);

// Buildings, monuments, production, rally points, armies, upgrades. PENDING(BLD)
void send_builders(World& w, Figures workers, std::uint16_t site);
std::uint32_t place_building_with_backlog(World& w, std::uint16_t kind, std::uint8_t player, Cell at,
                                          std::uint16_t rotation, Figures builders, Figures backlog);
void keep_site_to_selection(World& w, std::uint16_t site);
std::uint8_t claim_monument(World& w, std::uint16_t player, std::uint16_t monument);
bool release_monument(World& w, std::uint16_t player, std::uint16_t monument);
bool unbind_monument_place(World& w, std::uint16_t player, std::uint8_t place);
void bind_monument_place(World& w, std::uint16_t player, std::uint16_t monument, std::uint8_t place);
std::uint32_t queue_production(World& w, std::uint16_t player, std::uint16_t monument,
                               const commands::ProductionItem& item);
std::uint8_t set_rally_point(World& w, std::uint16_t player, std::uint16_t monument, Cell at);
std::uint8_t set_rally_follow(World& w, std::uint16_t player, std::uint16_t monument, std::uint16_t figure);
bool cancel_production(World& w, std::uint16_t player, std::uint16_t monument);
std::uint8_t buy_army_level(World& w, std::uint16_t player, std::uint64_t row, std::uint8_t level);
std::uint8_t activate_upgrade(World& w, std::uint16_t player, std::uint16_t upgrade, std::uint16_t building);
void learn_plan(World& w, std::uint16_t player, std::uint16_t plan);
bool destroy_own_building(World& w, std::uint16_t player, std::uint16_t building);

// Heroes, portals, respawns, equipment, automatic points, runes, inventory,
// loot and trade. PENDING(HERO)
bool order_use_portal(World& w, std::uint16_t figure, std::uint64_t portal);
void order_loot(World& w, std::uint16_t figure, std::uint16_t source);
void loot_now(World& w, std::uint16_t figure, std::uint16_t source);
std::pair<std::uint32_t, std::uint16_t> teleport_player(World& w, std::uint16_t player, Cell to);
bool request_respawn(World& w, std::uint16_t player);
std::uint64_t spawn_bindstone(World& w, std::uint16_t player, std::uint16_t platform);
std::uint32_t summon_hero(World& w, std::uint16_t player, std::uint16_t monument, std::uint8_t hero);
std::uint32_t equip_waiting_hero(World& w, std::uint16_t player, std::uint8_t hero, std::uint8_t slot,
                                 std::uint16_t item);
std::uint32_t unequip_waiting_hero(World& w, std::uint16_t player, std::uint8_t hero, std::uint8_t slot);
std::uint32_t equip_character(World& w, std::uint16_t player, std::uint16_t character, std::uint16_t item);
std::uint32_t unequip_character(World& w, std::uint16_t player, std::uint8_t slot);
void equip_avatar_item(World& w, std::uint16_t player, std::uint16_t item, std::uint16_t slot, std::uint8_t option);
void unequip_avatar_item(World& w, std::uint16_t player, std::uint16_t slot, std::uint16_t to);
void auto_set_points(World& w, std::uint16_t player, std::uint8_t mode);
// (place, slot)
std::optional<std::pair<std::uint8_t, std::uint8_t>> first_rune_place(World& w, std::uint16_t player,
                                                                      std::uint16_t rune);
std::uint8_t place_rune(World& w, std::uint16_t player, std::uint16_t rune, std::uint8_t place, std::uint8_t slot);
std::uint8_t take_rune(World& w, std::uint16_t player, std::uint8_t place, std::uint8_t slot);
void sort_inventory_as(World& w, std::uint16_t player, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& order);
void move_inventory_item(World& w, std::uint16_t player, std::uint16_t from, std::uint16_t to);
void destroy_inventory_item(World& w, std::uint16_t player, std::uint16_t slot);
void take_from_chest(World& w, std::uint16_t chest, std::uint16_t player, std::uint8_t page, std::uint8_t slot);
void take_loot_item(World& w, std::uint16_t player, std::uint16_t source, std::uint16_t item);
std::vector<std::uint16_t> take_loot(World& w, std::uint16_t player, std::uint16_t source);
trade::TradeResult trade_buy(World& w, std::uint16_t player, std::uint16_t merchant, std::uint16_t item,
                             std::uint8_t count);
trade::TradeResult trade_sell(World& w, std::uint16_t player, std::uint16_t merchant, std::uint16_t item,
                              std::uint8_t count);
void reveal_loot_scroll_replacement(World& w, std::uint32_t source, std::uint16_t player, std::uint16_t a,
                                    std::uint16_t b, std::uint16_t c);

}  // namespace rw_game::world

namespace rw_game::rts {
// The engine monument kind of a monument kind. PENDING(BLD): passes the kind through.
std::uint16_t engine_monument(const RtsCatalog& catalog, std::uint16_t kind);
}  // namespace rw_game::rts

namespace rw_game::monument {
// The rune board place of an engine monument kind. PENDING(BLD): none.
std::optional<std::uint8_t> race_place(std::uint16_t engine_kind);
}  // namespace rw_game::monument

namespace rw_game::pending {

// Answers for the stand-ins, keyed by operation name, while installed on the
// calling thread; `answers` null uninstalls. A result with parts takes them
// packed low part first, 8 bits each for bytes and 16 for words
// (first_rune_place: place | slot << 8; teleport_player: result | value << 32).
void set_answers(const std::map<std::string, std::uint64_t, std::less<>>* answers) noexcept;
// The installed answer for the operation, if any.
std::optional<std::uint64_t> answer(std::string_view name);

}  // namespace rw_game::pending
