// Calling function values from the classic side, the libraries and hosts.
#pragma once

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

}  // namespace rw_lua::interp
