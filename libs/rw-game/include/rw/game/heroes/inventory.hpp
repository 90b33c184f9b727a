// Placing items into an inventory: pages with fixed numbers of slots, stacks
// of up to 50 for stackable items, the canonical order by page. None of these
// operations reads world state.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "rw/game/loot.hpp"

namespace rw_game::loot {

// The most pieces `add` and `add_on_page` put into one entry of a stackable item.
inline constexpr std::uint16_t kStackLimit = 50;

// The number of slots of a page; 0 for a page nothing can be placed on by page.
std::uint16_t page_capacity(std::uint8_t page) noexcept;

// The page an entry without a page of its own takes from its item: the
// loot catalogue's page of the item, a fixed page, or a test's own rule.
// Refers to a callable that must outlive it (a function parameter).
class PageRule {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PageRule> && std::is_invocable_r_v<std::uint8_t, F&, std::uint16_t>)
  PageRule(F&& f) noexcept  // NOLINT: implicit from any such callable
      : target_(static_cast<const void*>(&f)), call_([](const void* t, std::uint16_t item) {
          return static_cast<std::uint8_t>((*static_cast<std::remove_reference_t<F>*>(const_cast<void*>(t)))(item));
        }) {}
  std::uint8_t operator()(std::uint16_t item) const { return call_(target_, item); }

 private:
  const void* target_;
  std::uint8_t (*call_)(const void*, std::uint16_t);
};

// The catalogue's rule: `ItemInfo::page` of the item, 0 without a catalogue or
// for an item it does not list.
std::uint8_t catalog_page(const LootCatalog* catalog, std::uint16_t item);

// The entry's page, or by the rule the page of its item when it has none.
inline std::uint8_t effective_page(const InventoryEntry& e, PageRule rule) { return e.page != 0 ? e.page : rule(e.item); }

// Places n pieces without pages: stackable ones first top up the entries of
// the item holding fewer than 50 (in list order, any page), then go into new
// stacks of up to 50; others take one entry each. Every new entry takes the
// smallest slot number no entry uses. Never fails; when every one of the
// 65,536 slot numbers is in use, the pieces left over are not placed.
void add(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable);

// Places n pieces on the page (catalogue rule for the entries without one):
// stackable ones top up the item's entries first, the rest take the page's
// free slots. False when the page has no slots or runs out of them; what was
// placed until then stays.
bool add_on_page(Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable, std::uint8_t page,
                 const LootCatalog* catalog);

// Whether `add_on_page` with the same arguments would succeed.
bool room_for(const Inventory& inv, std::uint16_t item, std::uint16_t n, bool stackable, std::uint8_t page,
              const LootCatalog* catalog);

// Places one entry of `count` pieces (no stack limit) on the page's free slot
// (slot 0 in an empty inventory), the entries without a page placed by the
// rule, and answers the slot; none when the page has no slots or no free one.
std::optional<std::uint16_t> put(Inventory& inv, std::uint16_t item, std::uint16_t count, std::uint8_t page,
                                 PageRule rule);

// Gives the entries without a page their item's page when a catalogue is
// given (0 for an item it does not list), then sorts the entries by page,
// keeping the order of the entries of one page.
void canonicalise(Inventory& inv, const LootCatalog* catalog);

// The pieces of the item on every page (saturating).
std::uint32_t count(const Inventory& inv, std::uint16_t item);

}  // namespace rw_game::loot
