// Compiles any bytes as a pattern (the part before the first line feed) and
// tries it at every position of the rest under a step budget: backtracking
// is exponential by nature, so the budget must end it, never a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/lua/core/pattern.hpp"
#include "rw/lua/vm.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(in.find('\n'), in.size());
  const std::string_view pat = in.substr(0, cut);
  const std::string_view subject = in.substr(std::min(cut + 1, in.size()));
  auto elems = rw_lua::pattern::compile(pat);
  if (!elems.ok()) {
    if (elems.error().kind() != rw_lua::LuaErrorKind::Syntax) __builtin_trap();
    return 0;
  }
  rw_lua::State state;
  state.step_limit = 20000;
  rw_lua::pattern::Matcher m(*elems, &state);
  std::vector<rw_lua::pattern::Capture> caps;
  for (std::size_t i = 0; i <= subject.size(); ++i) {
    caps.clear();
    auto end = m.match(subject, i, caps);
    if (!end.ok()) {
      if (end.error().kind() != rw_lua::LuaErrorKind::Memory || state.steps_used != state.step_limit) __builtin_trap();
      break;
    }
    if (*end && (**end < i || **end > subject.size())) __builtin_trap();
    for (const auto& c : caps) {
      if (c.start > subject.size() || c.end > subject.size()) __builtin_trap();
    }
  }
  return 0;
}
