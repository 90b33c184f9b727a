// Visual effects kept in the world: the records the renderer draws and fades,
// and the store that starts, stops and ends them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::effects {

using rw_view::vocab::Cell;

// One end of an effect (where it is): nothing, a figure, a cell or an object.
namespace effect_end {
struct Nothing {
  bool operator==(const Nothing&) const = default;
};
RW_DEBUG_RECORD(Nothing)
struct Figure {
  std::uint16_t id = 0;
  bool operator==(const Figure&) const = default;
};
RW_DEBUG_TUPLE(Figure, id)
struct CellEnd {
  Cell cell;
  bool operator==(const CellEnd&) const = default;
};
[[maybe_unused]] constexpr auto debug_record(const CellEnd*) {
  return rw_core::debug::record("Cell", true, rw_core::debug::field("cell", &CellEnd::cell));
}
struct Object {
  std::uint16_t id = 0;
  bool operator==(const Object&) const = default;
};
RW_DEBUG_TUPLE(Object, id)
}  // namespace effect_end
using EffectEnd = std::variant<effect_end::Nothing, effect_end::Figure, effect_end::CellEnd, effect_end::Object>;

struct VisualEffect {
  std::uint16_t kind = 0;
  std::uint16_t line = 0;
  std::uint16_t spell = 0;
  std::uint16_t slot = 0;
  EffectEnd source;
  EffectEnd target;
  std::uint64_t start = 0;
  std::uint32_t length = 0;  // 0: until stopped
  std::optional<std::uint64_t> stopped;

  // How opaque the effect is at presentation time `now` (ticks, possibly
  // between two): 1 until stopped, then fading to 0 over 30 ticks.
  float alpha(double now) const noexcept;

  bool operator==(const VisualEffect&) const = default;
};
RW_DEBUG_RECORD(VisualEffect, kind, line, spell, slot, source, target, start, length, stopped)

// A stopped effect stays this many ticks to fade out.
inline constexpr std::uint64_t kFadeTicks = 30;

using EffectImage = std::pair<std::uint32_t, VisualEffect>;

struct VisualEffects {
  std::map<std::uint32_t, VisualEffect> records;
  std::uint32_t next = 0;  // the last id handed out

  // Files the effect under the next id (the counter wraps) and answers it.
  std::uint32_t add(VisualEffect effect);
  // Stops the effect at `tick` unless it is stopped already.
  void stop(std::uint32_t id, std::uint64_t tick);
  // Stops every running effect of the slot, in id order; nothing for slot 0.
  void stop_slot(std::uint16_t slot, std::uint64_t tick);
  // Stops every running effect of the kind whose source or target is the cell.
  void stop_kind_at_cell(std::uint16_t kind, std::uint16_t x, std::uint16_t y, std::uint64_t tick);
  // Replaces the store by a save's records (a later record of an id wins);
  // the counter becomes at least the highest restored id.
  void restore(std::span<const EffectImage> images, std::uint32_t next_id);
  // Removes every effect whose time is over at `tick`: its length has run,
  // or it was stopped at least 30 ticks ago.
  void remove_expired(std::uint64_t tick);

  // The effect step of one tick: stops, in id order, each running effect
  // whose source figure, or else whose target figure, `figure_ends(id)` says
  // has gone, then removes the expired ones.
  template <class FigureEnds>
  void step(std::uint64_t tick, FigureEnds&& figure_ends) {
    const auto ends = [&](const EffectEnd& end) {
      const auto* f = std::get_if<effect_end::Figure>(&end);
      return f != nullptr && figure_ends(f->id);
    };
    std::vector<std::uint32_t> ended;
    for (const auto& [id, effect] : records) {
      if (!effect.stopped && (ends(effect.source) || ends(effect.target))) ended.push_back(id);
    }
    for (const std::uint32_t id : ended) stop(id, tick);
    remove_expired(tick);
  }

  bool operator==(const VisualEffects&) const = default;
};
RW_DEBUG_RECORD(VisualEffects, records, next)

}  // namespace rw_game::effects
