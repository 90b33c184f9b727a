// The game-script Lua state: the engine's constants, its scripting surface
// (host tables, counted no-ops, class tables), the script objects and the
// host bindings, built once per loaded map.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "rw/lua/error.hpp"
#include "rw/scriptapi/runtime.hpp"
#include "rw/script/host_surface_table.hpp"
#include "rw/script/member_surface_table.hpp"
#include "rw/script/surface.hpp"

namespace rw_scriptapi {

// The surface tables the state is built from; the engine's own by default.
struct Surface {
  std::span<const rw_script::host_surface_table::HostRow> host = rw_script::host_surface_table::HOST_SURFACE;
  std::span<const rw_script::surface::SurfaceRow> functions = rw_script::surface::SURFACE;
  std::span<const std::string_view> classes = rw_script::surface::CLASS_NAMES;
  std::span<const rw_script::member_surface_table::MemberRow> members =
      rw_script::member_surface_table::MEMBER_SURFACE;
};

rw_lua::LuaResult<std::unique_ptr<rw_lua::vm::State>> build_state(const SharedRef& shared,
                                                                  const Surface& surface = {});

// A new table of the members of host table `name`: constructors for "new" of
// CGds tables, counted no-ops for other methods and functions, nested tables
// down to depth 4, and the few member values the engine's scripts rely on.
rw_lua::LuaResult<rw_lua::Value> member_table(const SharedRef& shared, rw_lua::vm::State& state,
                                              const std::string& name, std::uint32_t depth,
                                              const Surface& surface = {});

namespace events {
// Builds the global `Events`.
rw_lua::LuaStatus install(const SharedRef& shared, rw_lua::vm::State& state);
}  // namespace events

namespace wardweave {
// Builds the global `Wardweave`.
rw_lua::LuaStatus install(const SharedRef& shared, rw_lua::vm::State& state);
}  // namespace wardweave

}  // namespace rw_scriptapi
