#include "rw/lua/classic/closure.hpp"

#include <utility>

#include "core/value_lists.hpp"
#include "rw/core/result.hpp"
#include "rw/lua/core/call.hpp"

namespace rw_lua::interp {

namespace {
constexpr std::uint64_t kSlotBytes = 48;
}  // namespace

void LuaClosure::each_ref(value::RefSink& sink) const {
  for (const Value& v : captured_) value::report_ref(sink, v);
}

void LuaClosure::clear_refs() { std::vector<Value>().swap(captured_); }

LuaResult<std::vector<Value>> LuaClosure::call(State& state, std::span<const Value> args) {
  const StackBase stack_base;
  RW_TRY(state.enter_call());
  // Callers hold a reference to the closure while it runs (call_value does),
  // and clearing a closure's values leaves its prototype, so the prototype
  // outlives the call.
  const ast::FunctionProto* proto = proto_.get();
  state.call_stack.push_back(vm::CallStackFrame{proto->source, proto->name, proto->line, 0});

  auto run = [&]() -> LuaResult<std::vector<Value>> {
    Machine m;
    m.upvals = captured_;
    m.locals = detail::take_values();
    const std::size_t nparams = proto->params.size();
    m.locals.reserve(nparams + 8);
    for (std::size_t i = 0; i < nparams; ++i) m.locals.push_back(i < args.size() ? args[i] : Value());
    if (proto->is_vararg) {
      const std::size_t extra = args.size() > nparams ? args.size() - nparams : 0;
      RW_TRY(state.charge_alloc((extra + 1) * kSlotBytes));
      Rc<Table> arg = state.new_table();
      for (std::size_t i = 0; i < extra; ++i) {
        (void)arg->raw_set(Value::number(static_cast<double>(i + 1)), args[nparams + i]);
      }
      (void)arg->raw_set(Value::str("n"), Value::number(static_cast<double>(extra)));
      m.locals.push_back(Value(std::move(arg)));
      if (extra > 0) m.varargs.assign(args.begin() + static_cast<std::ptrdiff_t>(nparams), args.end());
    }
    auto flow = exec_block(state, m, proto->body);
    detail::give_values(std::move(m.locals));
    if (!flow.ok()) return std::move(flow).error();
    if (flow->kind == Flow::Kind::Return) return std::move(flow->values);
    return std::vector<Value>{};
  };

  auto result = guard_memory(state, run);
  if (!result.ok()) {
    LuaError& e = result.error();
    if (e.traceback().empty() && !state.call_stack.empty()) e.traceback() = state.traceback();
  }
  state.pop_frame();
  state.leave_call();
  return result;
}

Value make_closure(State& state, const Machine& machine, const std::shared_ptr<const ast::FunctionProto>& proto) {
  std::vector<Value> captured;
  captured.reserve(proto->upvalues.size());
  for (const ast::Upvalue& up : proto->upvalues) {
    const ast::VarRef& o = up.origin;
    switch (o.kind) {
      case ast::VarRef::Kind::Local:
        captured.push_back(o.index < machine.locals.size() ? machine.locals[o.index] : Value());
        break;
      case ast::VarRef::Kind::Upvalue:
        captured.push_back(o.index < machine.upvals.size() ? machine.upvals[o.index] : Value());
        break;
      case ast::VarRef::Kind::Global: captured.push_back(state.get_global_value(Value(o.name))); break;
    }
  }
  auto closure = value::make_rc<LuaClosure>(std::move(captured), proto);
  if (!closure->captured().empty()) state.track(closure.get());
  return Value(std::move(closure));
}

LuaResult<std::vector<Value>> run_chunk(State& state, const ast::Chunk& chunk) {
  auto closure = value::make_rc<LuaClosure>(std::vector<Value>{}, chunk.main);
  return closure->call(state, {});
}

}  // namespace rw_lua::interp
