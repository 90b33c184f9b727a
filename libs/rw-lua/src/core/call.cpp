#include "core/value_lists.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/core/call.hpp"

namespace rw_lua::interp {

namespace {

void attach_traceback(const State& state, LuaError& e) {
  if (e.traceback().empty() && !state.call_stack.empty()) e.traceback() = state.traceback();
}

LuaError with_traceback(const State& state, LuaError e) {
  attach_traceback(state, e);
  return e;
}

}  // namespace

LuaResult<std::vector<Value>> call_value(State& state, const Value& f, std::vector<Value> args) {
  if (!f.is_function()) {
    return with_traceback(state, LuaError::runtime(rw_core::cat("attempt to call a ", f.type_name(), " value")));
  }
  // Natives calling back into Lua (and into natives) nest on the native
  // stack without passing the Lua call-depth check, so every nesting counts.
  if (state.native_depth >= state.native_depth_limit) {
    return with_traceback(
        state, LuaError::memory(rw_core::cat("stack overflow (native call depth ", state.native_depth_limit, ")")));
  }
  // The callee may drop the last other reference to itself while it runs.
  Rc<LuaFn> fn = f.function();
  ++state.native_depth;
  auto result = fn->call(state, args);
  --state.native_depth;
  detail::give_values(std::move(args));
  if (!result.ok()) attach_traceback(state, result.error());
  return result;
}

}  // namespace rw_lua::interp
