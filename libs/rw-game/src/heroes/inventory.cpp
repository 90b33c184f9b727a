#include "rw/game/heroes/inventory.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "rw/game/heroes/loot.hpp"

namespace rw_game::loot {
namespace {

// Every slot number an entry can carry.
constexpr std::size_t kSlotNumbers = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;

// The free slots below a capacity, handed out smallest first. Placing only
// ever takes slots, so the smallest free slot never moves down and one pass
// over the slots serves a whole placement.
class FreeSlots {
 public:
  explicit FreeSlots(std::size_t capacity) : taken_(capacity, false) {}
  void take(std::uint16_t slot) {
    if (slot < taken_.size()) taken_[slot] = true;
  }
  // The smallest free slot, now taken; none when every slot is taken.
  std::optional<std::uint16_t> next() {
    while (cursor_ < taken_.size() && taken_[cursor_]) ++cursor_;
    if (cursor_ == taken_.size()) return std::nullopt;
    taken_[cursor_] = true;
    return static_cast<std::uint16_t>(cursor_++);
  }

 private:
  std::vector<bool> taken_;
  std::size_t cursor_ = 0;
};

// The free slots of the page, the entries without a page placed by the rule.
FreeSlots page_slots(const Inventory& inv, std::uint8_t page, std::uint16_t capacity, PageRule rule) {
  FreeSlots free(capacity);
  for (const InventoryEntry& e : inv.entries) {
    if (effective_page(e, rule) == page) free.take(e.slot);
  }
  return free;
}

// Tops up the item's entries holding fewer than 50, in list order; answers
// the pieces left.
std::uint16_t top_up(Inventory& inv, std::uint16_t item, std::uint16_t n) {
  for (InventoryEntry& e : inv.entries) {
    if (n == 0) break;
    if (e.item != item || e.count >= kStackLimit) continue;
    const auto taken = std::min<std::uint16_t>(static_cast<std::uint16_t>(kStackLimit - e.count), n);
    e.count = static_cast<std::uint16_t>(e.count + taken);
    n = static_cast<std::uint16_t>(n - taken);
  }
  return n;
}

// Appends new entries of the item on the slots `free` hands out until the
// pieces are placed; false when the slots run out first.
bool place_new(Inventory& inv, FreeSlots& free, std::uint16_t item, std::uint16_t n, bool stackable,
               std::uint8_t page) {
  while (n > 0) {
    const auto slot = free.next();
    if (!slot) return false;
    const std::uint16_t pieces = stackable ? std::min(n, kStackLimit) : std::uint16_t{1};
    inv.entries.push_back({*slot, item, pieces, page});
    n = static_cast<std::uint16_t>(n - pieces);
  }
  return true;
}

}  // namespace

std::uint16_t page_capacity(std::uint8_t page) noexcept {
  switch (page) {
    case 1:
    case 38: return 2000;
    case 8:
    case 9: return 1000;
    case 16: return 400;
    default: return page >= 25 && page <= 37 ? 400 : 0;
  }
}

std::uint8_t catalog_page(const LootCatalog* catalog, std::uint16_t item) {
  if (catalog == nullptr) return 0;
  const auto info = loot::item(*catalog, item);
  return info ? page(*info) : 0;
}

void add(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable) {
  if (stackable) n = top_up(inv, item, n);
  if (n == 0) return;
  FreeSlots free(kSlotNumbers);
  for (const InventoryEntry& e : inv.entries) free.take(e.slot);
  place_new(inv, free, item, n, stackable, 0);
}

bool add_on_page(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable, std::uint8_t page,
                 const LootCatalog* catalog) {
  if (stackable) n = top_up(inv, item, n);
  if (n == 0) return true;
  const std::uint16_t capacity = page_capacity(page);
  if (capacity == 0) return false;
  FreeSlots free = page_slots(inv, page, capacity, [&](std::uint16_t i) { return catalog_page(catalog, i); });
  return place_new(inv, free, item, n, stackable, page);
}

bool room_for(const Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable, std::uint8_t page,
              const LootCatalog* catalog) {
  if (n == 0) return true;
  const std::uint16_t capacity = page_capacity(page);
  if (capacity == 0) return false;
  const auto rule = [&](std::uint16_t i) { return catalog_page(catalog, i); };
  std::vector<bool> used(kSlotNumbers, false);
  std::size_t distinct = 0;
  std::uint32_t room = 0;
  for (const InventoryEntry& e : inv.entries) {
    if (effective_page(e, rule) == page && !used[e.slot]) {
      used[e.slot] = true;
      ++distinct;
    }
    if (stackable && e.item == item && e.count < kStackLimit) room += kStackLimit - e.count;
  }
  const std::size_t free = distinct >= capacity ? 0 : capacity - distinct;
  if (!stackable) return free >= n;
  const std::uint32_t left = n > room ? n - room : 0;
  return free >= (left + kStackLimit - 1) / kStackLimit;
}

std::optional<std::uint16_t> put(Inventory& inv, std::uint16_t item, std::uint16_t count, std::uint8_t page,
                                 PageRule rule) {
  const std::uint16_t capacity = page_capacity(page);
  if (capacity == 0) return std::nullopt;
  std::optional<std::uint16_t> slot = std::uint16_t{0};
  if (!inv.entries.empty()) slot = page_slots(inv, page, capacity, rule).next();
  if (!slot) return std::nullopt;
  inv.entries.push_back({*slot, item, count, page});
  return slot;
}

void canonicalise(Inventory& inv, const LootCatalog* catalog) {
  if (catalog != nullptr) {
    for (InventoryEntry& e : inv.entries) {
      if (e.page == 0) e.page = catalog_page(catalog, e.item);
    }
  }
  std::stable_sort(inv.entries.begin(), inv.entries.end(),
                   [](const InventoryEntry& a, const InventoryEntry& b) { return a.page < b.page; });
}

std::uint32_t count(const Inventory& inv, std::uint16_t item) {
  std::uint64_t sum = 0;
  for (const InventoryEntry& e : inv.entries) {
    if (e.item == item) sum += e.count;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace rw_game::loot
