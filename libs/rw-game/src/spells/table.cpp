#include "rw/game/spells/table.hpp"

#include <algorithm>

#include "rw/game/spells.hpp"
#include "rw/game/world.hpp"

namespace rw_game::spells {

const SpellSlot* SpellTable::get(std::uint16_t slot) const {
  auto it = slots.find(slot);
  return it == slots.end() ? nullptr : &it->second;
}

SpellSlot* SpellTable::get_mut(std::uint16_t slot) {
  auto it = slots.find(slot);
  return it == slots.end() ? nullptr : &it->second;
}

std::span<const std::uint16_t> SpellTable::on_figure(std::uint16_t figure) const {
  auto it = lists.find(figure);
  if (it == lists.end()) return {};
  return it->second;
}

std::vector<std::uint16_t> SpellTable::holders(std::uint16_t slot) const {
  std::vector<std::uint16_t> out;
  for (const auto& [figure, list] : lists) {
    if (std::find(list.begin(), list.end(), slot) != list.end()) out.push_back(figure);
  }
  return out;
}

bool SpellTable::link(std::uint16_t figure, std::uint16_t slot) {
  std::vector<std::uint16_t>& list = lists[figure];
  if (std::find(list.begin(), list.end(), slot) != list.end()) return true;
  list.push_back(slot);
  return false;
}

bool SpellTable::unlink(std::uint16_t figure, std::uint16_t slot) {
  auto it = lists.find(figure);
  if (it == lists.end()) return false;
  const auto removed = std::erase(it->second, slot);
  if (it->second.empty()) lists.erase(it);
  return removed != 0;
}

namespace {

// Moves the records due before `limit` out of `queue`, both parts in order.
template <class T>
std::vector<T> take_due(std::vector<T>& queue, std::uint64_t limit) {
  std::vector<T> due;
  std::vector<T> staying;
  for (T& item : queue) (item.due < limit ? due : staying).push_back(std::move(item));
  queue = std::move(staying);
  return due;
}

}  // namespace

Landing SpellTable::take_landing(std::uint64_t limit) {
  Landing out;
  out.deliveries = take_due(deliveries, limit);
  out.building_hits = take_due(building_hits, limit);
  return out;
}

void SpellTable::restore_slots(std::uint16_t max_used_in, std::span<const SlotImage> slot_images,
                               std::span<const ListImage> list_images) {
  std::map<std::uint16_t, SpellSlot> restored;
  for (const auto& [id, slot] : slot_images) {
    if (id == 0 || id > kMaxSlotId) continue;
    restored.insert_or_assign(id, slot);
  }
  max_used = restored.empty() ? max_used_in : std::max(max_used_in, restored.rbegin()->first);
  slots = std::move(restored);

  std::map<std::uint16_t, std::vector<std::uint16_t>> restored_lists;
  for (const auto& [figure, ids] : list_images) {
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t id : ids) {
      if (slots.contains(id)) kept.push_back(id);
    }
    if (kept.empty()) continue;
    restored_lists.insert_or_assign(figure, std::move(kept));
  }
  lists = std::move(restored_lists);
}

namespace {

bool runs_spell_of_line(const SpellTable& table, std::uint16_t id, std::uint16_t line) {
  const SpellSlot* s = table.get(id);
  return s != nullptr && s->spell != 0 && s->line == line;
}

}  // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> slot_of_line(const world::World& w, std::uint16_t figure,
                                                                     std::uint16_t line) {
  const SpellTable& table = w.handlers.spell_table;
  for (const std::uint16_t id : table.on_figure(figure)) {
    const SpellSlot* s = table.get(id);
    if (s != nullptr && s->line == line) return std::pair{id, s->spell};
  }
  return std::nullopt;
}

std::vector<std::uint16_t> older_spells_of(const SpellTable& table, std::span<const std::uint16_t> list,
                                           std::uint16_t slot, std::uint16_t line) {
  std::vector<std::uint16_t> out;
  for (const std::uint16_t id : list) {
    if (id != slot && runs_spell_of_line(table, id, line)) out.push_back(id);
  }
  return out;
}

bool other_spell_of(const SpellTable& table, std::uint16_t figure, std::uint16_t slot,
                    std::span<const std::uint16_t> lines) {
  const std::span<const std::uint16_t> list = table.on_figure(figure);
  return std::any_of(list.begin(), list.end(), [&](std::uint16_t id) {
    return id != slot && std::any_of(lines.begin(), lines.end(),
                                     [&](std::uint16_t line) { return runs_spell_of_line(table, id, line); });
  });
}

}  // namespace rw_game::spells
