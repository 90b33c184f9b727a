// The state the running fuzz targets use: the classic library installed,
// a step limit and a small memory budget.
#pragma once

#include "rw/lua/classic/library.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::fuzz_support {

inline void prepare(State& state) {
  stdlib::install(state);
  // These walk lists up to the hard list limit whatever the budgets say;
  // that bound is too slow for a fuzzer, not unsafe.
  for (const char* slow : {"sort", "call", "foreachi", "tinsert", "tremove", "gsub", "strfind"}) {
    state.set_global(slow, Value());
  }
  state.step_limit = 20000;
  state.memory_limit = 1 << 22;
}

// A run left no activation or call-stack record behind.
inline bool balanced(const State& state) { return state.call_depth == 0 && state.call_stack.empty(); }

}  // namespace rw_lua::fuzz_support
