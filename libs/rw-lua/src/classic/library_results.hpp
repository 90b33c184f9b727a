// Result lists of the classic table, math and os functions.
#pragma once

#include <vector>

#include "rw/lua/classic/library.hpp"

namespace rw_lua::stdlib::results {

inline Results none() { return std::vector<Value>{}; }

inline Results one(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}

inline Value num(double x) { return Value::number(x); }

}  // namespace rw_lua::stdlib::results
