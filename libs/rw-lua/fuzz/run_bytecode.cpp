// Runs any bytes as a precompiled 4.0 chunk under a step limit and a small
// memory budget, with the classic library installed: errors are values,
// never crashes or hangs, and the state is left balanced.
#include <cstddef>
#include <cstdint>
#include <span>

#include "budgeted_state.hpp"
#include "rw/lua/run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rw_lua::State state;
  rw_lua::fuzz_support::prepare(state);
  auto r = rw_lua::run_bytecode(state, "fuzz", std::span(data, size));
  if (!r.ok() && r.error().message().empty()) __builtin_trap();
  if (!rw_lua::fuzz_support::balanced(state)) __builtin_trap();
  return 0;
}
