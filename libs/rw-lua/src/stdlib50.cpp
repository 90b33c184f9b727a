// The 5.0 library: registration and shared helpers.
#include "rw/lua/stdlib50.hpp"

namespace rw_lua::stdlib50 {

void Native::each_ref(value::RefSink& sink) const {
  for (const Value& v : held) value::report_ref(sink, v);
}

void Native::clear_refs() { std::vector<Value>().swap(held); }

Value native(State& state, Native::Fn fn, std::vector<Value> held) {
  const bool holds = !held.empty();
  auto f = value::make_rc<Native>(std::move(fn), std::move(held));
  if (holds) state.track(f.get());
  return Value(std::move(f));
}

Rc<Table> registry_table(const Table& registry, std::string_view name) {
  Value v = registry.raw_get_str(name);
  if (v.is_table()) return v.table();
  return {};
}

void setf(Table& t, std::string_view name, Value v) { (void)t.raw_set_counted(Value::str(name), std::move(v)); }

Rc<Table> overlay50(State& state) {
  if (Rc<Table> t = registry_table(*state.registry, "lua50.G")) return t;
  Rc<Table> t = state.new_table();
  setf(*state.registry, "lua50.G", Value(t));
  install(state, *t);
  return t;
}

void install(State&, Table&) {}

}  // namespace rw_lua::stdlib50
