#include "rw/game/script_host.hpp"

#include <algorithm>
#include <cstddef>

#include "rw/game/figure.hpp"
#include "rw/game/step_world.hpp"
#include "rw/game/world.hpp"

namespace rw_game::script_host {

using rw_lua::Table;
using rw_lua::Value;
using script_events::with_current_world;

std::optional<std::int32_t> figure_attribute(std::int32_t index, std::uint16_t figure) {
  if (index < 0 || index >= static_cast<std::int32_t>(figure::kStatCount)) return std::nullopt;
  const auto answer = with_current_world([&](world::World& w) -> std::optional<std::int32_t> {
    const figure::Figure* f = world::figure(w, figure);
    if (f == nullptr) return std::nullopt;
    const figure::Attribute& a = f->stats[static_cast<std::size_t>(index)];
    if (index == figure::kMana) return std::max(a.current(), std::int32_t{0});
    return a.base;
  });
  return answer ? *answer : std::nullopt;
}

std::optional<Value> spell_description(std::uint16_t spell) {
  return with_current_world([&](world::World& w) -> Value {
    const spells::SpellRow* found = w.handlers.spell_catalog ? w.handlers.spell_catalog->row(spell) : nullptr;
    if (found == nullptr) return Value();
    const spells::SpellRow& row = *found;
    // Numbers are floats, the one number kind of the classic dialect that
    // the script host runs. Stores with plain keys cannot fail.
    const auto set = [](Table& t, const Value& key, Value v) { (void)t.raw_set(key, std::move(v)); };
    auto params = Table::shared();
    for (std::size_t i = 0; i < row.params.size(); ++i)
      set(*params, Value::number(static_cast<double>(i)), Value::number(row.params[i]));
    auto t = Table::shared();
    set(*t, Value::str("spell"), Value::number(row.spell));
    set(*t, Value::str("line"), Value::number(row.line));
    set(*t, Value::str("mana"), Value::number(row.mana));
    set(*t, Value::str("min_range"), Value::number(row.min_range));
    set(*t, Value::str("max_range"), Value::number(row.max_range));
    set(*t, Value::str("params"), Value(std::move(params)));
    return Value(std::move(t));
  });
}

}  // namespace rw_game::script_host
