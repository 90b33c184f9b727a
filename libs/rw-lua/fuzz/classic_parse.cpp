// Parses any bytes as classic text, then runs what parses under small
// budgets: errors are values, never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/lua/classic/closure.hpp"
#include "rw/lua/classic/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto chunk = rw_lua::parse::parse("fuzz", text);
  if (!chunk.ok()) {
    if (chunk.error().kind() != rw_lua::LuaErrorKind::Syntax) __builtin_trap();
    return 0;
  }
  rw_lua::State state;
  state.step_limit = 20000;
  state.memory_limit = 1 << 20;
  (void)rw_lua::interp::run_chunk(state, *chunk);
  if (state.call_depth != 0 || !state.call_stack.empty()) __builtin_trap();
  return 0;
}
