// Reads any bytes as a precompiled 5.0 chunk: refusals are values with a
// message, never crashes or hangs, and every loaded prototype keeps the
// rules the loader promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/lua/bc50.hpp"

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
  auto r = rw_lua::bc50::undump50("fuzz", std::span(data, size));
  if (!r.ok()) {
    if (r.error().message().empty()) __builtin_trap();
    return 0;
  }
  check(**r);
  return 0;
}
