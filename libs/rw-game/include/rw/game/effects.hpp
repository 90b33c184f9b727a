// Visual effects kept in the world (data only).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::effects {

using rw_view::vocab::Cell;

// One end of an effect: nothing, a figure, a cell or an object.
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
  bool operator==(const VisualEffect&) const = default;
};
RW_DEBUG_RECORD(VisualEffect, kind, line, spell, slot, source, target, start, length, stopped)

struct VisualEffects {
  std::map<std::uint32_t, VisualEffect> records;
  std::uint32_t next = 0;
  bool operator==(const VisualEffects&) const = default;
};
RW_DEBUG_RECORD(VisualEffects, records, next)

}  // namespace rw_game::effects
