// Reads any bytes as a 5.0 chunk (precompiled when they start with the
// signature, text otherwise) and runs it under a step limit and a small
// memory budget: refusals and run-time errors are values with a message,
// never crashes or hangs; every loaded prototype keeps the rules the loader
// promises, and the state is left balanced.
#include <cstddef>
#include <cstdint>
#include <span>

#include "budgeted_state.hpp"
#include "rw/lua/lua50/load.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/run.hpp"

namespace {

void check(const rw_lua::bc50::Proto50& p) {
  if (p.source_text().empty() || p.maxstacksize > rw_lua::bc50::kMaxStack || p.numparams > p.maxstacksize) {
    __builtin_trap();
  }
  if (!p.upvalues.empty() && p.upvalues.size() != p.nups) __builtin_trap();
  for (const auto& nested : p.protos) check(*nested);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size > 3) {
    auto proto = rw_lua::bc50::undump50("fuzz", bytes);
    if (proto.ok()) {
      check(**proto);
    } else if (proto.error().message().empty()) {
      __builtin_trap();
    }
  }

  rw_lua::State state;
  rw_lua::fuzz_support::prepare(state);
  auto f = rw_lua::load50(state, "fuzz", bytes);
  if (!f.ok()) {
    if (f.error().message().empty()) __builtin_trap();
    return 0;
  }
  auto r = rw_lua::interp55::call(state, *f, {});
  if (!r.ok() && r.error().message().empty()) __builtin_trap();
  if (!rw_lua::fuzz_support::balanced(state)) __builtin_trap();
  return 0;
}
