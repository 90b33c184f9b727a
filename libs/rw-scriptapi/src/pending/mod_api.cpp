// PENDING(EVENT_BUS) and PENDING(MOD_API): the mod event bus and the mod-facing
// API are built later; until then their globals are empty tables.
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/state.hpp"

namespace rw_scriptapi {

namespace events {
rw_lua::LuaStatus install(const SharedRef&, rw_lua::vm::State& state) {
  if (!state.set_global("Events", rw_lua::Value(state.new_table()))) return rw_lua::LuaError::runtime("table overflow");
  return {};
}
}  // namespace events

namespace wardweave {
rw_lua::LuaStatus install(const SharedRef&, rw_lua::vm::State& state) {
  if (!state.set_global("Wardweave", rw_lua::Value(state.new_table()))) {
    return rw_lua::LuaError::runtime("table overflow");
  }
  return {};
}
}  // namespace wardweave

}  // namespace rw_scriptapi
