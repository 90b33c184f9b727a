#include <algorithm>

#include "rw/game/heroes/inventory.hpp"
#include "rw/game/heroes/loot.hpp"
#include "rw/game/sync_hasher.hpp"
#include "util/lookup.hpp"

namespace rw_game::loot {
namespace {

constexpr std::uint16_t kPercent = 100;

bool listed(const LootCatalog& catalog, std::uint16_t item) { return item != 0 && catalog.infos.contains(item); }

// The item one slot yields, if any.
std::optional<std::uint16_t> roll_slot(const LootSlot& slot, const LootCatalog& catalog, rng::GameRng& rng) {
  if (!listed(catalog, slot.item1)) return std::nullopt;
  if (slot.chance1 != 0 && rng.draw(kPercent) <= slot.chance1) return slot.item1;
  if (!listed(catalog, slot.item2)) return std::nullopt;
  if (slot.chance2 != 0 && rng.draw(kPercent) <= slot.chance2) return slot.item2;
  if (listed(catalog, slot.item3)) return slot.item3;
  return std::nullopt;
}

bool is_player(std::uint16_t owner) { return owner != 0 && owner != figure::kOwnerNone; }

}  // namespace

std::uint32_t copper(const LootState& s, std::uint16_t player) { return util::find(s.copper, player).value_or(0); }

void set_copper(LootState& s, std::uint16_t player, std::uint32_t amount) {
  if (amount == 0) {
    s.copper.erase(player);
  } else {
    s.copper.insert_or_assign(player, amount);
  }
}

const Inventory* inventory(const LootState& s, std::uint16_t player) { return util::find_ptr(s.inventories, player); }

void set_inventory(LootState& s, std::uint16_t player, Inventory inv) {
  canonicalise(inv, s.catalog.get());
  s.inventories.insert_or_assign(player, std::move(inv));
}

const std::vector<std::uint16_t>* chest_items(const LootState& s, std::uint16_t object) {
  return util::find_ptr(s.chest_items, object);
}

void set_chest_items(LootState& s, std::uint16_t object, std::vector<std::uint16_t> items) {
  s.chest_items.insert_or_assign(object, std::move(items));
}

std::span<const std::uint16_t> corpse_items(const LootState& s, std::uint16_t figure) {
  if (const auto* items = util::find_ptr(s.corpse_items, figure)) return *items;
  return {};
}

void set_corpse_items(LootState& s, std::uint16_t figure, std::vector<std::uint16_t> items) {
  if (items.empty()) {
    s.corpse_items.erase(figure);
  } else {
    s.corpse_items.insert_or_assign(figure, std::move(items));
  }
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> loot_orders(const LootState& s) {
  return {s.loot_orders.begin(), s.loot_orders.end()};
}

void restore_loot_orders(LootState& s, std::map<std::uint16_t, std::uint16_t> orders) {
  s.loot_orders = std::move(orders);
}

void restore_opened_loot(LootState& s, std::vector<std::pair<std::uint16_t, std::uint16_t>> opened) {
  s.opened = std::move(opened);
}

void restore_pending_drops(LootState& s, std::vector<PendingDrop> pending) { s.pending = std::move(pending); }

std::vector<std::uint16_t> roll_drop(std::span<const LootSlot> slots, const LootCatalog& catalog, rng::GameRng& rng,
                                     std::uint64_t max_items) {
  std::vector<std::uint16_t> out;
  for (const LootSlot& slot : slots) {
    const auto item = roll_slot(slot, catalog, rng);
    if (item && out.size() < max_items) out.push_back(*item);
  }
  return out;
}

void roll_chests(LootState& s, std::span<const std::pair<std::uint16_t, std::uint16_t>> chests,
                 std::uint64_t max_items) {
  if (!s.catalog) return;
  const LootCatalog& catalog = *s.catalog;
  for (const auto& [object, kind] : chests) {
    if (s.chest_items.contains(object)) continue;
    s.chest_items.emplace(object, roll_drop(object_slots(catalog, kind), catalog, s.rng, max_items));
  }
}

std::uint32_t roll_coins(std::uint32_t average, std::uint16_t random, rng::GameRng& rng) {
  const std::uint32_t x = rng.draw(1000);
  const std::uint32_t t = std::uint32_t{random} * x / 100;
  std::int64_t f = 1000 - std::int64_t{t};
  if (f < 2) f = 1;
  const std::int64_t y = rng.draw(1000);
  if (y * (f + 1000) < f) f = 1000 / f;  // only for y = 0
  return static_cast<std::uint32_t>(std::uint64_t{average} * static_cast<std::uint64_t>(f) / 1000);
}

std::optional<std::uint16_t> credited_figure(const std::map<std::uint16_t, figure::Figure>& figures,
                                             std::uint16_t dead, std::uint16_t killer) {
  const auto player_figure = [&](std::uint16_t id) {
    const auto* f = util::find_ptr(figures, id);
    return f != nullptr && is_player(f->owner);
  };
  std::uint32_t total = 0;
  std::uint32_t credited = 0;
  std::optional<std::uint16_t> candidate;
  if (const auto* d = util::find_ptr(figures, dead)) {
    for (const figure::HateEntry& e : d->hate) {
      total += e.hate;
      if (e.attacker == 0 || e.hate == 0 || !player_figure(e.attacker)) continue;
      credited += e.hate;
      candidate = e.attacker;
    }
  }
  if (total == 0) {
    if (player_figure(killer)) return killer;
    return std::nullopt;
  }
  if (std::uint64_t{credited} * 100 > std::uint64_t{total} * 10) return candidate;
  return std::nullopt;
}

// The fields in their order, each closed off as its own item; the manual loot
// switch (set by a player command) follows only while it is on, as the quoted
// text "loot_prompt", so a state with it off hashes as the fields alone. The
// catalogue is not hashed; the events belong to the outputs section.
void sync_hash(const LootState& loot, world::sync::SyncHasher& h) {
  h.flush();
  h.text(loot.rng);
  h.text(loot.pending);
  h.text(loot.corpse_items);
  h.text(loot.chest_items);
  h.text(loot.copper);
  h.text(loot.inventories);
  h.text(loot.loot_orders);
  h.text(loot.opened);
  if (loot.manual_loot) h.text(std::string_view("loot_prompt"));
}

}  // namespace rw_game::loot
