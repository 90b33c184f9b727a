#include "rw/lua/classic/ops.hpp"


#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/fdlibm.hpp"

namespace rw_lua::interp {

namespace {

enum Event : std::size_t { kGettable = 0, kSettable = 1, kIndex = 2, kAdd = 5, kUnm = 10, kLt = 11 };

constexpr std::uint64_t kSlotBytes = 48;

// The first result of a tag method called with `args`.
LuaResult<Value> first_result(State& state, const Value& method, std::vector<Value> args) {
  RW_TRY_ASSIGN(std::vector<Value> results, call_value(state, method, std::move(args)));
  if (results.empty()) return Value();
  return std::move(results.front());
}

LuaResult<Value> compare(State& state, BinOp op, Value a, Value b) {
  bool lt = false;
  if (a.is_number() && b.is_number()) {
    const double x = a.number_value();
    const double y = b.number_value();
    switch (op) {
      case BinOp::Lt: lt = x < y; break;
      case BinOp::Gt: lt = x > y; break;
      case BinOp::Le: lt = x <= y; break;
      default: lt = x >= y; break;
    }
    return classic_bool(lt);
  }
  if (a.is_str() && b.is_str()) {
    const int c = a.str_ptr()->view().compare(b.str_ptr()->view());
    switch (op) {
      case BinOp::Lt: lt = c < 0; break;
      case BinOp::Gt: lt = c > 0; break;
      case BinOp::Le: lt = c <= 0; break;
      default: lt = c >= 0; break;
    }
    return classic_bool(lt);
  }
  auto method = state.get_event_method(tag_of(a), kLt);
  if (!method) {
    if (a.type_name() == b.type_name()) {
      return LuaError::runtime(rw_core::cat("attempt to compare two ", a.type_name(), " values"));
    }
    return LuaError::runtime(rw_core::cat("attempt to compare ", a.type_name(), " with ", b.type_name()));
  }
  switch (op) {
    case BinOp::Lt: return first_result(state, *method, {std::move(a), std::move(b)});
    case BinOp::Gt: return first_result(state, *method, {std::move(b), std::move(a)});
    case BinOp::Le: {
      RW_TRY_ASSIGN(Value r, first_result(state, *method, {std::move(b), std::move(a)}));
      return classic_bool(!truthy(r));
    }
    default: {
      RW_TRY_ASSIGN(Value r, first_result(state, *method, {std::move(a), std::move(b)}));
      return classic_bool(!truthy(r));
    }
  }
}

}  // namespace

std::int64_t tag_of(const Value& v) {
  if (v.is_table()) return v.table_ptr()->tag();
  if (v.is_userdata()) return v.userdata_ptr()->tag();
  return 0;
}

LuaResult<Value> unary(State& state, UnOp op, Value v) {
  if (op != UnOp::Neg) return classic_bool(!truthy(v));
  if (auto x = v.as_number()) return Value::number(-*x);
  if (auto method = state.get_event_method(tag_of(v), kUnm)) {
    Value copy = v;
    return first_result(state, *method, {std::move(v), std::move(copy)});
  }
  return LuaError::runtime(rw_core::cat("attempt to perform arithmetic on a ", v.type_name(), " value"));
}

LuaResult<Value> binary(State& state, BinOp op, Value a, Value b) {
  switch (op) {
    case BinOp::Add: case BinOp::Sub: case BinOp::Mul: case BinOp::Div: case BinOp::Pow: {
      const auto x = a.as_number();
      const auto y = x ? b.as_number() : std::nullopt;
      if (x && y) {
        switch (op) {
          case BinOp::Add: return Value::number(*x + *y);
          case BinOp::Sub: return Value::number(*x - *y);
          case BinOp::Mul: return Value::number(*x * *y);
          case BinOp::Div: return Value::number(*x / *y);
          default: return Value::number(fdlibm::pow(*x, *y));
        }
      }
      if (auto method = state.get_event_method(tag_of(a), kAdd + static_cast<std::size_t>(op))) {
        return first_result(state, *method, {std::move(a), std::move(b)});
      }
      const Value& bad = x ? b : a;
      return LuaError::runtime(
          rw_core::cat("attempt to perform arithmetic on a ", bad.type_name(), " value (arithmetic)"));
    }
    case BinOp::Concat: {
      auto left = a.to_bytes();
      if (!left) return LuaError::runtime(rw_core::cat("attempt to concat a ", a.type_name(), " value"));
      auto right = b.to_bytes();
      if (!right) return LuaError::runtime(rw_core::cat("attempt to concat a ", b.type_name(), " value"));
      return stdlib::join_strings(state, (*left)->view(), (*right)->view());
    }
    case BinOp::Eq: return classic_bool(value::values_equal(a, b));
    case BinOp::Ne: return classic_bool(!value::values_equal(a, b));
    default: return compare(state, op, std::move(a), std::move(b));
  }
}

LuaResult<Value> index_get(State& state, const Value& obj, Value key, std::optional<std::string_view> name) {
  Value current = obj;
  for (int chain = 0; chain < kMaxIndexChain; ++chain) {
    if (current.is_table()) {
      Value v = current.table_ptr()->raw_get(key);
      if (!v.is_nil()) return v;
      const std::int64_t tag = current.table_ptr()->tag();
      if (auto method = state.get_event_method(tag, kGettable)) {
        return first_result(state, *method, {std::move(current), std::move(key)});
      }
      auto index = state.get_event_method(tag, kIndex);
      if (!index) return Value();
      if (index->is_table()) {
        current = std::move(*index);
        continue;
      }
      return first_result(state, *index, {std::move(current), std::move(key)});
    }
    if (current.is_nil()) {
      if (name) return LuaError::runtime(rw_core::cat("attempt to index global `", *name, "' (a nil value)"));
      return LuaError::runtime("attempt to index a nil value");
    }
    if (auto method = state.get_event_method(tag_of(current), kGettable)) {
      return first_result(state, *method, {std::move(current), std::move(key)});
    }
    return LuaError::runtime(rw_core::cat("attempt to index a ", current.type_name(), " value"));
  }
  return LuaError::runtime("`index' tag method chain too long; possible loop");
}

LuaStatus index_set(State& state, const Value& obj, Value key, Value value) {
  if (auto method = state.get_event_method(tag_of(obj), kSettable)) {
    RW_TRY(call_value(state, *method, {obj, std::move(key), std::move(value)}));
    return {};
  }
  if (!obj.is_table()) return LuaError::runtime(rw_core::cat("attempt to index a ", obj.type_name(), " value"));
  RW_TRY_ASSIGN(const bool made, obj.table_ptr()->raw_set_counted(key, std::move(value)));
  if (made) RW_TRY(state.charge_alloc(kSlotBytes));
  return {};
}

}  // namespace rw_lua::interp
