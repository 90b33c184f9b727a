// The figure's hate table.
#include <algorithm>
#include <tuple>

#include "rw/game/arith.hpp"
#include "rw/game/orders_calls.hpp"

namespace rw_game::combat {

void insert_hate(figure::Figure& f, figure::HateEntry entry, bool add) {
  using arith::saturating_add;
  auto& table = f.hate;
  const auto same = std::find_if(table.begin(), table.end(), [&](const figure::HateEntry& e) {
    return e.attacker != 0 && e.attacker == entry.attacker;
  });
  if (same != table.end()) {
    if (add) {
      same->hate = saturating_add(same->hate, entry.hate);
      same->harm = saturating_add(same->harm, entry.harm);
    } else {
      *same = entry;
    }
    return;
  }
  const auto free = std::find_if(table.begin(), table.end(), [](const figure::HateEntry& e) { return e.attacker == 0; });
  if (free != table.end()) {
    *free = entry;
    return;
  }
  const auto strength = [](const figure::HateEntry& e) { return std::tuple(e.harm, e.hate); };
  const auto weakest = std::min_element(table.begin(), table.end(), [&](const auto& a, const auto& b) {
    return strength(a) < strength(b);
  });
  if (strength(entry) > strength(*weakest)) *weakest = entry;
}

}  // namespace rw_game::combat
