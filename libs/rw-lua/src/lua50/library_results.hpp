// Result lists of the 5.0 library's natives.
#pragma once

#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::stdlib50::detail {

using Results = LuaResult<std::vector<Value>>;

inline Results none() { return std::vector<Value>{}; }

inline Results one(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}

inline Results two(Value a, Value b) {
  std::vector<Value> out;
  out.push_back(std::move(a));
  out.push_back(std::move(b));
  return out;
}

}  // namespace rw_lua::stdlib50::detail
