// The string, table, math and os tables of the 5.0 library. Each function
// builds its table and stores it in the overlay under the library's name.
#pragma once

#include <string_view>

#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::stdlib50 {

// Also stores the string table in the registry under "lua50.string".
void install_string50(State& state, Table& overlay);
void install_table50(State& state, Table& overlay);
void install_math50(State& state, Table& overlay);
void install_os50(State& state, Table& overlay);

// Stores the global `global` as it is now under `field`, unless it is nil.
void copy_global(State& state, Table& t, std::string_view field, std::string_view global);

}  // namespace rw_lua::stdlib50
