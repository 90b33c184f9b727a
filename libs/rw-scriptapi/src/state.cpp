#include "rw/scriptapi/state.hpp"

#include <algorithm>
#include <array>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/constants.hpp"
#include "rw/scriptapi/files.hpp"
#include "rw/scriptapi/objects.hpp"

namespace rw_scriptapi {

namespace {

using rw_lua::LuaError;
using rw_lua::Value;
namespace host_rows = rw_script::host_surface_table;
namespace member_rows = rw_script::member_surface_table;

constexpr std::uint32_t kMaxMemberDepth = 4;

// The member values the engine's scripts rely on.
struct MemberConstant {
  std::string_view table;
  std::string_view member;
  double value;
};
constexpr std::array<MemberConstant, 4> kMemberConstants = {{
    {"CGdsFigureJob", "kJobIdle", 0},
    {"CGdsDebug", "kNoise", 0},
    {"CGdsDebug", "kRead", 1},
    {"CGdsDebug", "kModify", 2},
}};

// The file functions the engine offered the scripts, kept as counted no-ops.
constexpr std::array<std::string_view, 10> kIoNames = {
    "read",      "write",        "remove",         "readfile",         "findfile",
    "writefile", "ScrSearchEnv", "ScrGetRegistry", "ScrReadDirectory", "dir_readdirectory"};

LuaError overflow() { return LuaError::runtime("table overflow"); }

rw_lua::LuaStatus set_global(rw_lua::vm::State& state, std::string_view name, Value v) {
  if (!state.set_global(name, std::move(v))) return overflow();
  return {};
}

rw_lua::LuaStatus install_bindings(const SharedRef& shared, rw_lua::vm::State& state) {
  using rw_lua::vm::State;
  const std::pair<std::string_view, Value> bindings[] = {
      {"globals", bound(shared, "globals",
                        [](State& s, HostArgs) -> HostResults { return std::vector<Value>{Value(s.globals)}; })},
      {"dofile", dofile_binding(shared)},
      {"openfile", bound(shared, "openfile",
                         [shared](State&, HostArgs args) -> HostResults {
                           const std::string path = text_arg(args, 0).value_or(std::string());
                           auto s = shared->borrow();
                           const bool found = s->files && s->files->exists(path);
                           return std::vector<Value>{found ? Value::number(1) : Value()};
                         })},
      {"closefile", bound(shared, "closefile", [](State&, HostArgs) -> HostResults { return std::vector<Value>{}; })},
      {"_ALERT", bound(shared, "_ALERT",
                       [shared](State&, HostArgs args) -> HostResults {
                         const std::string message = args.empty() || !args[0].is_str()
                                                         ? std::string()
                                                         : lua_text(args[0].string()->bytes());
                         shared->borrow_mut()->output_lines.push_back("ALERT: " + message);
                         return std::vector<Value>{};
                       })},
  };
  for (const auto& [name, fn] : bindings) {
    if (auto st = set_global(state, name, fn); !st.ok()) return st;
  }
  return {};
}

}  // namespace

rw_lua::LuaResult<Value> member_table(const SharedRef& shared, rw_lua::vm::State& state, const std::string& name,
                                      std::uint32_t depth, const Surface& surface) {
  auto table = state.new_table();
  if (depth > kMaxMemberDepth) return Value(table);
  for (const auto& row : member_rows::members_of(name, surface.members)) {
    const std::string full = name + "." + std::string(row.member);
    Value v;
    switch (row.kind) {
      case member_rows::kMethod:
      case member_rows::kFunction:
        v = row.member == "new" && name.starts_with("CGds") ? objects::constructor(shared, name) : noop(shared, full);
        break;
      case member_rows::kNested: {
        auto nested = member_table(shared, state, full, depth + 1, surface);
        if (!nested.ok()) return std::move(nested).error();
        v = std::move(nested).value();
        break;
      }
      default: {
        auto it = std::find_if(kMemberConstants.begin(), kMemberConstants.end(), [&](const MemberConstant& c) {
          return c.table == name && c.member == row.member;
        });
        if (it == kMemberConstants.end()) continue;
        v = Value::number(it->value);
        break;
      }
    }
    if (auto st = table->raw_set(Value::str(row.member), std::move(v)); !st.ok()) return std::move(st).error();
  }
  return Value(table);
}

rw_lua::LuaResult<std::unique_ptr<rw_lua::vm::State>> build_state(const SharedRef& shared, const Surface& surface) {
  auto owned = std::make_unique<rw_lua::vm::State>();
  rw_lua::vm::State& state = *owned;
  rw_lua::stdlib::install(state);
  if (auto st = set_global(state, "_VERSION", Value::str("Zar_Odeziz 4.01")); !st.ok()) return std::move(st).error();

  // Constants first, so that no surface row replaces one.
  for (const auto& c : constants::CONSTANTS) {
    if (c.name.empty()) continue;
    if (auto st = set_global(state, c.name, Value::number(c.value)); !st.ok()) return std::move(st).error();
  }

  for (const auto& row : surface.host) {
    if (!state.get_global(row.name).is_nil()) continue;
    if (row.kind == host_rows::kTable) {
      auto table = member_table(shared, state, std::string(row.name), 0, surface);
      if (!table.ok()) return std::move(table).error();
      if (auto st = set_global(state, row.name, std::move(table).value()); !st.ok()) return std::move(st).error();
    } else if (row.kind == host_rows::kFunction &&
               std::find(kIoNames.begin(), kIoNames.end(), row.name) != kIoNames.end()) {
      if (auto st = set_global(state, row.name, noop(shared, std::string(row.name))); !st.ok()) {
        return std::move(st).error();
      }
    }
  }

  for (const auto& row : surface.functions) {
    if (row.class_name || !state.get_global(row.name).is_nil()) continue;
    if (auto st = set_global(state, row.name, noop(shared, std::string(row.name))); !st.ok()) {
      return std::move(st).error();
    }
  }

  for (std::string_view cls : surface.classes) {
    if (!state.get_global(cls).is_nil()) continue;
    auto table = state.new_table();
    for (const auto& row : surface.functions) {
      if (row.class_name != cls) continue;
      const std::string full = std::string(cls) + "." + std::string(row.name);
      if (auto st = table->raw_set(Value::str(row.name), noop(shared, full)); !st.ok()) return std::move(st).error();
    }
    if (auto st = set_global(state, cls, Value(table)); !st.ok()) return std::move(st).error();
  }

  for (const auto& c : kMemberConstants) {
    Value table = state.get_global(c.table);
    if (!table.is_table()) continue;
    if (auto st = table.table()->raw_set(Value::str(c.member), Value::number(c.value)); !st.ok()) {
      return std::move(st).error();
    }
  }

  if (auto st = objects::install_tag_methods(shared, state); !st.ok()) return std::move(st).error();
  if (auto st = install_bindings(shared, state); !st.ok()) return std::move(st).error();
  if (auto st = events::install(shared, state); !st.ok()) return std::move(st).error();
  if (auto st = wardweave::install(shared, state); !st.ok()) return std::move(st).error();

  if (auto st = set_global(state, "GdsMain", objects::make(Obj{Obj::kMain, 0})); !st.ok()) return std::move(st).error();
  if (auto st = set_global(state, "GdsDebug", objects::make(Obj{Obj::kDebug, 0})); !st.ok()) {
    return std::move(st).error();
  }
  const double platform = shared->borrow()->platform_id;
  if (auto st = set_global(state, "PlatformID", Value::number(platform)); !st.ok()) return std::move(st).error();
  if (auto st = set_global(state, "SkillLevel", Value::number(0)); !st.ok()) return std::move(st).error();
  return owned;
}

}  // namespace rw_scriptapi
