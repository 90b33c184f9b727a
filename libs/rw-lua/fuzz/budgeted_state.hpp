// The state the running fuzz targets use: the whole classic library
// installed (the 5.x libraries build on it), a small step limit and a small
// memory budget. Library functions charge the work a script controls to the
// budgets, so a hang or a runaway allocation is a finding.
#pragma once

#include "rw/lua/classic/library.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::fuzz_support {

inline void prepare(State& state) {
  stdlib::install(state);
  state.step_limit = 20000;
  state.memory_limit = 1 << 22;
}

// A run left no activation or call-stack record behind.
inline bool balanced(const State& state) {
  return state.call_depth == 0 && state.call_stack.empty() && state.native_depth == 0;
}

}  // namespace rw_lua::fuzz_support
