#include "rw/scriptapi/runtime.hpp"

#include "rw/assets/des.hpp"
#include "rw/lua/error.hpp"
#include "rw/scriptapi/objects.hpp"

namespace rw_scriptapi {

std::uint64_t Shared::new_node(std::string class_name, std::vector<Val> args) {
  return model.add_node(model::Node::made(std::move(class_name), std::move(args), current_npc));
}

void Shared::report_fault(rw_lua::LuaError& error) {
  std::string script = running_label.empty() ? std::string("a script call") : running_label;
  if (error.flag()) return;
  error.set_flag(true);
  if (auto text = faults.report(Fault::of(std::move(script), error))) output_lines.push_back(std::move(*text));
}

void Shared::flush_faults(bool force) {
  for (auto& m : faults.flush(event_tick, force)) output_lines.push_back(std::move(m.text));
}

HostResults Native::call(rw_lua::vm::State& state, HostArgs args) {
  HostResults result = body_(state, args);
  if (!result.ok()) {
    auto& error = result.error();
    if (!error.note() && error.traceback().empty()) error.note() = name_;
  }
  return result;
}

std::string Native::describe() const { return "function `" + name_ + "'"; }

rw_lua::Value native(std::string name, HostBody body) {
  return rw_lua::Value(rw_lua::value::make_rc<Native>(std::move(name), std::move(body)));
}

rw_lua::Value bound(const SharedRef& shared, std::string name, HostBody body) {
  std::string counted = name;
  return native(std::move(name), [shared, counted = std::move(counted), body = std::move(body)](
                                     rw_lua::vm::State& state, HostArgs args) -> HostResults {
    {
      auto s = shared->borrow_mut();
      s->coverage.hit_bound(counted);
    }
    return body(state, args);
  });
}

rw_lua::Value noop(const SharedRef& shared, std::string name) {
  std::string counted = name;
  return native(std::move(name), [shared, counted = std::move(counted)](rw_lua::vm::State&, HostArgs) -> HostResults {
    std::string place;
    {
      auto s = shared->borrow_mut();
      s->coverage.hit_noop(counted);
      place = s->current_file;
    }
    record_gap(shared, "recorded no-op", counted, place);
    return std::vector<rw_lua::Value>{};
  });
}

void record_gap(const SharedRef& shared, const std::string& kind, const std::string& name, const std::string& place) {
  auto s = shared->borrow_mut();
  if (!s->gaps_seen.emplace(kind, name, place).second) return;
  s->output_lines.push_back("script gap: " + name + " (" + kind + ") at " + (place.empty() ? "outside a file" : place));
}

std::string lua_text(std::span<const std::uint8_t> bytes) { return rw_assets::decode_cp1252(bytes); }

std::optional<std::string> text_arg(HostArgs args, std::size_t i) {
  if (i >= args.size()) return std::nullopt;
  auto bytes = args[i].to_bytes();
  if (!bytes) return std::nullopt;
  return lua_text((*bytes)->bytes());
}

Val to_val(const rw_lua::Value& value) {
  using Kind = rw_lua::Value::Kind;
  switch (value.kind()) {
    case Kind::Nil:
      return val::Nil{};
    case Kind::Number:
      return value.number_value();
    case Kind::Integer:
      return static_cast<double>(value.integer_value());
    case Kind::Bool:
      return value.bool_value() ? Val(1.0) : Val(val::Nil{});
    case Kind::Str:
      return lua_text(value.string()->bytes());
    case Kind::UserData:
      if (auto obj = objects::obj_of(value); obj && obj->kind == Obj::kNode) return val::Node{obj->position};
      return val::Other{};
    default:
      return val::Other{};
  }
}

}  // namespace rw_scriptapi
