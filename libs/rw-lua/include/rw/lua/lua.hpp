// The Lua runtime: errors, number text, values, states and calls.
#pragma once

#include "rw/lua/error.hpp"
#include "rw/lua/interp.hpp"
#include "rw/lua/num.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"
