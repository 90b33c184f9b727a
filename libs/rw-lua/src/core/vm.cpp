#include "rw/lua/vm.hpp"

#include <algorithm>

#include "core/heap.hpp"
#include "core/text_util.hpp"
#include "rw/core/text.hpp"

namespace rw_lua::vm {

error::Frame CallStackFrame::report() const {
  std::string_view src = chunk ? detail::trim(chunk->view()) : std::string_view{};
  if (src.starts_with('@')) src.remove_prefix(1);
  if (src.starts_with("file `")) src.remove_prefix(6);
  if (src.ends_with('\'')) src.remove_suffix(1);
  error::Frame f;
  f.source = std::string(src);
  f.function = name && *name ? std::string((*name)->view()) : rw_core::cat("function@", line_defined);
  f.line = current_line;
  return f;
}

State::State() : heap_(std::make_unique<value::Heap>()) {
  globals = new_table();
  registry = new_table();
  for (std::size_t i = 0; i < kEventCount; ++i) event_names[i] = Value::str(kEventNames[i]);
}

State::~State() {
  // Scripts leave reference cycles behind (a class table whose __index is
  // itself, closures stored in the tables they capture). Adopt everything
  // the state reaches, let go of the state's own references, then free what
  // only cycles keep alive. What the host still holds survives.
  std::vector<value::Collectable*> roots{globals.get(), registry.get()};
  for (auto& [tag, t] : tag_tables) roots.push_back(t.get());
  heap_->adopt_reachable(roots);
  globals.reset();
  registry.reset();
  tag_tables.clear();
  call_stack.clear();
  heap_->break_cycles();
}

Rc<Table> State::new_table() {
  Rc<Table> t = Table::shared();
  heap_->track(t.get());
  return t;
}

void State::track(LuaFn* f) {
  if (f) heap_->adopt(f);
}

Value State::get_global(std::string_view name) const { return globals->raw_get_str(name); }

bool State::set_global(std::string_view name, Value v) {
  return globals->raw_set_counted(Value::str(name), std::move(v)).ok();
}

Value State::get_global_value(const Value& key) const { return globals->raw_get(key); }

bool State::set_global_value(const Value& key, Value v) {
  return globals->raw_set_counted(key, std::move(v)).ok();
}

Rc<Table> State::tag_methods(std::int64_t tag) {
  auto [it, inserted] = tag_tables.try_emplace(tag);
  if (inserted) it->second = new_table();
  return it->second;
}

std::optional<Value> State::get_event_method(std::int64_t tag, std::size_t event) const {
  if (event >= kEventCount) return std::nullopt;
  auto it = tag_tables.find(tag);
  if (it == tag_tables.end()) return std::nullopt;
  Value v = it->second->raw_get(event_names[event]);
  if (v.is_nil()) return std::nullopt;
  return v;
}

LuaStatus State::charge_alloc(std::uint64_t bytes) {
  const std::uint64_t total =
      bytes > std::numeric_limits<std::uint64_t>::max() - memory_used ? std::numeric_limits<std::uint64_t>::max()
                                                                      : memory_used + bytes;
  if (total > memory_limit) {
    return LuaError::memory(rw_core::cat("memory budget of ", memory_limit, " bytes exhausted"));
  }
  memory_used = total;
  return {};
}

LuaStatus State::charge_work(std::uint64_t units) {
  work_units = units > std::numeric_limits<std::uint64_t>::max() - work_units ? std::numeric_limits<std::uint64_t>::max()
                                                                               : work_units + units;
  if (work_units < kWorkPerStep) return {};
  const std::uint64_t steps = work_units / kWorkPerStep;
  work_units %= kWorkPerStep;
  if (steps_used >= step_limit || steps > step_limit - steps_used) {
    steps_used = std::max(steps_used, step_limit);
    return step_exhausted("statements");
  }
  steps_used += steps;
  return {};
}

LuaStatus State::step_exhausted(std::string_view unit) const {
  return LuaError::memory(rw_core::cat("step budget of ", step_limit, " ", unit, " exhausted"));
}

LuaStatus State::enter_call() {
  if (call_depth >= kMaxCallDepth) {
    return LuaError::memory(rw_core::cat("stack overflow (call depth ", kMaxCallDepth, ")"));
  }
  ++call_depth;
  return {};
}

std::vector<error::Frame> State::traceback() const {
  std::vector<error::Frame> frames;
  frames.reserve(call_stack.size());
  for (auto it = call_stack.rbegin(); it != call_stack.rend(); ++it) frames.push_back(it->report());
  return frames;
}

}  // namespace rw_lua::vm
