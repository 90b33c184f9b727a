// Script objects: the engine objects that the game's scripts hold (the main
// and debug objects, machines, states, transitions, nodes and state names),
// each a Lua user data of the script-object tag holding an `Obj`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/lua/value.hpp"
#include "rw/scriptapi/runtime.hpp"

namespace rw_scriptapi {

// A plain handle: a kind and a position in the model.
struct Obj {
  static constexpr std::uint64_t kMain = 0;        // GdsMain
  static constexpr std::uint64_t kDebug = 1;       // GdsDebug
  static constexpr std::uint64_t kMachine = 2;     // a state machine
  static constexpr std::uint64_t kState = 3;       // a state
  static constexpr std::uint64_t kTransition = 4;  // a transition
  static constexpr std::uint64_t kNode = 5;        // a condition or action node
  static constexpr std::uint64_t kString = 6;      // a state's name

  std::uint64_t kind = 0;
  std::uint64_t position = 0;
  bool operator==(const Obj&) const = default;
};

namespace objects {

// The classic tag of script objects.
inline constexpr std::int64_t kTag = 2;

// A new script object holding `obj`.
rw_lua::Value make(Obj obj);
// The `Obj` inside a value when it is user data holding one (by the held
// type, whatever its tag).
std::optional<Obj> obj_of(const rw_lua::Value& value);

// The "new" of a CGds class, named "CLASS:new": makes a node of the class
// from its arguments (a leading table, the class of a colon call, is left
// out), counts a bound hit and returns the node's script object.
rw_lua::Value constructor(const SharedRef& shared, std::string class_name);

// Registers the member lookup of script objects: indexing one with a text key
// gives a method function that passes the call's arguments, without the
// first (the receiver of a colon call), to `call`.
rw_lua::LuaStatus install_tag_methods(const SharedRef& shared, rw_lua::vm::State& state);

// The class of the node at `position`, or "node" past the end of the list.
std::string node_class(const std::vector<model::Node>& nodes, std::uint64_t position);

// The class text of an object: its coverage and error name.
std::string class_of(const Shared& shared, Obj obj);

// Carries out one method call on a script object.
HostResults call(const SharedRef& shared, Obj obj, const std::string& method, HostArgs args);

}  // namespace objects

}  // namespace rw_scriptapi
