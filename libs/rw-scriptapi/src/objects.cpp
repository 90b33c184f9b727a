#include "rw/scriptapi/objects.hpp"

#include "rw/lua/error.hpp"
#include "rw/lua/vm.hpp"

#include <string>
#include <utility>
#include <vector>

namespace rw_scriptapi::objects {

rw_lua::Value make(Obj obj) { return rw_lua::Value(rw_lua::UserData::make(kTag, obj)); }

std::optional<Obj> obj_of(const rw_lua::Value& value) {
  if (!value.is_userdata()) return std::nullopt;
  if (const Obj* obj = value.userdata_ptr()->get<Obj>()) return *obj;
  return std::nullopt;
}

rw_lua::Value constructor(const SharedRef& shared, std::string class_name) {
  std::string name = class_name + ":new";
  return native(name, [shared, class_name = std::move(class_name), name](rw_lua::vm::State&,
                                                                          HostArgs args) -> HostResults {
    std::vector<Val> values;
    const std::size_t first = !args.empty() && args[0].is_table() ? 1 : 0;
    for (std::size_t i = first; i < args.size(); ++i) values.push_back(to_val(args[i]));
    std::uint64_t node = 0;
    {
      auto s = shared->borrow_mut();
      s->coverage.hit_bound(name);
      node = s->new_node(class_name, std::move(values));
    }
    return std::vector<rw_lua::Value>{make(Obj{Obj::kNode, node})};
  });
}

rw_lua::LuaStatus install_tag_methods(const SharedRef& shared, rw_lua::vm::State& state) {
  rw_lua::Value lookup = native("gettable", [shared](rw_lua::vm::State&, HostArgs args) -> HostResults {
    std::vector<rw_lua::Value> none{rw_lua::Value()};
    if (args.empty()) return none;
    const std::optional<Obj> obj = obj_of(args[0]);
    if (args.size() < 2) return none;
    std::optional<std::string> member = text_arg(args, 1);
    if (!member || !obj) return none;
    std::string name = *member;
    return std::vector<rw_lua::Value>{
        native(std::move(name), [shared, obj = *obj, member = std::move(*member)](rw_lua::vm::State&,
                                                                                 HostArgs call_args) -> HostResults {
          return call(shared, obj, member, call_args.empty() ? call_args : call_args.subspan(1));
        })};
  });
  return state.tag_methods(kTag)->raw_set(state.event_names[0], std::move(lookup));
}

std::string node_class(const std::vector<model::Node>& nodes, std::uint64_t position) {
  return position < nodes.size() ? nodes[position].class_name : std::string("node");
}

std::string class_of(const Shared& shared, Obj obj) {
  switch (obj.kind) {
    case Obj::kMain:
      return "GdsMain";
    case Obj::kDebug:
      return "GdsDebug";
    case Obj::kMachine:
      return "CGdsStateMachine";
    case Obj::kState:
      return "CGdsState";
    case Obj::kTransition:
      return "CGdsTransition";
    case Obj::kNode:
      return node_class(shared.model.nodes, obj.position);
    default:
      return "CMbString";
  }
}

}  // namespace rw_scriptapi::objects
