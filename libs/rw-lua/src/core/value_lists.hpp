// Reused storage for the argument and result lists of calls. Every call
// makes and drops a few such lists, so each thread keeps some emptied ones
// whose storage the next list takes over instead of allocating anew.
#pragma once

#include <vector>

#include "rw/lua/value.hpp"

namespace rw_lua::detail {

// An empty list, with the storage of a list given back earlier if any.
std::vector<Value> take_values();
// Empties the list and keeps its storage for a later take_values.
void give_values(std::vector<Value>&& values) noexcept;
// The first value of a list (nil when empty); the list is given back.
Value first_of(std::vector<Value>&& values);

}  // namespace rw_lua::detail
