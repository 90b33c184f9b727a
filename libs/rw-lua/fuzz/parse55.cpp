// Parses any bytes as 5.0 or 5.5 text (the first byte picks the dialect),
// then runs what parses in its dialect with the whole library under small
// budgets: errors are values, never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "budgeted_state.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int dialect = (data[0] & 1) ? 1 : 2;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto chunk = rw_lua::parse55::parse55("fuzz", text, dialect);
  if (!chunk.ok()) {
    if (chunk.error().kind() != rw_lua::LuaErrorKind::Syntax) __builtin_trap();
    return 0;
  }
  rw_lua::State state;
  rw_lua::fuzz_support::prepare(state);
  auto r = rw_lua::interp55::run_chunk_in(state, chunk->main, dialect);
  if (!r.ok() && r.error().message().empty()) __builtin_trap();
  if (!rw_lua::fuzz_support::balanced(state)) __builtin_trap();
  return 0;
}
