// The method surface of the script objects.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rw/lua/error.hpp"
#include "rw/scriptapi/objects.hpp"
#include "util/convert.hpp"

namespace rw_scriptapi::objects {

namespace {

using rw_lua::LuaError;
using rw_lua::Value;

std::optional<double> num(HostArgs a, std::size_t i) { return i < a.size() ? a[i].as_number() : std::nullopt; }
std::uint32_t u32(HostArgs a, std::size_t i, std::uint32_t def) {
  auto n = num(a, i);
  return n ? static_cast<std::uint32_t>(util::clamp_unsigned(*n, std::numeric_limits<std::uint32_t>::max())) : def;
}
std::uint8_t u8(HostArgs a, std::size_t i, std::uint8_t def) {
  auto n = num(a, i);
  return n ? static_cast<std::uint8_t>(util::clamp_unsigned(*n, 255)) : def;
}
std::int64_t i64(HostArgs a, std::size_t i) {
  auto n = num(a, i);
  return n ? util::clamp_i64(*n) : 0;
}
double flt(HostArgs a, std::size_t i, double def) { return num(a, i).value_or(def); }
bool flag(HostArgs a, std::size_t i) {
  auto n = num(a, i);
  return n && (std::isnan(*n) || *n != 0);
}
vars::Scope scope(HostArgs a, std::size_t i) {
  auto n = num(a, i);
  return n && *n == 1 ? vars::Scope::platform() : vars::Scope::game();
}
std::optional<Obj> obj_arg(HostArgs a, std::size_t i, std::uint64_t kind) {
  if (i >= a.size()) return std::nullopt;
  auto o = obj_of(a[i]);
  if (!o || o->kind != kind) return std::nullopt;
  return o;
}
std::string text(HostArgs a, std::size_t i) { return text_arg(a, i).value_or(std::string()); }

HostResults none() { return std::vector<Value>{}; }
HostResults one(Value v) { return std::vector<Value>{std::move(v)}; }

Talk& talk_of(model::Node& node) {
  if (!node.talk) node.talk = Talk{};
  return *node.talk;
}

HostResults unbound(const SharedRef& shared, const std::string& key) {
  std::string place;
  {
    auto s = shared->borrow_mut();
    s->coverage.hit_unbound(key);
    place = s->current_file;
  }
  record_gap(shared, "unbound", key, place);
  return LuaError::runtime("script API not bound: " + key);
}

HostResults from_template(Shared& s, Obj state, HostArgs a) {
  auto tpl = obj_arg(a, 0, Obj::kTransition);
  if (!tpl) return LuaError::runtime("CreateTransitionFromTemplate: not a transition");
  if (tpl->position >= s.model.transitions.size()) return LuaError::runtime("template transition vanished");
  const model::Transition copy = s.model.transitions[tpl->position];
  const auto target = obj_arg(a, 1, Obj::kState);
  const std::uint64_t to = target ? target->position : copy.to;
  auto copy_nodes = [&](const std::vector<std::uint64_t>& positions) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t p : positions) {
      if (p >= s.model.nodes.size()) continue;
      model::Node node = s.model.nodes[p];
      out.push_back(s.model.add_node(std::move(node)));
    }
    return out;
  };
  std::vector<std::uint64_t> conditions = copy_nodes(copy.conditions);
  std::vector<std::uint64_t> actions = copy_nodes(copy.actions);
  auto [linked, position] = s.model.add_transition(state.position, copy.name, to);
  if (!linked) return LuaError::runtime("CreateTransitionFromTemplate on a missing state");
  s.model.transitions[position].conditions = std::move(conditions);
  s.model.transitions[position].actions = std::move(actions);
  return one(make(Obj{Obj::kTransition, position}));
}

void remove_transition(Shared& s, Obj state, HostArgs a) {
  if (state.position >= s.model.states.size()) return;
  auto& list = s.model.states[state.position].transitions;
  std::optional<std::string> name;
  std::optional<Obj> by_obj = obj_arg(a, 0, Obj::kTransition);
  if (!by_obj) name = text_arg(a, 0);
  std::erase_if(list, [&](std::uint64_t p) {
    if (p >= s.model.transitions.size()) return false;
    if (by_obj) return p == by_obj->position;
    return name && s.model.transitions[p].name == *name;
  });
}

// The call's result, or none when the receiver's kind has no such method.
std::optional<HostResults> dispatch(Shared& s, Obj obj, const std::string& method, const std::string& key,
                                    HostArgs a) {
  auto bound_hit = [&] { s.coverage.hit_bound(key); };
  auto noop_hit = [&] { s.coverage.hit_noop(key); };
  Model& m = s.model;

  switch (obj.kind) {
    case Obj::kMain:
      if (method == "CreateStateMachine") {
        bound_hit();
        const std::uint32_t type = u32(a, 1, 1);
        if (type == 2) return none();
        Machine machine;
        machine.name = text(a, 0);
        machine.machine_type = type;
        machine.npc = u32(a, 2, 0);
        machine.placement = s.current_cell;
        return one(make(Obj{Obj::kMachine, m.add_machine(std::move(machine))}));
      }
      if (method == "GetStateMachine") {
        bound_hit();
        auto found = m.machine_by_name(text(a, 0));
        return found ? one(make(Obj{Obj::kMachine, *found})) : none();
      }
      if (method == "SetVariableInt" || method == "SetVariableString") {
        bound_hit();
        auto name = text_arg(a, 0);
        if (!name) return none();
        vars::VarValue value = method == "SetVariableInt" ? vars::VarValue(i64(a, 2)) : vars::VarValue(text(a, 2));
        s.vars.set(scope(a, 1), std::move(*name), std::move(value));
        return none();
      }
      if (method == "SetQuestState") {
        bound_hit();
        s.vars.set_quest(u32(a, 0, 0), u8(a, 1, 0));
        return none();
      }
      if (method == "WatchNpc" || method == "WatchVar" || method == "UnwatchNpc" || method == "UnwatchVar" ||
          method == "DumpQuestBook") {
        bound_hit();
        return none();
      }
      if (method == "DumpVars") {
        noop_hit();
        return none();
      }
      break;
    case Obj::kDebug:
      if (method == "Assert") {
        noop_hit();
        if (auto message = text_arg(a, 0)) s.output_lines.push_back("GdsDebug:Assert " + *message);
        return none();
      }
      break;
    case Obj::kMachine: {
      const Machine* machine = obj.position < m.machines.size() ? &m.machines[obj.position] : nullptr;
      if (method == "CreateState") {
        bound_hit();
        auto [added, position] = m.add_state(obj.position, text(a, 0));
        if (!added) return LuaError::runtime("CreateState on a missing machine");
        return one(make(Obj{Obj::kState, position}));
      }
      if (method == "GetName") {
        bound_hit();
        return one(Value::str(machine ? machine->name : std::string()));
      }
      if (method == "GetId") {
        bound_hit();
        const std::uint32_t id = machine && machine->retail ? machine->retail->head[0]
                                                            : static_cast<std::uint32_t>(obj.position + 1);
        return one(Value::number(id));
      }
      if (method == "GetNpcId") {
        bound_hit();
        return one(Value::number(machine ? machine->npc : 0));
      }
      if (method == "GetType") {
        bound_hit();
        return one(Value::number(machine ? machine->machine_type : 0));
      }
      if (method == "GetPlatform") {
        bound_hit();
        return one(Value::number(s.platform_id));
      }
      break;
    }
    case Obj::kState:
      if (method == "GetName") {
        bound_hit();
        return one(make(Obj{Obj::kString, obj.position}));
      }
      if (method == "CreateTransition") {
        bound_hit();
        auto target = obj_arg(a, 1, Obj::kState);
        if (!target) return LuaError::runtime("CreateTransition: target is not a state");
        auto [linked, position] = m.add_transition(obj.position, text(a, 0), target->position);
        if (!linked) return LuaError::runtime("CreateTransition on a missing state");
        return one(make(Obj{Obj::kTransition, position}));
      }
      if (method == "CreateTransitionFromTemplate") {
        bound_hit();
        return from_template(s, obj, a);
      }
      if (method == "CreateTransitionFromString") {
        bound_hit();
        return one(Value::number(920353035));
      }
      if (method == "RemoveTransition") {
        bound_hit();
        remove_transition(s, obj, a);
        return none();
      }
      break;
    case Obj::kTransition:
      if (method == "AddCondition" || method == "AddAction") {
        bound_hit();
        auto node = obj_arg(a, 0, Obj::kNode);
        if (!node) return LuaError::runtime(method + ": argument is not a node");
        if (obj.position >= m.transitions.size()) return LuaError::runtime("transition vanished");
        auto& t = m.transitions[obj.position];
        (method == "AddCondition" ? t.conditions : t.actions).push_back(node->position);
        return none();
      }
      break;
    case Obj::kNode: {
      static constexpr std::string_view kBound[] = {"Clone",        "AddUnit",       "AddObject",
                                                    "SetNegated",   "ToggleNegated", "SetUpdateInterval",
                                                    "SetMessage",   "AddAnswer"};
      const bool is_noop = method == "SetSpeaker" || method == "SetMessageId";
      const bool is_bound = std::find(std::begin(kBound), std::end(kBound), method) != std::end(kBound);
      if (!is_noop && !is_bound) break;
      if (is_noop) {
        noop_hit();
        return none();
      }
      bound_hit();
      if (obj.position >= m.nodes.size()) {
        if (method == "Clone") return LuaError::runtime("Clone of a missing node");
        return none();
      }
      if (method == "Clone") {
        model::Node copy = m.nodes[obj.position].cloned();
        return one(make(Obj{Obj::kNode, m.add_node(std::move(copy))}));
      }
      model::Node& node = m.nodes[obj.position];
      if (method == "AddUnit") {
        node.numbers.push_back(flt(a, 0, 0));
      } else if (method == "AddObject") {
        for (std::size_t i = 0; i < 4; ++i) node.numbers.push_back(flt(a, i, 0));
      } else if (method == "SetNegated") {
        node.negated = flag(a, 0);
      } else if (method == "ToggleNegated") {
        node.negated = !node.negated;
      } else if (method == "SetUpdateInterval") {
        node.interval = u32(a, 0, 0);
      } else if (method == "SetMessage") {
        talk_of(node).line = TalkLine{text(a, 0), text(a, 1), u32(a, 2, 0)};
      } else if (method == "AddAnswer") {
        talk_of(node).answers.push_back(TalkAnswer{TalkLine{text(a, 1), text(a, 2), u32(a, 3, 0)}, u32(a, 0, 0),
                                                   flag(a, 4)});
      }
      return none();
    }
    case Obj::kString:
      if (method == "CMbStr") {
        bound_hit();
        return one(Value::str(obj.position < m.states.size() ? m.states[obj.position].name : std::string()));
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

HostResults call(const SharedRef& shared, Obj obj, const std::string& method, HostArgs args) {
  std::string key;
  {
    auto s = shared->borrow_mut();
    key = class_of(*s, obj) + ":" + method;
    if (auto result = dispatch(*s, obj, method, key, args)) return std::move(*result);
  }
  return unbound(shared, key);
}

}  // namespace rw_scriptapi::objects
