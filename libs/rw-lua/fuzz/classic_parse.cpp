// Parses any bytes as classic text, then runs what parses with the whole
// library under small budgets: errors are values, never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "budgeted_state.hpp"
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
  rw_lua::fuzz_support::prepare(state);
  auto r = rw_lua::interp::run_chunk(state, *chunk);
  if (!r.ok() && r.error().message().empty()) __builtin_trap();
  if (!rw_lua::fuzz_support::balanced(state)) __builtin_trap();
  return 0;
}
