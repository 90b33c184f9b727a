// Handles, host functions, method dispatch and the table helpers.
#include "rw/render/effects/script.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "effects/methods.hpp"
#include "rw/core/text.hpp"
#include "rw/render/effects/library.hpp"

namespace rw_render::effects {

using rw_lua::LuaError;
using rw_lua::Rc;
using rw_lua::Table;
using rw_lua::Value;

// One record, the handle user data a call returns and a map node's upkeep.
static_assert(std::max({sizeof(movie::Movie), sizeof(movie::Track), sizeof(EffectObject), sizeof(Element)}) +
                  sizeof(Handle) + 64 <=
              kHostCallBytes);

Value handle_value(Handle handle) { return Value(rw_lua::UserData::make<Handle>(kHandleTag, handle)); }

const Handle* handle_of(const Value& value) {
  if (!value.is_userdata()) return nullptr;
  return value.userdata_ptr()->get<Handle>();
}

Results Native::call(rw_lua::State& state, Args args) {
  if (charge_ == Charge::Records) {
    std::uint64_t bytes = kHostCallBytes;
    for (const Value& a : args) {
      if (a.is_str()) bytes += a.str_ptr()->size();
    }
    if (auto charged = state.charge_alloc(bytes); !charged) return std::move(charged).error();
  }
  try {
    return function_(state, args);
  } catch (const std::bad_alloc&) {
    return LuaError::memory(rw_core::cat("not enough memory in `", name_, "'"));
  } catch (const std::length_error&) {
    return LuaError::memory(rw_core::cat("not enough memory in `", name_, "'"));
  }
}

std::string Native::describe() const { return rw_core::cat("function `", name_, "'"); }

Value native_value(std::string name, Native::Function function, Native::Charge charge) {
  return Value(rw_lua::value::make_rc<Native>(std::move(name), std::move(function), charge));
}

std::vector<Value> method(EffectLibrary& library, const Handle& handle, std::string_view name, Args args) {
  return std::visit(
      [&](const auto& h) -> std::vector<Value> {
        using H = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<H, handle::Movie>) return methods::movie(library, h, name, args);
        if constexpr (std::is_same_v<H, handle::Track>) return methods::track(library, h, name, args);
        if constexpr (std::is_same_v<H, handle::Object>) return methods::object(library, h, name, args);
        if constexpr (std::is_same_v<H, handle::Element>) return methods::element(library, h, name, args);
        if constexpr (std::is_same_v<H, handle::ObjectLibrary>) return methods::object_library(library, name, args);
        if constexpr (std::is_same_v<H, handle::Equipment>) return methods::equipment(library, h, name, args);
        return {};  // colours have no methods
      },
      handle.v);
}

Value handle_gettable(std::shared_ptr<EffectLibrary> library) {
  // Indexing adds nothing to the library; the method it gives is charged when called.
  return native_value("gettable", [library = std::move(library)](rw_lua::State&, Args args) -> Results {
    const Handle* h = args.empty() ? nullptr : handle_of(args[0]);
    const auto key = args.size() < 2 ? std::nullopt : args[1].to_bytes();
    if (!h || !key) return std::vector<Value>{Value()};
    std::string name = lua_string((*key)->view());
    std::string label = name;
    return std::vector<Value>{native_value(
        std::move(label), [library, handle = *h, name = std::move(name)](rw_lua::State&, Args call_args) -> Results {
          // The first argument is the handle itself, passed again by the colon call.
          const Args rest = call_args.empty() ? call_args : call_args.subspan(1);
          return method(*library, handle, name, rest);
        })};
  }, Native::Charge::None);
}

std::vector<std::pair<Value, Value>> table_pairs(const Value& value) {
  if (!value.is_table()) return {};
  return value.table_ptr()->pairs();
}

rw_lua::LuaResult<Rc<Table>> table_of(std::span<const std::pair<std::string, Value>> pairs) {
  Rc<Table> t = Table::shared();
  for (const auto& [key, value] : pairs) {
    if (auto stored = t->raw_set(Value::str(key), value); !stored) return std::move(stored).error();
  }
  return t;
}

std::string lua_string(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {  // U+0080..U+00FF in two bytes
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

rw_lua::LuaResult<Rc<Table>> sound_id_table(const SoundIds& sounds) {
  Rc<Table> t = Table::shared();
  for (const auto& [name, id] : sounds.by_name) {
    if (auto stored = t->raw_set(Value::str(name), Value::number(id)); !stored) return std::move(stored).error();
  }
  return t;
}

}  // namespace rw_render::effects
