// Calling function values from the classic side, the libraries and hosts.
#pragma once

#include <new>
#include <stdexcept>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::interp {

// Calls `f` with `args` through its function object and returns all of its
// results. An error leaving the call gets the call stack as its traceback
// unless it has one already. A value that is not a function fails with
// "attempt to call a {type} value".
LuaResult<std::vector<Value>> call_value(State& state, const Value& f, std::vector<Value> args);

// Charges one executed statement to the state's step budget.
inline LuaStatus charge_step(State& state) { return state.charge_step(); }

// Runs `body`, a piece of interpreter work that returns a LuaResult. When
// the host runs out of memory inside it, the work ends with the memory error
// "not enough memory" instead of an exception, and the state's call depth,
// call stack and native nesting are put back as they were when it began
// (the frames between were abandoned by the unwinding). Every function
// object of the interpreters runs its body through this, so no allocation
// failure leaves a state.
template <class Body>
auto guard_memory(State& state, Body&& body) -> decltype(body()) {
  const std::uint64_t depth = state.call_depth;
  const std::size_t frames = state.call_stack.size();
  const std::uint64_t native = state.native_depth;
  try {
    return body();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  state.call_depth = depth;
  if (state.call_stack.size() > frames) {
    state.call_stack.erase(state.call_stack.begin() + static_cast<std::ptrdiff_t>(frames), state.call_stack.end());
  }
  state.native_depth = native;
  return LuaError::memory("not enough memory");
}

}  // namespace rw_lua::interp
