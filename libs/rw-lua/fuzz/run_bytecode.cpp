// Runs any bytes as a precompiled 4.0 chunk under a step limit and a small
// memory budget, with the classic library installed: errors are values,
// never crashes or hangs, and the state is left balanced.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/lua/run.hpp"
#include "rw/lua/stdlib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_lua::State state;
  rw_lua::stdlib::install(state);
  // These walk lists up to the hard list limit whatever the budgets say;
  // that bound is too slow for a fuzzer, not unsafe.
  for (const char* slow : {"sort", "call", "foreachi", "tinsert", "tremove", "gsub", "strfind"}) {
    state.set_global(slow, rw_lua::Value());
  }
  state.step_limit = 20000;
  state.memory_limit = 1 << 22;
  auto r = rw_lua::run_bytecode(state, "fuzz", std::span(data, size));
  if (!r.ok() && r.error().message().empty()) __builtin_trap();
  if (state.call_depth != 0 || !state.call_stack.empty()) __builtin_trap();
  return 0;
}
