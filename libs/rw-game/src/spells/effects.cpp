#include <algorithm>

#include "rw/game/effects.hpp"

namespace rw_game::effects {

float VisualEffect::alpha(double now) const noexcept {
  if (!stopped) return 1.0f;
  const double faded = std::max(now - static_cast<double>(*stopped), 0.0) / static_cast<double>(kFadeTicks);
  return static_cast<float>(std::clamp(1.0 - faded, 0.0, 1.0));
}

std::uint32_t VisualEffects::add(VisualEffect effect) {
  ++next;  // unsigned: wraps at 2^32
  records.insert_or_assign(next, std::move(effect));
  return next;
}

void VisualEffects::stop(std::uint32_t id, std::uint64_t tick) {
  auto it = records.find(id);
  if (it != records.end() && !it->second.stopped) it->second.stopped = tick;
}

void VisualEffects::stop_slot(std::uint16_t slot, std::uint64_t tick) {
  if (slot == 0) return;
  for (auto& [id, effect] : records) {
    if (effect.slot == slot && !effect.stopped) effect.stopped = tick;
  }
}

void VisualEffects::stop_kind_at_cell(std::uint16_t kind, std::uint16_t x, std::uint16_t y, std::uint64_t tick) {
  const auto at = [&](const EffectEnd& end) {
    const auto* c = std::get_if<effect_end::CellEnd>(&end);
    return c != nullptr && c->cell.x == x && c->cell.y == y;
  };
  for (auto& [id, effect] : records) {
    if (!effect.stopped && effect.kind == kind && (at(effect.source) || at(effect.target))) effect.stopped = tick;
  }
}

void VisualEffects::restore(std::span<const EffectImage> images, std::uint32_t next_id) {
  std::map<std::uint32_t, VisualEffect> restored;
  for (const auto& [id, effect] : images) restored.insert_or_assign(id, effect);
  next = restored.empty() ? next_id : std::max(next_id, restored.rbegin()->first);
  records = std::move(restored);
}

void VisualEffects::remove_expired(std::uint64_t tick) {
  std::erase_if(records, [&](const auto& entry) {
    const VisualEffect& e = entry.second;
    // Sums in 64 bits; a start or stop tick near the end of time never wraps into the past.
    const bool ran_out = e.length > 0 && tick >= e.start && tick - e.start >= e.length;
    const bool faded = e.stopped && tick >= *e.stopped && tick - *e.stopped >= kFadeTicks;
    return ran_out || faded;
  });
}

}  // namespace rw_game::effects
