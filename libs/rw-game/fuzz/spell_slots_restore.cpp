// Restores the spell table from a saved image read out of arbitrary bytes:
// max_used u16; a u16 count of slots (id u16, to_do, spell, line, job u16
// each, source and target as kind u8 and figure, x, y u16, flags u8, a u8
// count of extra data as key u8 and value u32); a u16 count of figure lists
// (figure u16, a u16 count of slot ids). Checks what the restore promises,
// then links and unlinks on the result.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "image_reader.hpp"
#include "rw/game/spells.hpp"

namespace {

using rw_game::spells::ListImage;
using rw_game::spells::SlotImage;
using rw_game::spells::SpellSlot;
using rw_game::spells::SpellTable;
using rw_game::spells::SpellTarget;

std::optional<SpellTarget> read_target(fuzz_image::Reader& r) {
  const auto kind = r.get<std::uint8_t>();
  const auto figure = r.get<std::uint16_t>();
  const auto x = r.get<std::uint16_t>();
  const auto y = r.get<std::uint16_t>();
  if (!kind || !figure || !x || !y) return std::nullopt;
  return SpellTarget{*kind, *figure, *x, *y};
}

std::optional<SlotImage> read_slot(fuzz_image::Reader& r) {
  SlotImage image;
  const auto id = r.get<std::uint16_t>();
  const auto to_do = r.get<std::uint16_t>();
  const auto spell = r.get<std::uint16_t>();
  const auto line = r.get<std::uint16_t>();
  const auto job = r.get<std::uint16_t>();
  const auto source = read_target(r);
  const auto target = read_target(r);
  const auto flags = r.get<std::uint8_t>();
  const auto extra = r.count<std::uint8_t>(5);
  if (!id || !to_do || !spell || !line || !job || !source || !target || !flags || !extra) return std::nullopt;
  SpellSlot& s = image.second;
  image.first = *id;
  s = SpellSlot{0, *to_do, *spell, *line, *job, *source, *target, {}, *flags};
  for (std::size_t i = 0; i < *extra; ++i) {
    const auto key = r.get<std::uint8_t>();
    const auto value = r.get<std::uint32_t>();
    if (!key || !value) return std::nullopt;
    s.xdata[*key] = *value;
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_image::Reader r(data, size);
  const auto max_used = r.get<std::uint16_t>();
  const auto slot_count = r.count<std::uint16_t>(26);
  if (!max_used || !slot_count) return 0;
  std::vector<SlotImage> slots;
  slots.reserve(*slot_count);
  for (std::size_t i = 0; i < *slot_count; ++i) {
    auto s = read_slot(r);
    if (!s) return 0;
    slots.push_back(std::move(*s));
  }
  const auto list_count = r.count<std::uint16_t>(4);
  if (!list_count) return 0;
  std::vector<ListImage> lists;
  lists.reserve(*list_count);
  for (std::size_t i = 0; i < *list_count; ++i) {
    const auto figure = r.get<std::uint16_t>();
    const auto n = r.count<std::uint16_t>(2);
    if (!figure || !n) return 0;
    ListImage list{*figure, {}};
    list.second.reserve(*n);
    for (std::size_t k = 0; k < *n; ++k) list.second.push_back(*r.get<std::uint16_t>());
    lists.push_back(std::move(list));
  }

  SpellTable table;
  table.slots[5] = SpellSlot{};
  table.lists[9] = {5};
  table.restore_slots(*max_used, slots, lists);

  // Slot ids 1 to 798 only, the later image of an id, max_used at least both.
  std::map<std::uint16_t, SpellSlot> want;
  for (const auto& [id, s] : slots) {
    if (id != 0 && id <= rw_game::spells::kMaxSlotId) want.insert_or_assign(id, s);
  }
  if (table.slots != want) std::abort();
  if (table.max_used < *max_used || (!want.empty() && table.max_used < want.rbegin()->first)) std::abort();
  // Lists: each image kept to restored slots; an emptied one is dropped and
  // the last one left of a figure stands.
  std::map<std::uint16_t, std::vector<std::uint16_t>> last;
  for (const auto& [figure, ids] : lists) {
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t id : ids) {
      if (table.slots.contains(id)) kept.push_back(id);
    }
    if (!kept.empty()) last[figure] = std::move(kept);
  }
  if (table.lists != last) std::abort();

  // The restored lists take links and unlinks.
  for (auto it = table.lists.begin(); it != table.lists.end();) {
    const std::uint16_t figure = it->first;
    const std::uint16_t first = it->second.front();
    ++it;
    table.link(figure, first);
    const auto holders = table.holders(first);
    if (std::find(holders.begin(), holders.end(), figure) == holders.end()) std::abort();
    table.unlink(figure, first);
    const auto left = table.on_figure(figure);
    if (std::find(left.begin(), left.end(), first) != left.end()) std::abort();
  }
  return 0;
}
