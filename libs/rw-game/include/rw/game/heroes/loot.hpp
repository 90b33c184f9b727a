// The loot catalogue's lookups and pages, the loot state's accessors, and the
// rolls of drops, chests and coins with the choice of the figure a kill is
// credited to.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rw/game/figure.hpp"
#include "rw/game/loot.hpp"

namespace rw_game::loot {

// Catalogue lookups; none or empty when it lists nothing for the key.
std::optional<ItemInfo> item(const LootCatalog& catalog, std::uint16_t id);
std::optional<CoinDrop> coins(const LootCatalog& catalog, std::uint16_t unit);
std::span<const LootSlot> unit_slots(const LootCatalog& catalog, std::uint16_t unit);
std::span<const LootSlot> object_slots(const LootCatalog& catalog, std::uint16_t object);

// The inventory page of items of the two type bytes; 0: no page.
std::uint8_t item_page(std::uint8_t item_type, std::uint8_t sub_type) noexcept;
// The inventory page of the item.
inline std::uint8_t page(const ItemInfo& info) noexcept { return item_page(info.item_type, info.sub_type); }

// Accessors of the loot state. None fails.
std::uint32_t copper(const LootState& s, std::uint16_t player);
// Stores the amount; 0 removes the player's entry.
void set_copper(LootState& s, std::uint16_t player, std::uint32_t amount);
const Inventory* inventory(const LootState& s, std::uint16_t player);
// Canonicalises the inventory with the state's catalogue, then stores it.
void set_inventory(LootState& s, std::uint16_t player, Inventory inv);
const std::vector<std::uint16_t>* chest_items(const LootState& s, std::uint16_t object);
// Stores the list, an empty one too.
void set_chest_items(LootState& s, std::uint16_t object, std::vector<std::uint16_t> items);
std::span<const std::uint16_t> corpse_items(const LootState& s, std::uint16_t figure);
// Stores a non-empty list; an empty one removes the figure's entry.
void set_corpse_items(LootState& s, std::uint16_t figure, std::vector<std::uint16_t> items);
// (looter, target) in ascending looter order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> loot_orders(const LootState& s);
// Replace the field whole (loading a save).
void restore_loot_orders(LootState& s, std::map<std::uint16_t, std::uint16_t> orders);
void restore_opened_loot(LootState& s, std::vector<std::pair<std::uint16_t, std::uint16_t>> opened);
void restore_pending_drops(LootState& s, std::vector<PendingDrop> pending);

// The items a list of loot slots yields, at most `max_items` of them. Every
// slot draws the same whatever the limit, so the generator advances alike.
std::vector<std::uint16_t> roll_drop(std::span<const LootSlot> slots, const LootCatalog& catalog, rng::GameRng& rng,
                                     std::uint64_t max_items);

// Fills each chest (map object id, object kind) that has no contents yet with
// the roll of its kind's slots, from the state's generator; nothing without a
// catalogue. Chests restored from a save keep theirs.
void roll_chests(LootState& s, std::span<const std::pair<std::uint16_t, std::uint16_t>> chests,
                 std::uint64_t max_items);

// The copper a kill yields: around `average`, `random` percent below it at
// most. Always draws twice.
std::uint32_t roll_coins(std::uint32_t average, std::uint16_t random, rng::GameRng& rng);

// The figure a kill is credited to: the last player figure in the dead
// figure's hate list when player figures did more than a tenth of the hate,
// the killer when the list holds none; none otherwise.
std::optional<std::uint16_t> credited_figure(const std::map<std::uint16_t, figure::Figure>& figures,
                                             std::uint16_t dead, std::uint16_t killer);

}  // namespace rw_game::loot
