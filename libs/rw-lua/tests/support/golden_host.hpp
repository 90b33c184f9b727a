// The host functions the classic golden scripts call (print, settag,
// settagmethod, depth), shared by the tests that run those scripts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "rw/lua/vm.hpp"
#include "support/read_text.hpp"
#include "support/test_fns.hpp"

namespace rw_lua::test_support {

inline void install_golden_host(State& state) {
  state.set_global("print", fn([](State& s, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) s.output += '\t';
      s.output += args[i].is_str() ? std::string(args[i].str_ptr()->view()) : value::short_describe(args[i]);
    }
    s.output += '\n';
    return std::vector<Value>{};
  }));
  state.set_global("settag", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    if (args.size() < 2 || !args[0].is_table() || !args[1].as_number()) return LuaError::runtime("bad settag");
    args[0].table_ptr()->set_tag(static_cast<std::int64_t>(*args[1].as_number()));
    return std::vector<Value>{args[0]};
  }));
  state.set_global("settagmethod", fn([](State& s, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    if (args.size() < 3 || !args[0].as_number() || !args[1].is_str()) return LuaError::runtime("bad settagmethod");
    (void)s.tag_methods(static_cast<std::int64_t>(*args[0].as_number()))->raw_set(args[1], args[2]);
    return std::vector<Value>{};
  }));
  state.set_global("depth", fn([](State& s, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return std::vector<Value>{Value::number(static_cast<double>(s.call_depth))};
  }));
}

}  // namespace rw_lua::test_support
